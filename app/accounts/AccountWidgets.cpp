/*
 * Paints the small controls of the account screens by hand: input field, buttons, spinner and
 * symbols. Colours come from the theme at paint time, and sizes come from font metrics plus
 * padding. The size hints and the paint code compute the same widths separately, so a change to
 * one needs the same change in the other. Symbols are plain functions taking a painter, a
 * rectangle and a colour, which lets a pill button or a SymbolView draw them.
 */
#include "app/accounts/AccountWidgets.h"

#include <QEvent>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "app/design/QVFont.h"
#include "app/design/ReduceMotion.h"
#include "app/design/Shapes.h"

namespace brevanto::app::accounts {

InputField::InputField(const QString& placeholder, bool secret, QWidget* parent) : QWidget(parent) {
    edit_ = new QLineEdit(this);
    edit_->setFrame(false);
    edit_->setPlaceholderText(placeholder);
    edit_->setFont(QVTextStyle::body());
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    if (secret) edit_->setEchoMode(QLineEdit::Password);
    // Typed addresses are taken as they stand: no completion or correction.
    edit_->setInputMethodHints(secret ? (Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText)
                                      : (Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                                         Qt::ImhNoPredictiveText));
    // A starting geometry only: the first paint fits the edit to the field's real width.
    edit_->setGeometry(12, 12, 100, edit_->sizeHint().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Leaves 12 above and below the edit: a hint of 20 gives a field 44 high.
    setFixedHeight(edit_->sizeHint().height() + 24);
    // Focus given to the field lands in the edit.
    setFocusProxy(edit_);
}

void InputField::paintEvent(QPaintEvent*) {
    // The edit is laid out here, not in a resize handler. A field 300 wide gives it 276; below 34
    // the edit stays at 10, so its width never turns negative.
    edit_->setGeometry(12, 12, std::max(10, width() - 24), height() - 24);
    const auto& theme = palomirTheme(this);
    // The field draws its own background; the edit only carries the text.
    QColor ink = Color(theme.tokens.text);
    // Restyles only when the ink has changed, because setting a style sheet repolishes the edit
    // and would ask for another repaint from within each paint. shownInk_ starts invalid, so the
    // first paint gets through.
    if (ink != shownInk_) {
        shownInk_ = ink;
        edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                                 .arg(ink.name(QColor::HexArgb)));
        QPalette pal = edit_->palette();
        pal.setColor(QPalette::PlaceholderText, Color(theme.tokens.softText));
        edit_->setPalette(pal);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1-wide pen straddles its path; moving the path in by half keeps the whole stroke inside
    // the widget.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape = continuousRoundedRect(r, 12);
    p.fillPath(shape, Color(theme.tokens.panel2));
    p.setPen(QPen(Color(theme.tokens.line), 1));
    p.drawPath(shape);
}

void InputField::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) update();
}

OutlinePillButton::OutlinePillButton(const QString& text, QWidget* parent)
    : QVButton(parent), font_(QVTextStyle::subheadline(QFont::Bold)) {
    setText(text);
}

void OutlinePillButton::setLabelFont(const QFont& font) {
    font_ = font;
    updateGeometry();
    update();
}

void OutlinePillButton::setSymbol(SymbolPainter symbol) {
    symbol_ = std::move(symbol);
    // The symbol counts towards the width in sizeHint, so the layout has to ask again.
    updateGeometry();
    update();
}

void OutlinePillButton::setFullWidth(bool fullWidth) {
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
}

void OutlinePillButton::setPillMetrics(qreal padH, qreal padV, const QMarginsF& outer) {
    padH_ = padH;
    padV_ = padV;
    outer_ = outer;
    updateGeometry();
    update();
}

// Rounds up so that the label is not cut. With text 100 wide, a font height of 16, the default
// padding and no outer margin this gives 136 × 40; a symbol adds 16 + 8 and makes it 160 × 40.
QSize OutlinePillButton::sizeHint() const {
    QFontMetricsF fm(font_);
    qreal w = fm.horizontalAdvance(text()) + (symbol_ ? fm.height() + 8 : 0);
    return QSize(int(std::ceil(w + 2 * padH_ + outer_.left() + outer_.right())),
                 int(std::ceil(fm.height() + 2 * padV_ + outer_.top() + outer_.bottom())));
}

