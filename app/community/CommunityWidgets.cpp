/*
 * Supplies the building blocks the community screens share: translated text, painted line symbols,
 * banners, tabs, a switch, sheets, a scroll area and a poll for sign-in changes. The symbols scale
 * their shapes to the rectangle they are given and restore the painter afterwards, so they serve
 * both widgets and icons. Colours are looked up in the theme at paint time. Sheets and the block
 * confirmation open without blocking and delete themselves when closed, so callers that keep a
 * pointer need a guarded one. Callbacks are tied to a context object or checked through a weak
 * pointer, so that a late call does not reach a dead one.
 */
#include "app/community/CommunityWidgets.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/accounts/GuestAccounts.h"
#include "app/design/QVFont.h"
#include "app/design/ScrollBarStyle.h"
#include "app/design/Shapes.h"
#include "core/i18n/UiStrings.h"

namespace brevanto::app::community {

// Returns an owned string, so callers need not care how long the table's text lives.
std::string ui(const std::string& lang, const char* key) {
    return std::string(palomir::trainer::i18n::UiStrings::get(lang, key));
}
QString uiq(const std::string& lang, const char* key) { return QString::fromStdString(ui(lang, key)); }

namespace symbols {
namespace {
QPen pen(const QColor& c, qreal w = 1.6) {
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}
// Changes pen and brush without restoring them, so the calling symbol has to save the painter.
// Heights are also taken from the width, so the rectangle should be square.
void person(QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(pen(c));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(1, 1, -1, -1));
    const qreal s = r.width();
    p.drawEllipse(QPointF(r.center().x(), r.top() + s * 0.38), s * 0.14, s * 0.14);
    QPainterPath body;
    body.moveTo(r.left() + s * 0.24, r.top() + s * 0.80);
    body.quadTo(r.center().x(), r.top() + s * 0.50, r.right() - s * 0.24, r.top() + s * 0.80);
    p.drawPath(body);
}
}  // namespace

void wifiExclamation(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(c));
    p.setBrush(Qt::NoBrush);
    // The dot and the arcs share this centre, left of the middle, to leave room for the
    // exclamation mark.
    const QPointF base(r.left() + r.width() * 0.42, r.bottom() - 2);
    for (int i = 1; i <= 3; ++i) {
        qreal rad = r.width() * 0.14 * i;
        // drawArc counts in sixteenths of a degree: it starts at 45 degrees and spans 90, a
        // quarter circle facing up. The largest radius is 42 % of the width, so its right end lies
        // near 72 %, clear of the mark at 88 %.
        p.drawArc(QRectF(base.x() - rad, base.y() - rad, 2 * rad, 2 * rad), 45 * 16, 90 * 16);
    }
    p.setBrush(c);
    p.drawEllipse(base, 1.2, 1.2);
    const qreal x = r.right() - r.width() * 0.12;
    p.drawLine(QPointF(x, r.top() + r.height() * 0.2), QPointF(x, r.bottom() - r.height() * 0.32));
    p.drawEllipse(QPointF(x, r.bottom() - r.height() * 0.14), 1, 1);
    p.restore();
}

void personQuestion(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The figure takes 82 % of the box from the top left, which leaves the lower right corner for
    // the sign.
    person(p, QRectF(r.topLeft(), r.size() * 0.82), c);
    p.setFont(QVTextStyle::caption(QFont::Bold));
    p.setPen(c);
    // The question mark sits in the lower right 40 by 45 %. Its font size is fixed and does not
    // grow with the box.
    p.drawText(QRectF(r.right() - r.width() * 0.4, r.bottom() - r.height() * 0.45, r.width() * 0.4, r.height() * 0.45),
               Qt::AlignCenter, QStringLiteral("?"));
    p.restore();
}

void personPlus(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    person(p, QRectF(r.topLeft(), r.size() * 0.82), c);
    p.setPen(pen(c, 1.8));
    // Centre of the plus, in the corner the figure leaves free. In a 20 px box it lies at 16.8 and
    // 16.4, with arms of 2.6 px to each side.
    const QPointF m(r.right() - r.width() * 0.16, r.bottom() - r.height() * 0.18);
    const qreal a = r.width() * 0.13;
    p.drawLine(m - QPointF(a, 0), m + QPointF(a, 0));
    p.drawLine(m - QPointF(0, a), m + QPointF(0, a));
    p.restore();
}

