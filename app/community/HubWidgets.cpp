/*
 * Draws the faces of the hub's cards, tiles and pills and sets up their columns. Pressable and
 * plain tiles share one column helper and one face painter, so they look alike. A pill's size
 * hints and its painting count the same horizontal parts and have to be changed together, and
 * DestinationRow uses those hints to choose its direction. Colours come from the theme at each
 * paint.
 */
#include "app/community/HubWidgets.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

#include "app/design/QVFont.h"
#include "app/design/Shapes.h"

namespace brevanto::app::community {

// The finished shape is kept per size, density and colours, so scrolling a
// long list only blits it.
void RowCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto& t = palomirTheme(this).tokens;
    const qreal dpr = devicePixelRatioF();
    // The key has to hold everything the picture depends on. A further colour or state used in the
    // drawing belongs in it too, or rows would get a picture made for another state.
    const QString key = QStringLiteral("%1x%2@%3:%4:%5").arg(width()).arg(height()).arg(dpr).arg(t.cardBg).arg(t.line);
    // Shared by all row cards and never freed, so no pixmap is destroyed after the application
    // object at exit.
    static auto* cache = new QHash<QString, QPixmap>();
    auto it = cache->find(key);
    if (it == cache->end()) {
        // Each new width while resizing adds an entry, so the cache is emptied once it holds more
        // than 64: it grows to 65 and the next new key starts afresh. That makes the iterator
        // invalid, but insert sets it again below.
        if (cache->size() > 64) cache->clear();
        // The image is sized in device pixels and drawn in logical ones: a 200 by 50 row at
        // density 2 gets 400 by 100 pixels.
        QImage img(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        // The pen is 1 wide and centred on the path. Half a pixel inwards, the border of a 200
        // wide card covers 0 to 1 and 199 to 200 and is not cut off at the edge.
        const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
        ip.fillPath(shape, Color(t.cardBg));
        ip.setPen(QPen(Color(t.line), 1));
        ip.drawPath(shape);
        // The painter has to be finished before the image it draws on is moved away.
        ip.end();
        it = cache->insert(key, QPixmap::fromImage(std::move(img)));
    }
    p.drawPixmap(0, 0, *it);
}

void FieldBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& t = palomirTheme(this).tokens;
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    p.fillPath(shape, Color(t.panel2));
    p.setPen(QPen(Color(t.line), 1));
    p.drawPath(shape);
}

// Changes the pen and antialiasing of p and does not restore them, so a caller that goes on
// drawing must set its own.
void paintTileFace(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) {
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 12);
    p.fillPath(shape, Color(theme.tokens.cardBg));
    p.setPen(QPen(withOpacity(Color(theme.tokens.accent), 0.25), 1));
    p.drawPath(shape);
}

namespace {
QVBoxLayout* tileColumn(QWidget* tile) {
    tile->setMinimumHeight(120);
    auto* col = new QVBoxLayout(tile);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(4);
    return col;
}
}  // namespace

FeedTile::FeedTile(QWidget* parent) : QVButton(parent), col_(tileColumn(this)) {}

// The content sits in the layout, so the hint comes from there, raised to at least 120 each way:
// 80 by 150 becomes 120 by 150.
QSize FeedTile::sizeHint() const { return layout()->sizeHint().expandedTo(QSize(120, 120)); }

void FeedTile::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) { paintTileFace(p, rect, theme); }

PlainTile::PlainTile(QWidget* parent) : QWidget(parent), col_(tileColumn(this)) {}

void PlainTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintTileFace(p, QRectF(rect()), palomirTheme(this));
}

DestinationPill::DestinationPill(SymbolPainter icon, const QString& label, QWidget* parent)
    : QVButton(parent), icon_(std::move(icon)) {
    setText(label);
    setAccessibleName(label);
    setMinimumHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize DestinationPill::sizeHint() const {
    QFontMetricsF fm(QVTextStyle::subheadline(QFont::DemiBold));
    // Two side insets of 14, the icon's 14, gaps and chevron add up to 68. A label 100 wide asks
    // for 168, and painting then finds exactly 100 of room.
    return QSize(int(std::ceil(fm.horizontalAdvance(text()) + 28 + 14 + 7 + 2 + 10 + 7)), 46);
}

QSize DestinationPill::minimumSizeHint() const {
    QFontMetricsF fm(QVTextStyle::subheadline(QFont::DemiBold));
    // The same 68, with the label at 0.7, the smallest scale that paintLabel uses: 138 for a label
    // 100 wide.
    return QSize(int(std::ceil(fm.horizontalAdvance(text()) * 0.7 + 68)), 46);
}

void DestinationPill::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) {
    const auto& t = theme.tokens;
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    p.fillPath(shape, Color(t.cardBg));
    p.setPen(QPen(Color(t.lineHi), 1));
    p.drawPath(shape);
    const QColor ink = Color(t.text);
    const QRectF in = rect.adjusted(14, 0, -14, 0);
    icon_(p, QRectF(in.left(), in.center().y() - 7, 14, 14), ink);
    QFont f = QVTextStyle::subheadline(QFont::DemiBold);
    const qreal room = in.width() - 14 - 7 - 2 - 7 - 10;
    const qreal w = QFontMetricsF(f).horizontalAdvance(text());
    // Shrinks the label first and cuts it only below 0.7. At width 100, a room of 80 gives scale
    // 0.8; a room of 60 stops at 0.7 and the rest is elided. The test for w also keeps an empty
    // label from dividing by zero.
    if (w > room && w > 0) f.setPointSizeF(f.pointSizeF() * std::max(0.7, room / w));
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRectF(in.left() + 21, in.top(), room, in.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(f).elidedText(text(), Qt::ElideRight, room));
    symbols::chevronRight(p, QRectF(in.right() - 6, in.center().y() - 5, 6, 10), ink);
}

DestinationRow::DestinationRow(QWidget* a, QWidget* b, QWidget* parent) : QWidget(parent), a_(a), b_(b) {
    box_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(10);
    box_->addWidget(a);
    box_->addWidget(b);
}

void DestinationRow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The 10 is the box's spacing and must follow it. Hints of 168 and 150 need 328; at 327 the
    // pills stack.
    const int needed = a_->sizeHint().width() + b_->sizeHint().width() + 10;
    box_->setDirection(e->size().width() >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

QVText* monoText(const QString& text, qreal size, QFont::Weight w, qreal kerning, QVText::ColorRole color, QWidget* parent) {
    auto* t = new QVText(text, QVFont::mono(size, w), std::move(color), parent);
    t->setKerning(kerning);
    return t;
}

// The widget must not have a layout yet, since Qt does not replace an existing one.
QVBoxLayout* bareColumn(QWidget* w, int spacing) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

}  // namespace brevanto::app::community
