/*
 * Draws blurred drop shadows through one pixmap cache shared by the whole process. A large enough
 * continuous rectangle is put together from nine slices of a small blurred square, while other
 * shapes and sizes get a shadow rendered at full size. Both routes ask the cache first and render
 * on a miss: the shape is filled, its alpha is blurred by three box passes, and the result is
 * tinted. The cache and the nine-slice switch are statics without a lock, so calls belong on the
 * thread that paints.
 */
#include "app/design/Shadow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/design/Shapes.h"

namespace brevanto::app {
namespace {

// Lengths and density are kept in quarter units, so widths 12.0 and 12.1 both become 48 and share
// a picture. A `w` of -1 marks the stretchable square, with its side in `h`; no real width is
// negative, so the two kinds cannot collide.
struct Key {
    int w, h, corner, blur, dpr;
    int shape;
    QRgb color;
    bool operator==(const Key&) const = default;
};

// QCache finds this by argument-dependent lookup. It hashes the same fields that operator==
// compares, so equal keys hash alike.
size_t qHash(const Key& k, size_t seed = 0) {
    return ::qHashMulti(seed, k.w, k.h, k.corner, k.blur, k.dpr, k.shape, k.color);
}

QCache<Key, QPixmap>& cache() {
    // Cost is in kilobytes: about 24 MB of shadows.
    static QCache<Key, QPixmap> c(24 * 1024);
    return c;
}

// Widths of three box blurs that together approximate a Gaussian of `sigma`.
std::array<int, 3> boxSizes(double sigma) {
    // For sigma 4 the ideal width is 8.06, so `wl` becomes 7 and `wu` 9; `mIdeal` is 1.5, `m`
    // rounds to 2, and the boxes are 7, 7 and 9. Odd widths have a centre pixel, which keeps the
    // blur from shifting the shadow.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const double mIdeal = (12 * sigma * sigma - 3.0 * wl * wl - 4.0 * 3 * wl - 3 * 3) / (-4.0 * wl - 4);
    const int m = int(std::round(mIdeal));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i) sizes[i] = i < m ? wl : wu;
    return sizes;
}

// Keeps a running sum, so the cost per pixel does not grow with `r`. Pixels beyond the line count
// as 0. `src` and `dst` must be different buffers, because source values behind the current pixel
// are still subtracted after their place in `dst` is written.
void boxBlurLine(const uchar* src, uchar* dst, int n, int stride, int r) {
    if (r <= 0) {
        for (int i = 0; i < n; ++i) dst[i * stride] = src[i * stride];
        return;
    }
    const int width = 2 * r + 1;
    int sum = 0;
    for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? src[i * stride] : 0;
    for (int i = 0; i < n; ++i) {
        dst[i * stride] = uchar((sum + width / 2) / width);
        const int add = i + r + 1, sub = i - r;
        if (add < n) sum += src[add * stride];
        if (sub >= 0) sum -= src[sub * stride];
    }
}

void blurAlpha(std::vector<uchar>& a, int w, int h, double sigma) {
    if (sigma <= 0) return;
    std::vector<uchar> tmp(a.size());
    for (int box : boxSizes(sigma)) {
        const int r = (box - 1) / 2;
        // Rows go from `a` to `tmp` and columns back to `a`, so each box starts from the previous
        // result and the last one ends in `a`.
        for (int y = 0; y < h; ++y) boxBlurLine(&a[size_t(y) * w], &tmp[size_t(y) * w], w, 1, r);
        for (int x = 0; x < w; ++x) boxBlurLine(&tmp[x], &a[x], h, w, r);
    }
}

QPixmap render(const QSizeF& size, ShadowCache::Shape shape, qreal corner, const QColor& color, qreal blur,
               qreal dpr) {
    const qreal reach = ShadowCache::reach(blur);
    // Rounded up so that a fractional size loses no edge. A width of 100 with blur 8 reaches 12 on
    // both sides, which at density 2 gives 248 pixels.
    const int w = int(std::ceil((size.width() + 2 * reach) * dpr));
    const int h = int(std::ceil((size.height() + 2 * reach) * dpr));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The block ends the painter before the image's pixels are read and rewritten directly.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        const QRectF r(reach, reach, size.width(), size.height());
        const QPainterPath path =
            shape == ShadowCache::Shape::Capsule ? capsule(r) : continuousRoundedRect(r, corner);
        p.fillPath(path, Qt::black);
    }
    std::vector<uchar> alpha(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) alpha[size_t(y) * w + x] = uchar(qAlpha(line[x]));
    }
    // The blur runs on device pixels, so sigma is scaled too: radius 8 at density 2 gives sigma 8.
    blurAlpha(alpha, w, h, blur / 2 * dpr);
    const int cr = color.red(), cg = color.green(), cb = color.blue(), ca = color.alpha();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = alpha[size_t(y) * w + x] * ca / 255;
            // The format is premultiplied, so the colour channels are scaled by the final alpha
            // and cannot exceed it.
            line[x] = qRgba(cr * a / 255, cg * a / 255, cb * a / 255, a);
        }
    }
    QPixmap pm = QPixmap::fromImage(std::move(img));
    pm.setDevicePixelRatio(dpr);
    return pm;
}

}  // namespace

