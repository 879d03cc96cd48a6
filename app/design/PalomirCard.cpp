/*
 * Draws the rounded card with its shadow and keeps finished drawings in one cache shared by all
 * cards. paint() takes the colours from the theme, draws directly when the card is not on whole
 * positions, and otherwise looks up a pixmap by CardKey or renders it through the same
 * paintDirect(). PalomirCardFrame is the widget side: its layout margins leave the shadow's room,
 * and paintEvent() draws the card inside them. The cache is a static without a lock, so painting
 * belongs on one thread.
 */
#include "app/design/PalomirCard.h"

#include <QCache>
#include <QPainter>
#include <QVBoxLayout>

#include "app/design/Shadow.h"
#include "app/design/Shapes.h"

namespace brevanto::app {

PalomirCardModifier::ShadowSpec PalomirCardModifier::shadow(const PalomirThemeColors& theme) const {
    // shadowMargins() is worked out from these blurs and offsets, so the two change together.
    if (highlighted) return {withOpacity(Color(theme.tokens.accent), 0.25), 16, QPointF(0, 4)};
    return {Color(theme.tokens.shadow), 12, QPointF(0, 6)};
}

QColor PalomirCardModifier::borderColor(const PalomirThemeColors& theme) const {
    return highlighted ? withOpacity(Color(theme.tokens.accent), 0.6) : Color(theme.tokens.line);
}

namespace {

struct CardKey {
    int w, h, corner, dpr;
    bool highlighted;
    QRgb fill, border, shadow;
    bool operator==(const CardKey&) const = default;
};

size_t qHash(const CardKey& k, size_t seed = 0) {
    return ::qHashMulti(seed, k.w, k.h, k.corner, k.dpr, k.highlighted, k.fill, k.border, k.shadow);
}

QCache<CardKey, QPixmap>& cardCache() {
    // Cost in kilobytes: about 32 MB of finished cards.
    static QCache<CardKey, QPixmap> c(32 * 1024);
    return c;
}

void paintDirect(QPainter& p, const QRectF& rect, qreal cornerRadius, const PalomirCardModifier::ShadowSpec& s,
                 const QColor& fill, const QColor& border) {
    ShadowCache::paint(p, rect, ShadowCache::Shape::Continuous, cornerRadius, s.color, s.blur, s.offset);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(continuousRoundedRect(rect, cornerRadius), fill);
    // Stroked inside the edge: the 1-pt line lies wholly within the shape.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPen pen(border, 1);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Half a unit less radius keeps the border parallel to the edge, 18 becoming 17.5; the max
    // keeps a square card's radius from going negative.
    p.drawPath(continuousRoundedRect(inner, std::max<qreal>(0, cornerRadius - 0.5)));
    p.restore();
}

}  // namespace

void PalomirCardModifier::paint(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) const {
    if (rect.isEmpty()) return;
    const ShadowSpec s = shadow(theme);
    const QColor fill = Color(theme.tokens.cardBg);
    const QColor border = borderColor(theme);
    const qreal dpr = paintDevicePixelRatio(p);
    // A card looks the same wherever it stands, so the finished drawing (shadow, fill, border) is
    // kept per size and colours and later paints are one pixmap copy. Cards placed at fractional
    // positions or under a transform are drawn directly to stay sharp.
    const QPointF device = p.transform().map(rect.topLeft());
    // A card at 16,12 under a shift of 0.5,0 starts at 16.5 and so is drawn directly.
    const bool aligned = p.transform().type() <= QTransform::TxTranslate && device == QPointF(device.toPoint());
    if (!aligned) {
        paintDirect(p, rect, cornerRadius, s, fill, border);
        return;
    }
    const qreal reach = ShadowCache::reach(std::max<qreal>(s.blur, 0));
    // The shadow moves by its offset, so that side gets extra room: at 0,6 the bottom pad is reach
    // + 6 and the top stays at reach.
    const QMarginsF pad(reach + std::max<qreal>(0, -s.offset.x()), reach + std::max<qreal>(0, -s.offset.y()),
                        reach + std::max<qreal>(0, s.offset.x()), reach + std::max<qreal>(0, s.offset.y()));
    const CardKey key{int(std::lround(rect.width() * 4)), int(std::lround(rect.height() * 4)),
                      int(std::lround(cornerRadius * 4)), int(std::lround(dpr * 4)), highlighted, fill.rgba(),
                      border.rgba(), s.color.rgba()};
    auto& cache = cardCache();
    const QPointF at = rect.topLeft() - QPointF(pad.left(), pad.top());
    if (const QPixmap* pm = cache.object(key)) {
        p.drawPixmap(at, *pm);
        return;
    }
    const QSizeF logical = rect.size().grownBy(pad);
    QPixmap pm((logical * dpr).toSize());
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    {
        QPainter pp(&pm);
        paintDirect(pp, QRectF(QPointF(pad.left(), pad.top()), rect.size()), cornerRadius, s, fill, border);
    }
    p.drawPixmap(at, pm);
    // The cost is four bytes a pixel in kilobytes, at least 1: a 512x256 pixmap costs 512, so 64
    // of them fill the cache. insert() deletes the new entry at once if it costs more than the
    // whole limit, so the drawing above uses the local pixmap.
    cache.insert(key, new QPixmap(pm), std::max(1, int(qint64(pm.width()) * pm.height() * 4 / 1024)));
}

void PalomirCardModifier::clearCache() { cardCache().clear(); }
int PalomirCardModifier::cachedCount() { return int(cardCache().count()); }

QMargins PalomirCardModifier::shadowMargins() {
    // Covers both states: blur 16 sideways, 16 - 4 above, 12 + 6 (or 16 + 4) below.
    return QMargins(16, 12, 16, 20);
}

PalomirCardFrame::PalomirCardFrame(QWidget* content, qreal cornerRadius, bool highlighted, QWidget* parent)
    : QWidget(parent), card_{cornerRadius, highlighted}, content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(PalomirCardModifier::shadowMargins());
    layout->setSpacing(0);
    if (content_) layout->addWidget(content_);
}

void PalomirCardFrame::setHighlighted(bool highlighted) {
    if (card_.highlighted == highlighted) return;
    card_.highlighted = highlighted;
    update();
}

// Has to take off the same margins the layout sets, or the card would no longer line up with its
// content.
QRectF PalomirCardFrame::cardRect() const { return QRectF(rect().marginsRemoved(PalomirCardModifier::shadowMargins())); }

void PalomirCardFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    card_.paint(p, cardRect(), palomirTheme(this));
}

PalomirCardFrame* palomirCard(QWidget* content, qreal cornerRadius, bool highlighted) {
    return new PalomirCardFrame(content, cornerRadius, highlighted);
}

}  // namespace brevanto::app