void magnifier(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    const qreal s = r.width();
    p.drawEllipse(QRectF(r.left() + 1, r.top() + 1, s * 0.62, s * 0.62));
    // The handle starts just inside the lens rim, so no gap shows. At 16 px the rim crosses the
    // diagonal near 9.5 and the handle starts at 8.96.
    p.drawLine(QPointF(r.left() + s * 0.56, r.top() + s * 0.56), QPointF(r.right() - 1, r.bottom() - 1));
    p.restore();
}

void xmarkCircle(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(r);
    p.setPen(pen(Qt::white, 1.6));
    // An inset of 32 % per side leaves the middle 36 % for the cross, 5.76 px in a 16 px box.
    const QRectF in = r.adjusted(r.width() * 0.32, r.height() * 0.32, -r.width() * 0.32, -r.height() * 0.32);
    p.drawLine(in.topLeft(), in.bottomRight());
    p.drawLine(in.topRight(), in.bottomLeft());
    p.restore();
}

void ellipsis(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The spacing follows the width, but the dots keep a radius of 1.8 px, so in a very narrow box
    // they run together.
    for (int i = -1; i <= 1; ++i) p.drawEllipse(QPointF(r.center().x() + i * r.width() * 0.32, r.center().y()), 1.8, 1.8);
    p.restore();
}

void flag(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(c));
    const qreal x = r.left() + r.width() * 0.22;
    p.drawLine(QPointF(x, r.top() + r.height() * 0.1), QPointF(x, r.bottom() - r.height() * 0.05));
    QPainterPath cloth;
    // The cloth starts on the pole, waves to the right edge, drops and waves back. Both waves end
    // on the pole, so closing the path runs along it.
    cloth.moveTo(x, r.top() + r.height() * 0.12);
    cloth.cubicTo(r.left() + r.width() * 0.45, r.top(), r.left() + r.width() * 0.6, r.top() + r.height() * 0.28,
                  r.right() - r.width() * 0.1, r.top() + r.height() * 0.14);
    cloth.lineTo(r.right() - r.width() * 0.1, r.top() + r.height() * 0.55);
    cloth.cubicTo(r.left() + r.width() * 0.6, r.top() + r.height() * 0.68, r.left() + r.width() * 0.45, r.top() + r.height() * 0.42,
                  x, r.top() + r.height() * 0.55);
    cloth.closeSubpath();
    p.setBrush(c);
    p.drawPath(cloth);
    p.restore();
}

void handRaised(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(c, 1.4));
    p.setBrush(Qt::NoBrush);
    // Four fingers over the palm, the thumb to the side.
    const qreal w = r.width(), h = r.height();
    for (int i = 0; i < 4; ++i) {
        const qreal x = r.left() + w * (0.3 + i * 0.14);
        // The two outer fingers start lower, at 18 % instead of 6 %, for the outline of a hand.
        const qreal top = r.top() + h * (i == 0 || i == 3 ? 0.18 : 0.06);
        p.drawLine(QPointF(x, top), QPointF(x, r.top() + h * 0.55));
    }
    QPainterPath palm;
    palm.moveTo(r.left() + w * 0.3, r.top() + h * 0.55);
    palm.lineTo(r.left() + w * 0.3, r.top() + h * 0.72);
    palm.quadTo(r.left() + w * 0.4, r.bottom(), r.left() + w * 0.62, r.bottom());
    // The palm ends at 72 % of the width and 55 % of the height, exactly where the last finger
    // ends: 0.3 + 3 * 0.14 = 0.72.
    palm.quadTo(r.left() + w * 0.72, r.bottom(), r.left() + w * 0.72, r.top() + h * 0.55);
    p.drawPath(palm);
    p.drawLine(QPointF(r.left() + w * 0.3, r.top() + h * 0.7), QPointF(r.left() + w * 0.12, r.top() + h * 0.5));
    p.restore();
}

void paperplane(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath path;
    path.moveTo(r.left(), r.top() + r.height() * 0.45);
    path.lineTo(r.right(), r.top());
    path.lineTo(r.left() + r.width() * 0.62, r.bottom());
    // This point lies inside the outline and makes the notch at the tail.
    path.lineTo(r.left() + r.width() * 0.45, r.top() + r.height() * 0.58);
    path.closeSubpath();
    p.drawPath(path);
    p.restore();
}

void bubbles(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    const qreal w = r.width(), h = r.height();
    p.drawPath(continuousRoundedRect(QRectF(r.left(), r.top(), w * 0.62, h * 0.48), h * 0.14));
    // The second bubble overlaps the first. Neither is filled, so both outlines stay visible where
    // they cross.
    p.drawPath(continuousRoundedRect(QRectF(r.left() + w * 0.36, r.top() + h * 0.36, w * 0.62, h * 0.48), h * 0.14));
    p.drawLine(QPointF(r.left() + w * 0.14, r.top() + h * 0.48), QPointF(r.left() + w * 0.08, r.top() + h * 0.64));
    p.drawLine(QPointF(r.right() - w * 0.14, r.top() + h * 0.84), QPointF(r.right() - w * 0.06, r.bottom()));
    p.restore();
}

