/*
 * Builds the small parts from which the progress screens are put together, from filled shapes and
 * hairlines to the shared top of a screen. The widgets look up theme colours while painting, so
 * they store no resolved theme colour. The progress_ui helpers create widgets without a parent,
 * and the caller must place them in a layout or under another widget. screenTop() combines these
 * helpers and returns plain pointers, through which the screen finishes the header.
 */
#include "app/progress/ProgressWidgets.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include "app/design/PalomirCard.h"

#include <cmath>

#include "app/design/Shapes.h"
#include "app/progress/ProgressText.h"
#include "app/scenes/ParallaxDrifter.h"
#include "app/scenes/SceneMotion.h"

namespace brevanto::app {

Swatch::Swatch(QSizeF size, Shape shape, QVText::ColorRole color, qreal opacity, qreal radius, QWidget* parent)
    : QWidget(parent), size_(size), shape_(shape), role_(std::move(color)), opacity_(opacity), radius_(radius) {
    setFixedSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

// role_ stays empty here, which is how paintEvent() knows to use the fixed colour. opacity_ is not
// applied to that colour.
Swatch::Swatch(QSizeF size, Shape shape, QColor color, QWidget* parent)
    : QWidget(parent), size_(size), shape_(shape), fixed_(color) {
    setFixedSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void Swatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = role_ ? withOpacity(role_(palomirTheme(this)), opacity_) : fixed_;
    const QRectF r(QPointF(0, (height() - size_.height()) / 2), size_);
    QPainterPath path;
    switch (shape_) {
        case Shape::rect: path.addRect(r); break;
        case Shape::rounded: path = continuousRoundedRect(r, radius_); break;
        case Shape::circle: path.addEllipse(r); break;
    }
    p.fillPath(path, c);
}

// Rounding up means that a height of 0.5 still gets one full pixel row.
Rule::Rule(qreal height, QWidget* parent) : QWidget(parent) {
    setFixedHeight(int(std::ceil(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Rule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Color(palomirTheme(this).tokens.line));
}

// Card widgets include room for their shadow, so the lower margin of one card and the upper margin
// of the next already separate the shapes. With margins of 2 and 4, for example, a visible gap of
// 10 needs a spacing of 4. The result is negative when the margins exceed `visible`.
int cardGap(int visible) {
    const QMargins m = PalomirCardModifier::shadowMargins();
    return visible - m.top() - m.bottom();
}

namespace progress_ui {

// A host gets the layout installed at once; a null host leaves it free for nesting or for hold().
QVBoxLayout* vbox(QWidget* host, int spacing, QMargins margins) {
    auto* l = new QVBoxLayout(host);
    l->setSpacing(spacing);
    l->setContentsMargins(margins);
    return l;
}
QHBoxLayout* hbox(QWidget* host, int spacing, QMargins margins) {
    auto* l = new QHBoxLayout(host);
    l->setSpacing(spacing);
    l->setContentsMargins(margins);
    return l;
}
QVBoxLayout* vbox(int spacing) { return vbox(nullptr, spacing); }
QHBoxLayout* hbox(int spacing) { return hbox(nullptr, spacing); }

// The widget takes ownership of the layout but has no parent itself until the caller places it.
QWidget* hold(QLayout* layout) {
    auto* w = new QWidget;
    w->setLayout(layout);
    return w;
}

// Neutral arguments skip their setters, so QVText's own defaults stay in force.
QVText* text(const QString& s, const QFont& font, QVText::ColorRole color, qreal kerning, bool upper,
             qreal minScale) {
    auto* t = new QVText(s, font, std::move(color));
    if (kerning != 0) t->setKerning(kerning);
    if (upper) t->setUppercase(true);
    if (minScale < 1) t->setMinimumScale(minScale);
    return t;
}

QVButton* symbolButton(std::function<std::string()> symbol, qreal symbolSize, QVText::ColorRole color,
                       const QString& accessibleName, std::function<void()> action, int minSide) {
    auto* b = new QVButton(nullptr, 0.97);
    b->setCursor(Qt::PointingHandCursor);
    // The Tab key can reach the button, but a click does not move the focus to it.
    b->setFocusPolicy(Qt::TabFocus);
    b->setMinimumSize(minSide, minSide);
    b->setAccessibleName(accessibleName);
    b->setLabelPainter([symbol = std::move(symbol), symbolSize, color = std::move(color)](
                           QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        // The symbol keeps its size however large the frame grows: a 17 symbol in a 44 frame
        // starts 13.5 from each edge.
        const QRectF box(r.center() - QPointF(symbolSize / 2, symbolSize / 2), QSizeF(symbolSize, symbolSize));
        ProgressSymbols::paint(p, symbol(), box, color(t));
    });
    QObject::connect(b, &QAbstractButton::clicked, b, [action = std::move(action)] {
        if (action) action();
    });
    return b;
}

ScreenTop screenTop(QWidget* screen, const std::string& backgroundMotion, const std::string& lang, const QString& title,
                    const QFont& titleFont, QMargins margins, std::function<void()> onBack) {
    ScreenTop top;
    // The sky is a child of the screen but in no layout, so the screen has to set its geometry.
    // Lowering it puts it beneath its sibling widgets.
    top.sky = new ParallaxDrifter(screen);
    top.sky->setBackgroundMotion(backgroundMotionFromText(backgroundMotion));
    top.sky->lower();
    top.header = new QWidget;
    top.header->setObjectName(QStringLiteral("header"));
    top.row = hbox(top.header, 8, margins);
    top.back = symbolButton([] { return std::string("chevron.left"); }, 17, role::text,
                            progress_text::ui(lang, "common.back"), [onBack = std::move(onBack)] {
                                if (onBack) onBack();
                            });
    top.back->setObjectName(QStringLiteral("back"));
    top.row->addWidget(top.back);
    top.title = text(title, titleFont, role::text);
    top.title->setObjectName(QStringLiteral("title"));
    top.row->addWidget(top.title);
    // The stretch comes last, so items the screen appends to the row afterwards end up at the
    // right edge.
    top.row->addStretch(1);
    return top;
}

}  // namespace progress_ui
}  // namespace brevanto::app
