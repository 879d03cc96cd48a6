#pragma once
#include <QFont>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

#include "app/design/QVPressStyle.h"
#include "app/design/QVText.h"
#include "app/design/Theme.h"
#include "core/domain/Subject.h"

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace brevanto::app {

class ParallaxDrifter;
class QVWrapText;

// Small building blocks the topic screens share.
namespace topics_ui {

QString ui(const std::string& lang, const char* key);
// A frameless scroll area that lets the sky show through.
QScrollArea* transparentScroll();
// A 44 × 44 button showing a symbol in the theme's text colour.
QVButton* symbolButton(const char* symbol, qreal size, const QString& accessibleName, std::function<void()> action);
// A text button in accentText, subheadline semibold, at least 44 high.
QVButton* textButton(const QString& text, std::function<void()> action);
// A link: text and trailing symbol in softText, at least 44 high, no press style of its own.
QVButton* linkButton(const QString& text, const char* symbol, std::function<void()> action);
// The overline line.
QVText* eyebrow(const QString& text);
// Wrapping plain text.
QVWrapText* wrap(const QString& text, const QFont& font, QVText::ColorRole color);
QIcon symbolIcon(const char* symbol, const QColor& color);

// The head of a topic screen: back button, the title "topics.title" in the
// display face of `titleSize` over the lines the screen adds to `titles`,
// then room for the screen's own controls at the end of `row`.
struct ScreenHeader {
    QWidget* widget;
    QHBoxLayout* row;
    QVBoxLayout* titles;
    QVButton* back;
};
ScreenHeader screenHeader(const std::string& lang, int titleSize, int titlePad, std::function<void()> onBack);

// The drifting sky behind a topic screen, at the motion level of the topics.
ParallaxDrifter* screenSky(QWidget* screen);
// The screen's column on `column`: no margins or spacing, `header` at the top.
QVBoxLayout* screenColumn(QWidget* column, QWidget* header);

// A subject chip as a widget.
class SubjectChipWidget : public QWidget {
public:
    SubjectChipWidget(palomir::trainer::domain::Subject subject, bool filled, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    palomir::trainer::domain::Subject subject_;
    bool filled_;
};

// A bar of one theme colour.
class ColorBar : public QWidget {
public:
    explicit ColorBar(QVText::ColorRole color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVText::ColorRole color_;
};

// panel2 in a rounded rectangle (12) with a 1-pt line border.
class PanelBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace topics_ui
}  // namespace brevanto::app