// The capsule takes the full width inside the outer margin but only the height its label needs,
// centred vertically. In a widget 60 high with a font height of 16 and padV_ 12 it is 40 high and
// starts at 10.
QRectF OutlinePillButton::pillRect() const {
    const QRectF area = QRectF(rect()).marginsRemoved(outer_);
    const qreal h = std::min(area.height(), std::ceil(QFontMetricsF(font_).height()) + 2 * padV_);
    return QRectF(area.left(), area.center().y() - h / 2, area.width(), h);
}

// Works from pillRect instead of the rectangle passed in, so drawing and the public geometry
// agree.
void OutlinePillButton::paintLabel(QPainter& p, const QRectF&, const PalomirThemeColors& theme) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF rect = pillRect();
    QRectF pill = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Color(theme.tokens.lineHi), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(capsule(pill));
    QColor ink = Color(theme.tokens.text);
    if (!isEnabled()) ink.setAlphaF(0.45);
    QFontMetricsF fm(font_);
    qreal textW = fm.horizontalAdvance(text());
    qreal symW = symbol_ ? fm.height() + 8 : 0;
    // Centres symbol and text as one group. With the centre at 100, text 80 wide and a symbol
    // share of 24, the symbol starts at 48 and the text at 72.
    qreal x = rect.center().x() - (textW + symW) / 2;
    if (symbol_) {
        symbol_(p, QRectF(x, rect.center().y() - fm.height() / 2, fm.height(), fm.height()), ink);
        x += symW;
    }
    p.setFont(font_);
    p.setPen(ink);
    QString shown = fm.elidedText(text(), Qt::ElideRight, rect.width() - 2 * padH_ - symW);
    p.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

TextButton::TextButton(const QString& text, const QFont& font, QVText::ColorRole color, QWidget* parent)
    : QVButton(parent), font_(font), color_(std::move(color)) {
    setText(text);
}

void TextButton::setPadding(qreal padding) {
    padding_ = padding;
    updateGeometry();
}

QSize TextButton::sizeHint() const {
    QFontMetricsF fm(font_);
    // The extra 2 is slack for rounding, so that the label is not elided at its own hint size.
    return QSize(int(std::ceil(fm.horizontalAdvance(text()) + 2 * padding_ + 2)),
                 int(std::ceil(fm.height() + 2 * padding_)));
}

void TextButton::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) {
    QColor c = color_(theme);
    // Scales the alpha instead of setting it, so a translucent colour dims in proportion: 0.8
    // becomes 0.36.
    if (!isEnabled()) c.setAlphaF(c.alphaF() * 0.45);
    p.setFont(font_);
    p.setPen(c);
    p.drawText(rect, Qt::AlignCenter, QFontMetricsF(font_).elidedText(text(), Qt::ElideRight, rect.width()));
}

// Twelve steps of 80 ms make one turn in 960 ms.
BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(22, 22);
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    });
}

void BusySpinner::showEvent(QShowEvent*) {
    // With reduced motion the timer stays off and the ticks stand still. The setting is read on
    // each show, so a change while the spinner is visible waits for the next one.
    if (!ReduceMotion::enabled()) timer_.start();
}

void BusySpinner::hideEvent(QHideEvent*) { timer_.stop(); }

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = Color(palomirTheme(this).tokens.accentText);
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        QColor tick = c;
        // The tick at position step_ is the faintest at 0.2, and the one just before it the
        // brightest at 1.0. At step 0 that is tick 11, at step 1 tick 0, so the bright end moves
        // clockwise. Adding 12 keeps the left side of % from going negative.
        tick.setAlphaF(0.2 + 0.8 * ((i + 12 - step_) % 12) / 11.0);
        p.setPen(QPen(tick, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -5), QPointF(0, -9));
        p.rotate(30);
    }
}

namespace {
// A scroll area sizes its widget by the minimum size, not by height for
// width: the row keeps its minimum at what its wrapped text needs.
class ColumnRow : public QWidget {
protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (!layout()) return;
        int needed = layout()->heightForWidth(width());
        // heightForWidth gives -1 when nothing in the layout depends on width. The comparison ends
        // the cycle: the resize caused by the new minimum finds the same value and sets nothing.
        if (needed > 0 && needed != minimumHeight()) setMinimumHeight(needed);
    }
};
}  // namespace

