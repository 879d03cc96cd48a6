#include "app/topics/TopicPictures.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <atomic>
#include <cmath>
#include <condition_variable>

#include "app/design/AppJobs.h"
#include "app/design/QVFont.h"
#include "app/design/Shapes.h"
#include "app/topics/TopicSymbols.h"
#include "app/topics/TopicsEnvironment.h"

namespace brevanto::app {

// ---- cache ----

std::optional<QImage> ImageCache::object(const QString& key) {
    std::lock_guard g(m_);
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return std::nullopt;
    lru_.splice(lru_.begin(), lru_, it.value());
    return lru_.front().image;
}

void ImageCache::insert(const QString& key, const QImage& image, qint64 cost) {
    std::lock_guard g(m_);
    if (auto it = byKey_.find(key); it != byKey_.end()) {
        total_ -= it.value()->cost;
        lru_.erase(it.value());
        byKey_.erase(it);
    }
    if (cost > costLimit_ || countLimit_ <= 0) return;
    lru_.push_front(Entry{key, image, cost});
    byKey_.insert(key, lru_.begin());
    total_ += cost;
    trim();
}

void ImageCache::trim() {
    while (!lru_.empty() && (int(lru_.size()) > countLimit_ || total_ > costLimit_)) {
        total_ -= lru_.back().cost;
        byKey_.remove(lru_.back().key);
        lru_.pop_back();
    }
}

void ImageCache::clear() {
    std::lock_guard g(m_);
    lru_.clear();
    byKey_.clear();
    total_ = 0;
}

int ImageCache::count() const {
    std::lock_guard g(m_);
    return int(lru_.size());
}
qint64 ImageCache::totalCost() const {
    std::lock_guard g(m_);
    return total_;
}
bool ImageCache::contains(const QString& key) const {
    std::lock_guard g(m_);
    return byKey_.contains(key);
}

qint64 ImageCache::costOf(const QImage& image) {
    const QSizeF pt = image.deviceIndependentSize();
    return qint64(pt.width()) * qint64(pt.height()) * 4;
}

// ---- resource pictures ----

ResourcePictures::ResourcePictures(std::string resourceDir, QString folder, int countLimit, qint64 costLimit)
    : dir_(std::move(resourceDir)), folder_(std::move(folder)), cache_(countLimit, costLimit) {}

std::optional<QString> ResourcePictures::url(const QString& key) const {
    // A key is one file name: nothing that could leave the folder.
    if (key.isEmpty() || key.contains(u'/') || key.contains(u'\\') || key == QLatin1String(".") || key == QLatin1String("..")) return std::nullopt;
    const QString dir = QString::fromStdString(dir_);
    for (const QString& path : {dir + u'/' + folder_ + u'/' + key + QStringLiteral(".webp"), dir + u'/' + key + QStringLiteral(".webp")})
        if (QFileInfo(path).isFile()) return path;
    return std::nullopt;
}

QImage ResourcePictures::decode(const QString& path) {
    QImageReader reader(path);
    // Pictures of the resources are small; a file claiming more is refused.
    reader.setAllocationLimit(64);
    QImage img = reader.read();
    return img;
}

QImage ResourcePictures::image(const QString& key, bool keep) {
    if (auto hit = cache_.object(key)) return *hit;
    const auto path = url(key);
    if (!path) return {};
    QImage img = decode(*path);
    if (img.isNull() || !keep) return img;
    cache_.insert(key, img, ImageCache::costOf(img));
    return img;
}

TopicThumbs::TopicThumbs(std::string resourceDir)
    : ResourcePictures(std::move(resourceDir), QStringLiteral("TopicThumbs"), kCountLimit, kCostLimit) {}

TopicThumbs& TopicThumbs::shared() {
    static TopicThumbs* t = new TopicThumbs(TopicsEnvironment::resourceDir());
    return *t;
}

SubjectArt::SubjectArt(std::string resourceDir)
    : ResourcePictures(std::move(resourceDir), QStringLiteral("SubjectArt"), kCountLimit, kCostLimit) {}

SubjectArt& SubjectArt::shared() {
    static SubjectArt* s = new SubjectArt(TopicsEnvironment::resourceDir());
    return *s;
}

QImage SubjectArt::image(palomir::trainer::domain::Subject s) {
    return ResourcePictures::image(QString::fromUtf8(palomir::trainer::domain::storageId(s).data()));
}

// ---- thumbnail view ----

namespace {

// Cut thumbnails by slug, pixel size, density and corners. It holds every
// topic at the sizes of the feed, the grid and the teaser at two densities: a
// limit below that drops the first pictures while the last ones of a pass are
// cut, so each pass through the feed at twice the density (2.5 MB a picture)
// cut all of them again.
ImageCache& cutCache() {
    // Left alive at exit: a worker may still be storing into it.
    static ImageCache* c = new ImageCache(256, 160LL * 1024 * 1024);
    return *c;
}

std::atomic<int> cutsMade{0};

QImage filled(const QImage& src, QSize px) {
    const QImage fill = src.scaled(px, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return fill.copy((fill.width() - px.width()) / 2, (fill.height() - px.height()) / 2, px.width(), px.height());
}

void strokeFrame(QPainter& p, const QRectF& rect, qreal cornerRadius, const QColor& line) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(line, 1));
    if (cornerRadius > 0) p.drawPath(continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius));
    else p.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
}

