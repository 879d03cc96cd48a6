#pragma once
#include <QBoxLayout>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <string>

#include "app/design/CardColumn.h"
#include "app/design/QVPressStyle.h"
#include "app/design/QVText.h"

namespace brevanto::app {

class ParallaxDrifter;

// A small filled shape in a theme colour: legend swatches, dots, rules.
class Swatch : public QWidget {
    Q_OBJECT
public:
    enum class Shape { rect, rounded, circle };
    Swatch(QSizeF size, Shape shape, QVText::ColorRole color, qreal opacity = 1, qreal radius = 0,
           QWidget* parent = nullptr);
    // A fixed colour (subject palettes) instead of a theme role.
    Swatch(QSizeF size, Shape shape, QColor color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QSizeF size_;
    Shape shape_;
    QVText::ColorRole role_;
    QColor fixed_;
    qreal opacity_ = 1, radius_ = 0;
};

// A full-width hairline in the theme's `line` colour.
class Rule : public QWidget {
    Q_OBJECT
public:
    explicit Rule(qreal height = 1, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The gap between two cards whose shapes should be `visible` points apart.
int cardGap(int visible);


namespace progress_ui {

QVBoxLayout* vbox(QWidget* host, int spacing, QMargins margins = {});
QHBoxLayout* hbox(QWidget* host, int spacing, QMargins margins = {});
QVBoxLayout* vbox(int spacing);
QHBoxLayout* hbox(int spacing);
// A widget holding `layout`.
QWidget* hold(QLayout* layout);
QVText* text(const QString& s, const QFont& font, QVText::ColorRole color, qreal kerning = 0, bool upper = false,
             qreal minScale = 1);

// A button of a symbol image in a frame of at least minSide × minSide, the
// whole frame clickable. `symbol` is read at every paint, so it may change.
QVButton* symbolButton(std::function<std::string()> symbol, qreal symbolSize, QVText::ColorRole color,
                       const QString& accessibleName, std::function<void()> action, int minSide = 44);

// The top of a progress screen: the sky behind the whole screen and the
// header row with the back button and the title. The screen adds its own
// trailing items to `row` and keeps the sky sized to itself.
struct ScreenTop {
    ParallaxDrifter* sky = nullptr;
    QWidget* header = nullptr;
    QHBoxLayout* row = nullptr;
    QVButton* back = nullptr;
    QVText* title = nullptr;
};
ScreenTop screenTop(QWidget* screen, const std::string& backgroundMotion, const std::string& lang, const QString& title,
                    const QFont& titleFont, QMargins margins, std::function<void()> onBack);

}  // namespace progress_ui
}  // namespace brevanto::app