void building(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal w = r.width(), h = r.height();
    p.drawRect(QRectF(r.left() + w * 0.1, r.top() + h * 0.1, w * 0.45, h * 0.85));
    p.drawRect(QRectF(r.left() + w * 0.6, r.top() + h * 0.4, w * 0.3, h * 0.55));
    p.restore();
}

void bookClosed(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal w = r.width(), h = r.height();
    p.drawPath(continuousRoundedRect(QRectF(r.left() + w * 0.15, r.top() + h * 0.05, w * 0.7, h * 0.9), 2));
    p.restore();
}

void chevronRight(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(c, 1.8));
    // The tip lies at 70 % of the width and the ends at 30 %, so the chevron keeps to the middle
    // 40 %.
    p.drawPolyline(QPolygonF({QPointF(r.left() + r.width() * 0.3, r.top()), QPointF(r.right() - r.width() * 0.3, r.center().y()),
                              QPointF(r.left() + r.width() * 0.3, r.bottom())}));
    p.restore();
}

void chevronLeft(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(c, 2.2));
    // Mirror image of chevronRight, drawn with a heavier line.
    p.drawPolyline(QPolygonF({QPointF(r.right() - r.width() * 0.3, r.top()), QPointF(r.left() + r.width() * 0.3, r.center().y()),
                              QPointF(r.right() - r.width() * 0.3, r.bottom())}));
    p.restore();
}

}  // namespace symbols