namespace {

bool& ninePatchEnabled() {
    static bool on = true;
    return on;
}

// The result refers either to the cached pixmap or to `scratch`, so use it before the next insert
// or clear. On a miss `scratch` is returned because QCache deletes an object at once when its cost
// exceeds the whole limit.
const QPixmap& cached(const Key& key, QSizeF size, ShadowCache::Shape shape, qreal corner, const QColor& color,
                      qreal blur, qreal dpr, QPixmap& scratch) {
    auto& c = cache();
    if (const QPixmap* pm = c.object(key)) return *pm;
    scratch = render(size, shape, corner, color, blur, dpr);
    const int cost = std::max(1, int(qint64(scratch.width()) * scratch.height() * 4 / 1024));
    c.insert(key, new QPixmap(scratch), cost);
    return scratch;
}

}  // namespace

void ShadowCache::paint(QPainter& painter, const QRectF& rect, Shape shape, qreal cornerRadius, const QColor& color,
                        qreal blurRadius, QPointF offset) {
    if (rect.isEmpty() || color.alpha() == 0) return;
    const qreal dpr = paintDevicePixelRatio(painter);
    const qreal r = reach(blurRadius);
    const QPointF at = rect.topLeft() + offset - QPointF(r, r);
    QPixmap scratch;

    // Along a straight edge the blurred shadow does not change, so one blurred square of just the
    // corners' size serves every card size: its corners are copied and its middle stretched.
    const qreal side = std::ceil(2 * (cornerRadius * 1.28 + r) + 2);
    // With corner 16 and blur 8 `side` is 67, and a smaller card would make the corner slices
    // overlap. A capsule's rounding follows its shorter side, so no single square could serve all
    // its sizes.
    if (ninePatchEnabled() && shape == Shape::Continuous && rect.width() >= side && rect.height() >= side) {
        const Key key{-1, int(side), int(std::lround(cornerRadius * 4)), int(std::lround(blurRadius * 4)),
                      int(std::lround(dpr * 4)), int(shape), color.rgba()};
        const QPixmap& pm = cached(key, QSizeF(side, side), shape, cornerRadius, color, blurRadius, dpr, scratch);
        const int W = pm.width(), H = pm.height();
        // In the same example at density 2 the pixmap is 182 pixels wide and `M` is 89, leaving 4
        // pixels in the middle to stretch. `m` is taken back from the rounded `M`, so corners are
        // drawn at their own scale.
        const int M = int(std::lround((r + side / 2 - 1) * dpr));  // corner slice, device pixels
        const qreal m = M / dpr;
        const QRectF target(at, rect.size() + QSizeF(2 * r, 2 * r));
        const qreal xs[4] = {target.left(), target.left() + m, target.right() - m, target.right()};
        const qreal ys[4] = {target.top(), target.top() + m, target.bottom() - m, target.bottom()};
        const int sx[4] = {0, M, W - M, W};
        const int sy[4] = {0, M, H - M, H};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                painter.drawPixmap(QRectF(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]), pm,
                                   QRectF(sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]));
        return;
    }

    const Key key{int(std::lround(rect.width() * 4)), int(std::lround(rect.height() * 4)),
                  int(std::lround(cornerRadius * 4)), int(std::lround(blurRadius * 4)), int(std::lround(dpr * 4)),
                  int(shape), color.rgba()};
    painter.drawPixmap(at, cached(key, rect.size(), shape, cornerRadius, color, blurRadius, dpr, scratch));
}

// Leaves the cache as it is; the keys of the two routes differ, so neither picks up the other's
// pictures.
void ShadowCache::setNinePatchForTesting(bool enabled) { ninePatchEnabled() = enabled; }

int ShadowCache::cachedCount() { return int(cache().count()); }
void ShadowCache::clear() { cache().clear(); }

}  // namespace brevanto::app