// The picture scaled, cropped, cut to its corners and framed: a frame then
// only copies it (a clip path or a stroke per frame costs far more).
QImage cutThumb(const QImage& src, QSize px, qreal dpr, qreal cornerRadius, const QColor& line) {
    cutsMade.fetch_add(1, std::memory_order_relaxed);
    QImage out(px, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter ip(&out);
    ip.setRenderHint(QPainter::Antialiasing);
    ip.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF all(QPointF(0, 0), QSizeF(px));
    if (cornerRadius > 0) ip.setClipPath(continuousRoundedRect(all, cornerRadius * dpr));
    ip.drawImage(QPointF(0, 0), filled(src, px));
    ip.setClipping(false);
    ip.scale(dpr, dpr);
    strokeFrame(ip, QRectF(QPointF(0, 0), QSizeF(px) / dpr), cornerRadius, line);
    ip.end();
    out.setDevicePixelRatio(dpr);
    return out;
}

// Cutting takes tens of milliseconds at a large size, far more than a frame
// has: it runs on the shared pool, one job per key, and who painted the
// placeholder meanwhile is called back on the GUI thread.
class ThumbCuts : public QObject {
public:
    static ThumbCuts& shared() {
        static ThumbCuts* c = new ThumbCuts;
        return *c;
    }

    void request(const QString& key, const QString& slug, QSize px, qreal dpr, qreal cornerRadius, QColor line,
                 std::function<void()> whenCut, bool keepSource = true) {
        auto it = waiting_.find(key);
        const bool known = it != waiting_.end();
        if (!known) it = waiting_.insert(key, {});
        if (whenCut) it->push_back(std::move(whenCut));
        if (known) return;
        queue_.push_back(Job{key, slug, px, dpr, cornerRadius, line, keepSource});
        pump();
    }

    void wait() {
        for (;;) {
            {
                std::unique_lock g(m_);
                idle_.wait(g, [this] { return inFlight_ == 0; });
            }
            if (queue_.empty()) return;
            pump();
        }
    }

private:
    struct Job {
        QString key, slug;
        QSize px;
        qreal dpr, cornerRadius;
        QColor line;
        bool keepSource;
    };
    // Two cuts at a time, so that they never crowd out the GUI thread; the
    // latest asked for first, as scrolling leaves the earlier ones behind.
    static constexpr int kAtOnce = 2;

    void pump() {
        TopicThumbs& thumbs = TopicThumbs::shared();
        while (!queue_.empty()) {
            {
                std::lock_guard g(m_);
                if (inFlight_ >= kAtOnce) return;
                ++inFlight_;
            }
            Job job = std::move(queue_.back());
            queue_.pop_back();
            AppJobs::start([this, &thumbs, job] {
                const QImage src = thumbs.image(job.slug, job.keepSource);
                const bool cut = !src.isNull();
                if (cut)
                    cutCache().insert(job.key, cutThumb(src, job.px, job.dpr, job.cornerRadius, job.line),
                                      qint64(job.px.width()) * job.px.height() * 4);
                const QString key = job.key;
                QMetaObject::invokeMethod(this, [this, key, cut] { done(key, cut); }, Qt::QueuedConnection);
                std::lock_guard g(m_);
                --inFlight_;
                idle_.notify_all();
            });
        }
    }

    void done(const QString& key, bool cut) {
        const auto calls = waiting_.take(key);
        pump();
        // No picture: the placeholder already shown is final.
        if (!cut) return;
        for (const auto& f : calls) f();
    }

    QHash<QString, std::vector<std::function<void()>>> waiting_;  // GUI thread only
    std::vector<Job> queue_;                                        // GUI thread only
    std::mutex m_;
    std::condition_variable idle_;
    int inFlight_ = 0;
};

}  // namespace