QIcon symbolIcon(const SymbolPainter& symbol, const QColor& color, int size) {
    QIcon icon;
    // One pixmap for normal and one for double density screens. For size 16 they have 16 and 32
    // pixels a side, yet the symbol is drawn into the same 14 by 14 rectangle, because the pixel
    // ratio makes the painter count in logical units.
    for (int dpr : {1, 2}) {
        QPixmap pm(size * dpr, size * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        symbol(p, QRectF(1, 1, size - 2, size - 2), color);
        // The painter has to let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

Banner::Banner(QWidget* parent) : QWidget(parent) {
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(14, 14, 14, 14);
    col_->setSpacing(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Banner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& t = palomirTheme(this).tokens;
    // The half pixel inset keeps the 1 px outline inside the widget.
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18);
    p.fillPath(shape, withOpacity(Color(t.accent), 0.14));
    p.setPen(QPen(Color(t.lineHi), 1));
    p.drawPath(shape);
}

QWidget* symbolTextRow(SymbolPainter symbol, const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    // Aligned to the top, so the symbol stays beside the first line when the text wraps.
    h->addWidget(new accounts::SymbolView(std::move(symbol), role::accentText, QSize(20, 20), row), 0, Qt::AlignTop);
    auto* label = new QVWrapText(text, QVTextStyle::subheadline(), role::text, row);
    label->setObjectName("bannerText");
    h->addWidget(label, 1);
    return row;
}

accounts::TextButton* bannerButton(const QString& text, QWidget* parent) {
    return new accounts::TextButton(text, QVTextStyle::subheadline(QFont::DemiBold), role::accentText, parent);
}

// The mark is a dynamic property on the action, so whoever draws the menu can ask for it through
// isDestructive without a subclass of its own.
void markDestructive(QAction* action) { action->setProperty("destructive", true); }

// An action that was never marked has no such property, and an invalid QVariant reads as false.
bool isDestructive(const QAction* action) { return action->property("destructive").toBool(); }

// Opens the box and returns at once; the answer comes through onBlock. The box deletes itself on
// closing, so a caller that keeps the pointer should hold it in a QPointer.
QMessageBox* askBlockConfirm(QWidget* host, const std::string& lang, std::function<void()> onBlock) {
    auto* box = new QMessageBox(host->window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setObjectName("blockConfirm");
    box->setIcon(QMessageBox::NoIcon);
    // Keeps Qt from reading markup in the text.
    box->setTextFormat(Qt::PlainText);
    box->setText(uiq(lang, "community.block.confirmTitle"));
    box->setInformativeText(uiq(lang, "community.block.confirmBody"));
    QPushButton* block = box->addButton(uiq(lang, "community.block"), QMessageBox::DestructiveRole);
    block->setObjectName("confirmBlock");
    QPushButton* cancel = box->addButton(uiq(lang, "common.cancel"), QMessageBox::RejectRole);
    cancel->setObjectName("confirmCancel");
    // Enter lands on cancel, so a hasty key press blocks nobody.
    box->setDefaultButton(cancel);
    // With host as the context, the callback is dropped if the host is gone before the click.
    QObject::connect(block, &QAbstractButton::clicked, host, std::move(onBlock));
    box->open();
    return box;
}

QWidget* emptyRow(const QString& text, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName("emptyRow");
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 22, 0, 22);
    auto* label = new QVWrapText(text, QVTextStyle::subheadline(), role::softText, Qt::AlignHCenter, w);
    label->setObjectName("emptyText");
    l->addWidget(label);
    return w;
}

QVWrapText* hinweisZeile(const QString& text, QWidget* parent) {
    auto* note = new QVWrapText(text, QVTextStyle::caption(), role::softText, parent);
    note->setObjectName("hinweisZeile");
    return note;
}

CapsuleTab::CapsuleTab(const QString& text, const QFont& font, qreal padV, QWidget* parent)
    : QVButton(parent), font_(font), padV_(padV) {
    setText(text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CapsuleTab::setSelected(bool selected) {
    selected_ = selected;
    update();
}

// The 12 px are the 6 px that paintLabel leaves free on either side of the text.
QSize CapsuleTab::sizeHint() const {
    QFontMetricsF fm(font_);
    return QSize(int(std::ceil(fm.horizontalAdvance(text()) + 12)), int(std::ceil(fm.height() + 2 * padV_)));
}

// Goes down to 70 % of the text width, the limit to which paintLabel shrinks. A text 100 px wide
// asks for 112 px and accepts 82 px.
QSize CapsuleTab::minimumSizeHint() const {
    QFontMetricsF fm(font_);
    return QSize(int(std::ceil(fm.horizontalAdvance(text()) * 0.7 + 12)), int(std::ceil(fm.height() + 2 * padV_)));
}

void CapsuleTab::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) {
    const auto& t = theme.tokens;
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    p.fillPath(shape, Color(selected_ ? t.accent : t.cardBg));
    p.setPen(QPen(Color(selected_ ? t.accent : t.line), 1));
    p.drawPath(shape);
    // One line, shrinking to 70 % before it is cut.
    QFont f = font_;
    const qreal room = rect.width() - 12;
    const qreal w = QFontMetricsF(f).horizontalAdvance(text());
    // With 100 px of text and 80 px of room the factor is 0.8. With 50 px it stops at 0.7 and the
    // text is elided below. The test for a positive width guards the division when the text is
    // empty. The font must be sized in points, since pointSizeF gives -1 for one set in pixels.
    if (w > room && w > 0) f.setPointSizeF(f.pointSizeF() * std::max(0.7, room / w));
    p.setFont(f);
    p.setPen(Color(selected_ ? t.onAccent : t.text));
    p.drawText(rect.adjusted(6, 0, -6, 0), Qt::AlignCenter,
               QFontMetricsF(f).elidedText(text(), Qt::ElideRight, room));
}

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    // Being checkable, the button flips its own state on a click, and paintEvent just reads it.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(38, 22);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& t = palomirTheme(this).tokens;
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(Color(t.lineHi), 1));
    p.setBrush(isChecked() ? Color(t.accent) : Color(t.lineHi));
    p.drawPath(capsule(r));
    // The fixed 38 by 22 px leave a 36 by 20 px track and a 16 px knob. Its left edge is at 3 when
    // off and at 19 when on, 2 px from the track's end either way.
    const qreal d = r.height() - 4;
    const qreal x = isChecked() ? r.right() - 2 - d : r.left() + 2;
    p.setPen(QPen(withOpacity(Qt::black, 0.12), 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, r.top() + 2, d, d));
}

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Color(palomirTheme(this).tokens.line));
}

SkyBackdrop::SkyBackdrop(QWidget* parent) : QWidget(parent) {}

void SkyBackdrop::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSky(p, rect(), palomirTheme(this));
}

// Kept apart from SkyBackdrop so that other widgets can paint the same sky. A theme without sky
// colours gets the plain card colour.
void paintSky(QPainter& p, const QRect& rect, const PalomirThemeColors& theme) {
    const auto sky = theme.sky();
    if (sky.isEmpty()) {
        p.fillRect(rect, Color(theme.tokens.cardBg));
        return;
    }
    // QRect::bottom() is the last row inside the rectangle, so one is added to reach the true
    // lower edge.
    QLinearGradient g(0, rect.top(), 0, rect.bottom() + 1);
    // Spreads the colours evenly: three of them land at 0, 0.5 and 1. A single colour goes to 0,
    // which avoids dividing by zero and fills the whole area.
    for (int i = 0; i < sky.size(); ++i) g.setColorAt(sky.size() == 1 ? 0 : qreal(i) / (sky.size() - 1), sky[i]);
    p.fillRect(rect, g);
}

