/*
 * Builds the pieces the topic screens share: buttons, a scroll area, header row, column, icon and
 * three small painted widgets. Each button factory captures its text or symbol name in a label
 * painter, which receives the theme's colours when it paints, and connects the click to the
 * caller's action. The painted widgets likewise look the theme up in paintEvent rather than
 * storing colours. Most factories return widgets without a parent, so the caller has to place them
 * in a layout or give them one. screenHeader puts together ui and symbolButton, and its widget is
 * what screenColumn expects as the top row.
 */
#include "app/topics/TopicsWidgets.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "app/design/QVFont.h"
#include "app/design/QVWrapText.h"
#include "app/design/ScrollBarStyle.h"
#include "app/design/Shapes.h"
#include "app/scenes/ParallaxDrifter.h"
#include "app/topics/TopicChips.h"
#include "app/topics/TopicSymbols.h"
#include "app/topics/TopicsEnvironment.h"
#include "core/i18n/UiStrings.h"

namespace brevanto::app::topics_ui {

// Converts by pointer and length, so the looked-up text need not end in a NUL.
QString ui(const std::string& lang, const char* key) {
    const auto v = palomir::trainer::i18n::UiStrings::get(lang, key);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

QScrollArea* transparentScroll() {
    auto* s = new QScrollArea;
    s->setFocusPolicy(Qt::NoFocus);  // Tab goes from control to control; the area follows
    s->setFrameShape(QFrame::NoFrame);
    s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content takes the viewport's width. With the horizontal bar switched off, wider content
    // could not be scrolled to.
    s->setWidgetResizable(true);
    s->setAttribute(Qt::WA_TranslucentBackground);
    s->viewport()->setAutoFillBackground(false);
    s->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    ScrollBarStyle::use(s);
    return s;
}

QVButton* symbolButton(const char* symbol, qreal size, const QString& accessibleName, std::function<void()> action) {
    auto* b = new QVButton(nullptr, 0.97);
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(accessibleName);
    b->setFixedSize(44, 44);
    // Copied because the painter runs long after this call, when the caller's pointer may no
    // longer be valid.
    const std::string name = symbol;
    // Centres a square of `size` in the label rectangle: in 44 × 44 with size 20 it runs from 12
    // to 32 both ways.
    b->setLabelPainter([name, size](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        TopicSymbols::paint(p, name, QRectF(r.center() - QPointF(size / 2, size / 2), QSizeF(size, size)),
                            Color(t.tokens.text));
    });
    // The button is also the connection's context, so the action goes away with it. An empty
    // action makes the click do nothing.
    QObject::connect(b, &QAbstractButton::clicked, b, [action = std::move(action)] {
        if (action) action();
    });
    return b;
}

QVButton* textButton(const QString& text, std::function<void()> action) {
    auto* b = new QVButton(nullptr, 0.97);
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(text);
    const QFont f = QVTextStyle::subheadline(QFont::DemiBold);
    // Measured with the font that paints it and rounded up: a text 61.3 wide gives 62 + 4 = 66.
    // The size is fixed, so a different text needs a new button.
    b->setFixedSize(int(std::ceil(QFontMetricsF(f).horizontalAdvance(text))) + 4, 44);
    b->setLabelPainter([text, f](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        p.setFont(f);
        p.setPen(Color(t.tokens.accentText));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
    });
    QObject::connect(b, &QAbstractButton::clicked, b, [action = std::move(action)] {
        if (action) action();
    });
    return b;
}

QVButton* linkButton(const QString& text, const char* symbol, std::function<void()> action) {
    auto* b = new QVButton(nullptr, 1.0);
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(text);
    const QFont f = QVTextStyle::subheadline(QFont::DemiBold);
    const qreal tw = std::ceil(QFontMetricsF(f).horizontalAdvance(text));
    // Text, a gap of 6, the symbol's 12 and 2 to spare: a text 80 wide makes the button 100. The
    // painter below uses the same numbers, so change them together.
    b->setFixedSize(int(tw + 6 + 12 + 2), 44);
    const std::string name = symbol;
    b->setLabelPainter([text, f, tw, name](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        const QColor c = Color(t.tokens.softText);
        p.setFont(f);
        p.setPen(c);
        // One unit wider than measured, because drawText clips to its rectangle and rounding could
        // cut the last glyph.
        p.drawText(QRectF(r.left(), r.top(), tw + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        TopicSymbols::paint(p, name, QRectF(r.left() + tw + 6, r.center().y() - 6, 12, 12), c);
    });
    QObject::connect(b, &QAbstractButton::clicked, b, [action = std::move(action)] {
        if (action) action();
    });
    return b;
}

QVText* eyebrow(const QString& text) {
    auto* t = new QVText(text, QVFont::mono(11, QFont::DemiBold), role::softText);
    t->setKerning(3.85);
    t->setUppercase(true);
    return t;
}

QVWrapText* wrap(const QString& text, const QFont& font, QVText::ColorRole color) {
    return new QVWrapText(text, font, std::move(color));
}

// The returned pointers are borrowed: row, titles and back live inside `widget` and are deleted
// with it.
ScreenHeader screenHeader(const std::string& lang, int titleSize, int titlePad, std::function<void()> onBack) {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("header"));
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(8, 0, 56, 0);
    hl->setSpacing(0);
    // Relies on title3 being sized in pixels; QFont::pixelSize returns -1 for a font set in
    // points.
    QVButton* back = symbolButton("chevron.left", QVTextStyle::title3().pixelSize() * 1.1, ui(lang, "common.back"),
                                  std::move(onBack));
    back->setObjectName(QStringLiteral("backButton"));
    hl->addWidget(back);
    auto* titles = new QWidget;
    auto* tl = new QVBoxLayout(titles);
    tl->setContentsMargins(0, titlePad, 0, titlePad);
    tl->setSpacing(2);
    auto* title = new QVText(ui(lang, "topics.title"), QVFont::display(titleSize), role::text);
    title->setKerning(0.4);
    title->setObjectName(QStringLiteral("title"));
    tl->addWidget(title);
    hl->addWidget(titles);
    // The stretch pushes whatever the caller adds to `row` to the far end; the spacing after it
    // keeps a gap of 8 when the stretch has shrunk to nothing.
    hl->addStretch(1);
    hl->addSpacing(8);
    return {header, hl, tl, back};
}

ParallaxDrifter* screenSky(QWidget* screen) {
    auto* sky = new ParallaxDrifter(screen);
    sky->setBackgroundMotion(TopicsEnvironment::backgroundMotion());
    // Puts the sky beneath siblings that were created before it, which it would otherwise cover.
    sky->lower();
    return sky;
}

// `column` must not have a layout yet, since a QWidget keeps the first one it is given.
QVBoxLayout* screenColumn(QWidget* column, QWidget* header) {
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(header);
    return col;
}

QIcon symbolIcon(const char* symbol, const QColor& color) {
    QPixmap pm(QSize(32, 32));
    // A new QPixmap holds undefined pixels, so it has to be cleared before the symbol is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    TopicSymbols::paint(p, symbol, QRectF(2, 2, 28, 28), color);
    // Painting has to end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pm);
}

SubjectChipWidget::SubjectChipWidget(palomir::trainer::domain::Subject subject, bool filled, QWidget* parent)
    : QWidget(parent), subject_(subject), filled_(filled) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks go through to the widget beneath, so a chip lying on a button does not swallow the
    // press.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize SubjectChipWidget::sizeHint() const {
    // toSize rounds to the nearest integer, so one is added to avoid cutting an edge: 80.4 × 22.3
    // becomes 80 × 22, then 81 × 23.
    return TopicSubjectChip::size(subject_, TopicsEnvironment::lang()).toSize() + QSize(1, 1);
}

void SubjectChipWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QSizeF s = TopicSubjectChip::size(subject_, TopicsEnvironment::lang());
    TopicSubjectChip::paint(p, QPointF(0, (height() - s.height()) / 2), subject_, filled_, palomirTheme(this),
                            TopicsEnvironment::lang());
}

ColorBar::ColorBar(QVText::ColorRole color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {}

void ColorBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_(palomirTheme(this)));
}

void PanelBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& t = palomirTheme(this);
    // The half-unit inset keeps the 1-wide border, which is centred on the path, inside the
    // widget; on the bare rectangle its outer half would be cut off.
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    p.fillPath(shape, Color(t.tokens.panel2));
    p.setPen(QPen(Color(t.tokens.line), 1));
    p.drawPath(shape);
}

}  // namespace brevanto::app::topics_ui