// The content alone has a stretch factor, so it grows first, up to its maximum; what is left goes
// to both sides equally. A row of 800 with a width of 480 leaves 160 on each side. The row owns
// the content but has no parent yet, so the caller has to place it.
QWidget* centredColumn(QWidget* content, int width) {
    auto* row = new ColumnRow;
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    content->setMaximumWidth(width);
    l->addStretch(0);
    l->addWidget(content, 1);
    l->addStretch(0);
    return row;
}

namespace symbols {

void xmark(QPainter& p, const QRectF& r, const QColor& c) {
    // Saved and restored because a button goes on drawing its label with the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, std::max(1.5, r.width() * 0.13), Qt::SolidLine, Qt::RoundCap));
    QRectF s = r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2);
    p.drawLine(s.topLeft(), s.bottomRight());
    p.drawLine(s.topRight(), s.bottomLeft());
    p.restore();
}

void personCircle(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    qreal w = std::max(1.2, r.width() * 0.08);
    p.setPen(QPen(c, w));
    p.setBrush(Qt::NoBrush);
    // Pulled in by the pen width, so the ring's stroke stays inside r.
    QRectF o = r.adjusted(w, w, -w, -w);
    p.drawEllipse(o);
    // Head and shoulders, clipped to the ring.
    QPainterPath clip;
    clip.addEllipse(o);
    p.setClipPath(clip);
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    qreal head = o.width() * 0.34;
    p.drawEllipse(QRectF(o.center().x() - head / 2, o.top() + o.height() * 0.2, head, head));
    // The shoulders run from 62% to 122% of the ring's height; the clip cuts off what hangs below.
    p.drawEllipse(QRectF(o.center().x() - o.width() * 0.36, o.top() + o.height() * 0.62, o.width() * 0.72,
                         o.height() * 0.6));
    p.restore();
}

// The lock is erased, not painted, so whatever lies under it on the target goes too. Draw this on
// a surface of its own with an alpha channel, as SymbolView does.
void lockShield(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shield;
    qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
    shield.moveTo(x + w / 2, y);
    shield.cubicTo(x + w * 0.7, y + h * 0.1, x + w * 0.9, y + h * 0.12, x + w * 0.95, y + h * 0.12);
    shield.cubicTo(x + w * 0.95, y + h * 0.6, x + w * 0.8, y + h * 0.85, x + w / 2, y + h);
    shield.cubicTo(x + w * 0.2, y + h * 0.85, x + w * 0.05, y + h * 0.6, x + w * 0.05, y + h * 0.12);
    shield.cubicTo(x + w * 0.1, y + h * 0.12, x + w * 0.3, y + h * 0.1, x + w / 2, y);
    p.fillPath(shield, c);
    // The lock, cut out of the shield.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    QRectF body(x + w * 0.33, y + h * 0.45, w * 0.34, h * 0.26);
    p.fillRect(body, Qt::transparent);
    p.setPen(QPen(Qt::transparent, w * 0.07));
    p.setBrush(Qt::NoBrush);
    // Angles count in sixteenths of a degree, anticlockwise from three o'clock: this is the upper
    // half circle, the shackle.
    p.drawArc(QRectF(x + w * 0.39, y + h * 0.3, w * 0.22, h * 0.3), 0, 180 * 16);
    p.restore();
}

}  // namespace symbols

SymbolView::SymbolView(OutlinePillButton::SymbolPainter symbol, QVText::ColorRole color, QSize size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), color_(std::move(color)), size_(size) {
    setFixedSize(size);
}

void SymbolView::paintEvent(QPaintEvent*) {
    // Drawn in a layer of its own, so the cut-outs stay inside the symbol.
    QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    // The image is sized in device pixels, while this lets the symbol draw in logical ones: a 20 ×
    // 20 view at ratio 2 has a 40 × 40 layer.
    layer.setDevicePixelRatio(devicePixelRatioF());
    layer.fill(Qt::transparent);
    {
        // The block ends this painter before the layer is drawn onto the widget.
        QPainter lp(&layer);
        symbol_(lp, QRectF(QPointF(0, 0), QSizeF(size())), color_(palomirTheme(this)));
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), layer);
}

}  // namespace brevanto::app::accounts