void waitForTopicThumbCuts() { ThumbCuts::shared().wait(); }
int topicThumbCutsMade() { return cutsMade.load(std::memory_order_relaxed); }

namespace {
// One cut: its pixel size and the key it is kept under.
struct CutKey {
    QSize px;
    QColor line;
    QString key;
};
CutKey cutKey(const QString& slug, QSizeF size, qreal dpr, qreal cornerRadius, const PalomirThemeColors& theme) {
    const QSize px(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    const QColor line = Color(theme.tokens.line);
    return {px, line,
            slug + u'@' + QString::number(px.width()) + u'x' + QString::number(px.height()) + u'd' +
                QString::number(dpr) + u'r' + QString::number(cornerRadius) + u'#' + QString::number(line.rgba(), 16)};
}
}  // namespace

void prepareTopicThumb(QSizeF size, qreal dpr, const std::string& slug, qreal cornerRadius,
                       const PalomirThemeColors& theme, std::function<void()> whenCut) {
    if (size.width() <= 0 || size.height() <= 0) return;
    const QString key = QString::fromStdString(slug);
    const CutKey k = cutKey(key, size, dpr, cornerRadius, theme);
    if (!cutCache().contains(k.key))
        ThumbCuts::shared().request(k.key, key, k.px, dpr, cornerRadius, k.line, std::move(whenCut));
}

bool paintTopicThumb(QPainter& p, const QRectF& rect, const std::string& slug, qreal cornerRadius,
                     const PalomirThemeColors& theme, std::function<void()> whenCut, bool keepSource) {
    if (rect.width() <= 0 || rect.height() <= 0) return false;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QString key = QString::fromStdString(slug);
    const qreal dpr = paintDevicePixelRatio(p);
    const CutKey k = cutKey(key, rect.size(), dpr, cornerRadius, theme);
    const QSize px = k.px;
    const QColor line = k.line;
    const QString& sk = k.key;
    std::optional<QImage> img = cutCache().object(sk);
    if (!img && !whenCut) {
        // Nobody to tell later (a painter from outside the topic screens): cut now.
        const QImage src = TopicThumbs::shared().image(key);
        if (!src.isNull()) {
            img = cutThumb(src, px, dpr, cornerRadius, line);
            cutCache().insert(sk, *img, qint64(px.width()) * px.height() * 4);
        }
    }
    if (img) {
        p.drawImage(rect.topLeft(), *img);
    } else {
        if (whenCut) ThumbCuts::shared().request(sk, key, px, dpr, cornerRadius, line, std::move(whenCut), keepSource);
        const QPainterPath shape = cornerRadius > 0 ? continuousRoundedRect(rect, cornerRadius) : [&] {
            QPainterPath r;
            r.addRect(rect);
            return r;
        }();
        p.fillPath(shape, Color(theme.tokens.panel2));
        const qreal s = QVTextStyle::title3().pixelSize() * 1.6;
        TopicSymbols::paint(p, "text.book.closed", QRectF(rect.center() - QPointF(s / 2, s / 2), QSizeF(s, s)),
                            Color(theme.tokens.softText));
        strokeFrame(p, rect, cornerRadius, line);
    }
    p.restore();
    return img.has_value();
}

TopicThumbView::TopicThumbView(std::string slug, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), slug_(std::move(slug)), cornerRadius_(cornerRadius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
}

bool TopicThumbView::hasPicture() const { return !TopicThumbs::shared().image(QString::fromStdString(slug_)).isNull(); }

void TopicThumbView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintTopicThumb(p, QRectF(rect()), slug_, cornerRadius_, palomirTheme(this), [self = QPointer<TopicThumbView>(this)] {
        if (self) self->update();
    });
}

}  // namespace brevanto::app
