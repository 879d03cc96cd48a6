/*
 * Paints the emblem and the lockup that sets it above the wordmark and subline. QVLogoMark::paint
 * is the shared drawing routine: the emblem widget runs it into a cached pixmap, while the lockup
 * calls it directly with the default colours. The lockup's rectangles build on one another from
 * the top down and use the height of the unshrunk word font, so a wordmark that shrinks to fit a
 * narrow widget does not move the subline. Its fixed height is taken from sizeHint at
 * construction; the width may vary.
 */
#include "app/design/BrandMark.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

#include "app/design/QVFont.h"
#include "app/design/Shapes.h"

namespace brevanto::app {

QVLogoMark::QVLogoMark(qreal size, Colors colors, QWidget* parent)
    : QWidget(parent), size_(size), colors_(colors) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize QVLogoMark::sizeHint() const {
    const int e = int(std::ceil(size_));
    return QSize(e, e);
}

void QVLogoMark::paint(QPainter& p, QPointF origin, qreal size, const Colors& c) {
    // Coordinates below are in 64ths of the edge and scaled by hand: at size 128 u is 2, so the
    // bezel spans 4 to 124. Pen widths need the same factor.
    const qreal u = size / 64;
    const auto R = [&](qreal x, qreal y, qreal w, qreal h) {
        return QRectF(origin.x() + x * u, origin.y() + y * u, w * u, h * u);
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.night);
    p.drawEllipse(R(2, 2, 60, 60));

    // The inner save confines the clip to the face. The two halves are plain rectangles cut round
    // by it; the wing and ring after the restore are drawn unclipped.
    p.save();
    QPainterPath face;
    face.addEllipse(R(6, 6, 52, 52));
    p.setClipPath(face);
    p.fillRect(R(2, 2, 60, 30), c.sky);
    p.fillRect(R(2, 32, 60, 30), c.red);
    // 1.6 units high from 31.2, so it lies evenly over the seam of the two halves at 32.
    p.fillRect(R(2, 31.2, 60, 1.6), c.bone);
    p.fillRect(R(26, 20, 12, 1.2), withOpacity(c.bone, 0.55));
    p.fillRect(R(28.5, 25.5, 7, 1.2), withOpacity(c.bone, 0.55));
    p.fillRect(R(28.5, 38, 7, 1.2), withOpacity(c.bone, 0.4));
    p.restore();

    // The outline mirrors itself about x = 32; moving a point on one side needs the same move on
    // the other.
    static const QPointF wing[14] = {{12, 33.6}, {26, 33.6}, {29, 37.4}, {32, 33.2}, {35, 37.4},
                                     {38, 33.6}, {52, 33.6}, {52, 36},   {38, 36},   {34.6, 40.4},
                                     {32, 37.4}, {29.4, 40.4}, {26, 36}, {12, 36}};
    QPolygonF poly;
    for (const QPointF& pt : wing) poly << origin + pt * u;
    p.setBrush(c.gold);
    p.drawPolygon(poly, Qt::WindingFill);

    p.setBrush(Qt::NoBrush);
    // The stroke is centred on radius 28.6 and covers 27.5 to 29.7 units, which fits between the
    // face at 26 and the bezel's edge at 30.
    p.setPen(QPen(withOpacity(c.bone, 0.85), 2.2 * u));
    p.drawEllipse(R(3.4, 3.4, 57.2, 57.2));
    p.restore();
}

void QVLogoMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal dpr = paintDevicePixelRatio(p);
    // The emblem never changes with the theme, so one pixmap per size and colours serves every paint.
    static QCache<QString, QPixmap> cache(64);
    // The pixel ratio is part of the key, so a screen with another scale gets its own sharp
    // pixmap.
    const QString key = QStringLiteral("%1/%2/%3%4%5%6%7")
                            .arg(size_)
                            .arg(dpr)
                            .arg(colors_.night.rgba())
                            .arg(colors_.sky.rgba())
                            .arg(colors_.red.rgba())
                            .arg(colors_.bone.rgba())
                            .arg(colors_.gold.rgba());
    QPixmap* pm = cache.object(key);
    if (!pm) {
        pm = new QPixmap((QSizeF(size_, size_) * dpr).toSize());
        // Set before painting, so that paint can go on working in logical units on a pixmap sized
        // in device pixels.
        pm->setDevicePixelRatio(dpr);
        pm->fill(Qt::transparent);
        QPainter pp(pm);
        paint(pp, QPointF(0, 0), size_, colors_);
        pp.end();
        // The cache takes ownership. An entry costs 1 of 64, so the insert does not reject it and
        // `pm` stays valid for the draw below.
        cache.insert(key, pm);
    }
    p.drawPixmap(QPointF(0, 0), *pm);
}

// --- QVBrandLockup ------------------------------------------------------------------------------

