#pragma once
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>

#include "app/design/Theme.h"
#include "core/domain/Subject.h"

class QPainter;

namespace brevanto::app {

// Decoded pictures by key, within a count and a total cost limit; the least
// recently used go first. An entry costlier than the whole limit is not kept.
class ImageCache {
public:
    ImageCache(int countLimit, qint64 costLimit) : countLimit_(countLimit), costLimit_(costLimit) {}

    std::optional<QImage> object(const QString& key);
    void insert(const QString& key, const QImage& image, qint64 cost);
    void clear();
    int count() const;
    qint64 totalCost() const;
    bool contains(const QString& key) const;

    // Four bytes a point of the image's own size.
    static qint64 costOf(const QImage& image);

private:
    struct Entry {
        QString key;
        QImage image;
        qint64 cost;
    };
    void trim();
    mutable std::mutex m_;
    std::list<Entry> lru_;  // most recent first
    QHash<QString, std::list<Entry>::iterator> byKey_;
    qint64 total_ = 0;
    int countLimit_;
    qint64 costLimit_;
};

// A folder of WebP pictures among the resources ("TopicThumbs", "SubjectArt"),
// with the top level of the resources as the fallback. A missing or broken
// file gives nothing and is looked for again next time.
class ResourcePictures {
public:
    ResourcePictures(std::string resourceDir, QString folder, int countLimit, qint64 costLimit);
    // Decoded once and kept; with `keep` false one not kept yet is decoded
    // for this call only.
    QImage image(const QString& key, bool keep = true);
    std::optional<QString> url(const QString& key) const;
    ImageCache& cache() { return cache_; }

    // Decodes with a cap on the decoder's memory; null on failure.
    static QImage decode(const QString& path);

private:
    std::string dir_;
    QString folder_;
    ImageCache cache_;
};

// Thumbnails by topic slug: at most 48 of them or 24 MiB.
class TopicThumbs : public ResourcePictures {
public:
    static constexpr int kCountLimit = 48;
    static constexpr qint64 kCostLimit = 24LL * 1024 * 1024;
    explicit TopicThumbs(std::string resourceDir);
    static TopicThumbs& shared();
};

// One picture per subject: the nine of them, or 80 MiB.
class SubjectArt : public ResourcePictures {
public:
    static constexpr int kCountLimit = 9;
    static constexpr qint64 kCostLimit = 80LL * 1024 * 1024;
    explicit SubjectArt(std::string resourceDir);
    static SubjectArt& shared();
    QImage image(palomir::trainer::domain::Subject s);
};

// Paints a topic's thumbnail filling `rect` (cropped to fill), or the
// placeholder, clipped to a continuous rounded rectangle with a 1-pt `line`
// border. The picture is cut to each size and density once. Given `whenCut`,
// the cut runs on a worker: until it is ready the placeholder stands in, and
// `whenCut` runs on the GUI thread once it is (not when there is no picture).
// Without it the cut happens at once. Returns whether the picture was painted.
// A worker's cut keeps the decoded picture for cuts at other sizes unless
// `keepSource` is false (the home screen's teaser, the one size it shows).
bool paintTopicThumb(QPainter& p, const QRectF& rect, const std::string& slug, qreal cornerRadius,
                     const PalomirThemeColors& theme, std::function<void()> whenCut = {}, bool keepSource = true);
// Asks a worker for the cut `paintTopicThumb` will want for a thumbnail of
// `size` points at `dpr`, unless it is there: a card about to scroll in.
// `whenCut` as for paintTopicThumb.
void prepareTopicThumb(QSizeF size, qreal dpr, const std::string& slug, qreal cornerRadius,
                       const PalomirThemeColors& theme, std::function<void()> whenCut = {});

// Waits for the cuts under way (tests and benchmarks); their `whenCut` calls
// come with the next pass of the event loop.
void waitForTopicThumbCuts();
// How many thumbnails were cut so far, on workers or at once.
int topicThumbCutsMade();

// The thumbnail as a widget: the size comes from the parent; decoration only.
class TopicThumbView : public QWidget {
    Q_OBJECT
public:
    TopicThumbView(std::string slug, qreal cornerRadius, QWidget* parent = nullptr);
    const std::string& slug() const { return slug_; }
    qreal cornerRadius() const { return cornerRadius_; }
    // Whether the thumbnail (not the placeholder) is shown.
    bool hasPicture() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string slug_;
    qreal cornerRadius_;
};

}  // namespace brevanto::app