// closeOut may be null; otherwise it receives the close button. An empty onClose leaves the button
// without effect.
QWidget* sheetBar(const QString& title, const QString& closeText, std::function<void()> onClose,
                  QAbstractButton** closeOut, QWidget* parent) {
    auto* bar = new QWidget(parent);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(20, 12, 16, 8);
    auto* t = new QVText(title, QVTextStyle::headline(QFont::Bold), role::text, bar);
    t->setObjectName("sheetTitle");
    h->addWidget(t, 1);
    auto* close = new accounts::TextButton(closeText, QVTextStyle::body(QFont::DemiBold), role::accentText, bar);
    close->setObjectName("closeButton");
    QObject::connect(close, &QAbstractButton::clicked, bar, [f = std::move(onClose)] {
        if (f) f();
    });
    h->addWidget(close);
    if (closeOut) *closeOut = close;
    return bar;
}

// Returns the layout with the bar already in it, so what the caller adds comes below. The sheet
// must not have a layout yet.
QVBoxLayout* sheetFrame(QWidget* sheet, const QString& title, const QString& closeText, std::function<void()> onClose,
                        QAbstractButton** closeOut) {
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(sheetBar(title, closeText, std::move(onClose), closeOut, sheet));
    return outer;
}

// Sets up the timer without starting it.
SessionWatch::SessionWatch(int intervalMs, const AccountsCore& accounts, Changed changed, QObject* parent)
    : QObject(parent), accounts_(accounts), changed_(std::move(changed)) {
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &SessionWatch::tick);
}

void SessionWatch::start() {
    // The present state becomes the baseline, so a change that happened while the watch was
    // stopped is not reported.
    last_ = GuestAccounts::authStateAngemeldet(accounts_);
    timer_.start();
}

void SessionWatch::stop() { timer_.stop(); }

void SessionWatch::tick() {
    // While a reported change is still being handled, ticks are skipped. last_ stays as it was, so
    // a state that still differs afterwards is reported then, and one that has switched back is
    // not.
    if (busy_) return;
    const bool now = GuestAccounts::authStateAngemeldet(accounts_);
    if (now == last_) return;
    last_ = now;
    // Set before the call, because the callback may finish at once. Set afterwards, it would
    // overwrite that and block the watch for good. The receiver has to call done, or no further
    // change is reported.
    busy_ = true;
    // done may arrive after the watch has been deleted, so it holds a weak pointer.
    QPointer<SessionWatch> self(this);
    changed_(now, [self] {
        if (self) self->busy_ = false;
    });
}

// The layout makes content a child of the dialog, so it is deleted with it on closing. Without a
// host the dialog has no parent and is not given a theme. The call returns while the sheet is
// still open.
QDialog* presentSheet(QWidget* host, QWidget* content, QSize minimum, QSize ideal) {
    auto* dialog = new QDialog(host ? host->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumSize(minimum);
    dialog->resize(ideal);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // Set before show, so the first paint already has the host's colours.
    if (host) setPalomirTheme(dialog, palomirTheme(host));
    dialog->show();
    return dialog;
}

void clearLayout(QLayout* layout) {
    // takeAt hands over the item and closes the gap, so index 0 is always the next one; it gives
    // null once the layout is empty.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden at once, because deleteLater waits for the event loop and the old widget
            // would show until then. The deferred delete also allows clearing from a click handler
            // of one of these widgets.
            w->hide();
            w->deleteLater();
        } else if (QLayout* l = item->layout()) {
            // Nested layouts are emptied first, since deleting a layout does not delete the
            // widgets in it.
            clearLayout(l);
        }
        // For a nested layout the item is the layout itself, so this deletes it too. Spacers need
        // nothing more than this.
        delete item;
    }
}

QWidget* scrollAround(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from control to control; the area follows
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport. It has to wrap or shrink to fit, as there is
    // no horizontal scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    ScrollBarStyle::use(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAttribute(Qt::WA_TranslucentBackground);
    scroll->setWidget(content);
    // Has to come after setWidget, which switches the background fill on and would cover what lies
    // behind.
    content->setAutoFillBackground(false);
    return scroll;
}

}  // namespace brevanto::app::community