namespace {
constexpr qreal kOuterSpacing = 10, kInnerSpacing = 4;
}

QVBrandLockup::QVBrandLockup(qreal markSize, qreal wordSize, bool showSubline, QWidget* parent)
    : QWidget(parent), markSize_(markSize), wordSize_(wordSize), showSubline_(showSubline) {
    setAccessibleName(QStringLiteral("Brevanto"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QString QVBrandLockup::leadingRun() { return QStringLiteral("Brev"); }
QString QVBrandLockup::trailingRun() { return QStringLiteral("anto"); }
QString QVBrandLockup::subline() { return QStringLiteral("PILOT THEORY TRAINER"); }
QColor QVBrandLockup::wordmarkRed(bool dark) { return Color(dark ? 0xFFFF4A38 : 0xFF8F1109); }

QFont QVBrandLockup::baseWordFont() const {
    QFont f = QVFont::display(wordSize_);
    f.setLetterSpacing(QFont::AbsoluteSpacing, wordSize_ * 0.06);
    return f;
}

QFont QVBrandLockup::sublineFont() const {
    return QVFont::tracked(QVFont::mono(10, QFont::Normal), 4);
}

qreal QVBrandLockup::wordHeight() const { return QFontMetricsF(baseWordFont()).height(); }

// Shrinks in proportion to the room, down to a floor of 0.6: size 40 with a natural width of 300
// in 150 would be 20, so the floor makes it 24 and wordmarkText has to elide the rest. Letter
// spacing is set again because it is absolute and would otherwise stay at the larger size's value.
QFont QVBrandLockup::wordmarkFont(qreal width) const {
    QFont f = baseWordFont();
    const qreal natural = QFontMetricsF(f).horizontalAdvance(leadingRun() + trailingRun());
    if (natural <= width || natural <= 0) return f;
    const qreal size = std::max(wordSize_ * 0.6, wordSize_ * width / natural);
    f.setPixelSize(std::max(1, int(std::floor(size))));
    f.setLetterSpacing(QFont::AbsoluteSpacing, f.pixelSize() * 0.06);
    return f;
}

QString QVBrandLockup::wordmarkText(qreal width) const {
    return QFontMetricsF(wordmarkFont(width)).elidedText(leadingRun() + trailingRun(), Qt::ElideRight, width);
}

QRectF QVBrandLockup::markRect() const { return QRectF((width() - markSize_) / 2, 0, markSize_, markSize_); }

QRectF QVBrandLockup::wordmarkRect() const { return QRectF(0, markSize_ + kOuterSpacing, width(), wordHeight()); }

QRectF QVBrandLockup::sublineRect() const {
    if (!showSubline_) return {};
    return QRectF(0, wordmarkRect().bottom() + kInnerSpacing, width(), QFontMetricsF(sublineFont()).height());
}

QSize QVBrandLockup::sizeHint() const {
    const QFontMetricsF wm(baseWordFont());
    qreal w = std::max(markSize_, wm.horizontalAdvance(leadingRun() + trailingRun()));
    qreal h = markSize_ + kOuterSpacing + wm.height();
    if (showSubline_) {
        const QFontMetricsF sm(sublineFont());
        w = std::max(w, sm.horizontalAdvance(subline()));
        h += kInnerSpacing + sm.height();
    }
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void QVBrandLockup::paintEvent(QPaintEvent*) {
    const auto& t = palomirTheme(this).tokens;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QVLogoMark::paint(p, markRect().topLeft(), markSize_);

    const QRectF wr = wordmarkRect();
    const QFont f = wordmarkFont(wr.width());
    const QFontMetricsF fm(f);
    const QString shown = wordmarkText(wr.width());
    p.setFont(f);
    const qreal x0 = wr.left() + (wr.width() - fm.horizontalAdvance(shown)) / 2;
    // drawText with a point expects the baseline, so the ascent is added to the top of the line
    // centred in its row.
    const qreal baseline = wr.top() + (wr.height() - fm.height()) / 2 + fm.ascent();
    // Draw the two runs of whatever survives elision: the leading part first, the rest in red.
    const QString lead = shown.left(leadingRun().size());
    // "Brevan…" splits into "Brev" and "an…"; a cut as early as "Bre…" falls wholly into the
    // leading run and leaves this one empty.
    const QString trail = shown.mid(lead.size());
    p.setPen(Color(t.text));
    p.drawText(QPointF(x0, baseline), lead);
    p.setPen(wordmarkRed(t.isDark));
    p.drawText(QPointF(x0 + fm.horizontalAdvance(lead), baseline), trail);

    if (showSubline_) {
        p.setFont(sublineFont());
        p.setPen(Color(t.softText));
        p.drawText(sublineRect(), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, subline());
    }
}

}  // namespace brevanto::app
