#pragma once
#include <QBoxLayout>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <string>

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

// A vertical stack whose gap may be negative: cards keep room for their
// shadows inside their own rectangles, so a list of cards overlaps those
// margins to sit as close as the design asks. Items take the full width.
class CardColumn : public QLayout {
public:
    explicit CardColumn(QWidget* parent = nullptr) : QLayout(parent) {}
    ~CardColumn() override;
    void setGap(int gap) { gap_ = gap; invalidate(); }
    int gap() const { return gap_; }

    void addItem(QLayoutItem* item) override { items_.append(item); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    int layoutHeight(int width, const QRect* place) const;
    QList<QLayoutItem*> items_;
    int gap_ = 0;
};

// The gap between two cards whose shapes should be `visible` points apart.
int cardGap(int visible);

// A scroll area that shows what lies behind it (the sky).
void makeTransparent(QScrollArea* area);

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
