/*
 * Draws and measures the capsule-shaped primary button with its icons and busy spinner.
 * contentSize gives the natural size of text and extras, and sizeHint, pillRect and paintLabel all
 * build on it, so a change to what it counts must be matched in what paintLabel draws. The setters
 * for icons, busy state and width call updateGeometry for that reason, while a spinner step just
 * repaints because it changes no size.
 */
#include "app/design/AccentPill.h"

#include <QPainter>
#include <cmath>

#include "app/design/QVFont.h"
#include "app/design/ReduceMotion.h"
#include "app/design/Shadow.h"
#include "app/design/Shapes.h"

namespace brevanto::app {
namespace {

constexpr qreal kIconGap = 8;

// SourceIn keeps the icon's alpha and swaps its colours for `color`, so only the shape of the icon
// counts. An icon with no pixmap to offer draws nothing.
void paintTinted(QPainter& p, const QIcon& icon, const QRectF& r, const QColor& color) {
    const qreal dpr = paintDevicePixelRatio(p);
    QPixmap pm = icon.pixmap(r.size().toSize(), dpr);
    if (pm.isNull()) return;
    QPainter tp(&pm);
    tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tp.fillRect(pm.rect(), color);
    tp.end();
    p.drawPixmap(r.topLeft(), pm);
}

}  // namespace

QFont QVAccentPill::font() { return QVTextStyle::headline(QFont::Bold); }

void QVAccentPill::paintBackground(QPainter& p, const QRectF& pill, const PalomirThemeColors& theme) {
    const QColor accent = Color(theme.tokens.accent);
    ShadowCache::paint(p, pill, ShadowCache::Shape::Capsule, 0, withOpacity(accent, 0.25), 10, QPointF(0, 4));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(capsule(pill), accent);
    p.restore();
}

QVAccentPillButton::QVAccentPillButton(const QString& text, QWidget* parent) : QVButton(parent) {
    setText(text);
    spinner_.setInterval(80);
    connect(&spinner_, &QTimer::timeout, this, [this] {
        spinnerStep_ = (spinnerStep_ + 1) % 8;
        update();
    });
}

void QVAccentPillButton::setLeadingIcon(const QIcon& icon) {
    leading_ = icon;
    updateGeometry();
    update();
}

void QVAccentPillButton::setTrailingIcon(const QIcon& icon) {
    trailing_ = icon;
    updateGeometry();
    update();
}

void QVAccentPillButton::setBusy(bool busy) {
    // A repeated call with the same state leaves a running spinner undisturbed. With reduced
    // motion the timer stays off and the spinner is drawn standing still.
    if (busy_ == busy) return;
    busy_ = busy;
    if (busy_ && !ReduceMotion::enabled()) spinner_.start();
    else spinner_.stop();
    updateGeometry();
    update();
}

void QVAccentPillButton::setFullWidth(bool fullWidth) {
    fullWidth_ = fullWidth;
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
}

// Each extra is a square as high as the text line, plus a gap when there is text. Text 100 wide
// and 20 high, busy and with a trailing icon, gives 100 + 2 × (20 + 8) = 156.
QSizeF QVAccentPillButton::contentSize() const {
    const QFontMetricsF fm(QVAccentPill::font());
    const qreal icon = fm.height();
    qreal w = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const int extras = (busy_ ? 1 : 0) + (leading_.isNull() ? 0 : 1) + (trailing_.isNull() ? 0 : 1);
    if (extras) w += extras * (icon + (text().isEmpty() ? 0 : kIconGap));
    return QSizeF(std::ceil(w), std::ceil(fm.height()));
}

QSize QVAccentPillButton::sizeHint() const {
    const QMarginsF m = QVAccentPill::shadowMargins();
    const QSizeF pill = QVAccentPill::pillSize(contentSize());
    return QSizeF(pill.width() + m.left() + m.right(), pill.height() + m.top() + m.bottom()).toSize();
}

// Centres the capsule between the shadow margins and keeps it within them: content 156 wide asks
// for 200 with its padding, but a button 200 wide leaves 180.
QRectF QVAccentPillButton::pillRect() const {
    const QRectF area = QRectF(rect()).marginsRemoved(QVAccentPill::shadowMargins());
    const QSizeF pill = QVAccentPill::pillSize(contentSize());
    const qreal w = fullWidth_ ? area.width() : std::min(area.width(), pill.width());
    const qreal h = std::min(area.height(), pill.height());
    return QRectF(area.center().x() - w / 2, area.center().y() - h / 2, w, h);
}

void QVAccentPillButton::paintLabel(QPainter& p, const QRectF&, const PalomirThemeColors& theme) {
    const QRectF pill = pillRect();
    QVAccentPill::paintBackground(p, pill, theme);
    const QRectF content = pill.adjusted(QVAccentPill::kPadH, QVAccentPill::kPadV, -QVAccentPill::kPadH,
                                         -QVAccentPill::kPadV);
    const QColor ink = Color(theme.tokens.onAccent);
    const QFont f = QVAccentPill::font();
    const QFontMetricsF fm(f);
    const qreal icon = fm.height();
    const QSizeF natural = contentSize();
    // Without a trailing icon the group sits centred; with one, the trailing icon goes to the end.
    qreal x = trailing_.isNull() || !fullWidth_ ? content.center().x() - natural.width() / 2 : content.left();
    const qreal y = content.center().y() - icon / 2;
    if (busy_) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(x + icon / 2, y + icon / 2);
        for (int i = 0; i < 8; ++i) {
            const double a = (i * 45.0 - 90) * M_PI / 180;
            QColor spoke = ink;
            // The spoke just behind the step is the brightest: at step 3, spoke 2 gets 7/7 and so
            // alpha 1, spoke 3 gets 0 and so 0.25. Adding 8 keeps the remainder from going
            // negative.
            spoke.setAlphaF(float(0.25 + 0.75 * ((i - spinnerStep_ + 8) % 8) / 7.0));
            p.setPen(QPen(spoke, 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * icon * 0.22,
                       c + QPointF(std::cos(a), std::sin(a)) * icon * 0.45);
        }
        p.restore();
        x += icon + kIconGap;
    }
    if (!leading_.isNull()) {
        paintTinted(p, leading_, QRectF(x, y, icon, icon), ink);
        x += icon + kIconGap;
    }
    p.setFont(f);
    p.setPen(ink);
    const qreal textW = fm.horizontalAdvance(text());
    // x already stands past the spinner and leading icon; the trailing icon and its gap are held
    // back here, and the text is elided to what remains.
    const qreal room = (trailing_.isNull() ? content.right() : content.right() - icon - kIconGap) - x;
    p.drawText(QRectF(x, content.top(), std::max<qreal>(0, room), content.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(text(), Qt::ElideRight, std::max<qreal>(0, room)));
    x += textW + kIconGap;
    if (!trailing_.isNull()) {
        const qreal tx = fullWidth_ ? content.right() - icon : x;
        paintTinted(p, trailing_, QRectF(tx, y, icon, icon), ink);
    }
}

}  // namespace brevanto::app
