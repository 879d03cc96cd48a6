#include "app/home/HomeArt.h"

#include "app/design/AppJobs.h"
#include "app/home/StageFillCache.h"
#include "app/platform/ResourceDir.h"

#include <QCache>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

#include "app/design/QVFont.h"
#include "app/design/ReduceMotion.h"
#include "app/design/Shapes.h"
#include "app/design/Theme.h"
#include "app/scenes/CompassView.h"
#include "app/scenes/Easing.h"
#include "app/scenes/RatingBadgeView.h"
#include "core/design/BrandTokens.h"
#include "core/domain/Rating.h"

namespace brevanto::app {
namespace {
using palomir::trainer::design::BrandTokens;
using palomir::trainer::domain::Subject;

struct Hooks {
    std::mutex mutex;
    HomeArt::DailyTopic topic;
    HomeArt::TeaserPainter teaser;
    int teaserHeight = 48;
    HomeArt::TeaserName teaserName;
    HomeArt::SubjectPicture picture;
    HomeArt::SubjectPictureFile pictureFile;
    HomeArt::ForgetPictures forget;
};
Hooks& hooks() {
    static Hooks& h = *new Hooks;  // never destroyed: workers read it at exit
    return h;
}

}  // namespace

void HomeSymbols::paint(QPainter& p, std::string_view name, const QRectF& box, const QColor& color) {
    const qreal s = std::min(box.width(), box.height());
    const QRectF r(box.center() - QPointF(s / 2, s / 2), QSizeF(s, s));
    auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (name == "chevron.right") {
        p.setPen(QPen(color, std::max<qreal>(1.4, s * 0.16), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({at(0.35, 0.15), at(0.68, 0.5), at(0.35, 0.85)}));
    } else if (name == "map.fill") {
        QPolygonF folds({at(0.05, 0.2), at(0.35, 0.1), at(0.65, 0.2), at(0.95, 0.1), at(0.95, 0.8), at(0.65, 0.9),
                         at(0.35, 0.8), at(0.05, 0.9)});
        p.drawPolygon(folds);
        p.setPen(QPen(QColor(0, 0, 0, 70), s * 0.05));
        p.drawLine(at(0.35, 0.1), at(0.35, 0.8));
        p.drawLine(at(0.65, 0.2), at(0.65, 0.9));
    } else if (name == "cart.fill") {
        p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(at(0.04, 0.16), at(0.18, 0.16));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({at(0.16, 0.22), at(0.94, 0.22), at(0.84, 0.62), at(0.28, 0.62)}));
        p.drawEllipse(at(0.34, 0.82), s * 0.08, s * 0.08);
        p.drawEllipse(at(0.78, 0.82), s * 0.08, s * 0.08);
    } else if (name == "gearshape.fill") {
        QPainterPath gear;
        const QPointF c = r.center();
        const int teeth = 8;
        for (int i = 0; i < teeth * 2; ++i) {
            qreal a = M_PI * i / teeth;
            qreal rad = (i % 2 == 0) ? s * 0.48 : s * 0.36;
            QPointF pt = c + QPointF(std::cos(a) * rad, std::sin(a) * rad);
            if (i == 0) gear.moveTo(pt);
            else gear.lineTo(pt);
        }
        gear.closeSubpath();
        gear.addEllipse(c, s * 0.15, s * 0.15);
        gear.setFillRule(Qt::OddEvenFill);
        p.drawPath(gear);
    } else if (name == "person.fill") {
        p.drawEllipse(at(0.5, 0.28), s * 0.2, s * 0.2);
        QPainterPath body;
        body.moveTo(at(0.1, 0.95));
        body.cubicTo(at(0.12, 0.55), at(0.88, 0.55), at(0.9, 0.95));
        body.closeSubpath();
        p.drawPath(body);
    } else if (name == "antenna.radiowaves.left.and.right") {
        p.drawEllipse(at(0.5, 0.42), s * 0.08, s * 0.08);
        p.drawPolygon(QPolygonF({at(0.46, 0.48), at(0.54, 0.48), at(0.62, 0.95), at(0.38, 0.95)}));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, s * 0.07, Qt::SolidLine, Qt::RoundCap));
        for (qreal k : {0.2, 0.36}) {
            QRectF arc(at(0.5 - k, 0.42 - k), QSizeF(2 * k * s, 2 * k * s));
            p.drawArc(arc, 135 * 16, 90 * 16);
            p.drawArc(arc, -45 * 16, 90 * 16);
        }
    } else if (name == "bubble.left.and.bubble.right.fill") {
        p.drawRoundedRect(QRectF(at(0.02, 0.1), QSizeF(s * 0.6, s * 0.42)), s * 0.14, s * 0.14);
        p.drawPolygon(QPolygonF({at(0.12, 0.48), at(0.28, 0.5), at(0.08, 0.66)}));
        QColor back = color;
        back.setAlphaF(color.alphaF() * 0.75);
        p.setBrush(back);
        p.drawRoundedRect(QRectF(at(0.38, 0.42), QSizeF(s * 0.6, s * 0.4)), s * 0.14, s * 0.14);
        p.drawPolygon(QPolygonF({at(0.88, 0.78), at(0.72, 0.8), at(0.92, 0.96)}));
    }
    p.restore();
}

void HomeArt::setDailyTopic(DailyTopic source) {
    std::lock_guard lock(hooks().mutex);
    hooks().topic = std::move(source);
}

void HomeArt::setTeaserPainter(TeaserPainter painter, int height) {
    std::lock_guard lock(hooks().mutex);
    hooks().teaser = std::move(painter);
    hooks().teaserHeight = hooks().teaser ? height : 48;
}
void HomeArt::setSubjectPicture(SubjectPicture source, SubjectPictureFile file, ForgetPictures forget) {
    std::lock_guard lock(hooks().mutex);
    hooks().picture = std::move(source);
    hooks().pictureFile = std::move(file);
    hooks().forget = std::move(forget);
}

bool HomeArt::paintTeaser(QPainter& p, const QRectF& r, const PalomirThemeColors& t, const HomeTopicEntry& e,
                          const std::string& lang, std::function<void()> whenReady) {
    TeaserPainter painter;
    {
        std::lock_guard lock(hooks().mutex);
        painter = hooks().teaser;
    }
    if (!painter) return false;
    painter(p, r, t, e, lang, std::move(whenReady));
    return true;
}

void HomeArt::setTeaserName(TeaserName name) {
    std::lock_guard lock(hooks().mutex);
    hooks().teaserName = std::move(name);
}

QString HomeArt::teaserName(const HomeTopicEntry& e, const std::string& lang) {
    TeaserName name;
    {
        std::lock_guard lock(hooks().mutex);
        name = hooks().teaserName;
    }
    return name ? name(e, lang) : QString::fromStdString(e.title);
}

int HomeArt::teaserHeight() {
    std::lock_guard lock(hooks().mutex);
    return hooks().teaserHeight;
}

void HomeArt::paintRatingBadge(QPainter& p, const QRectF& box, const std::string& ratingId,
                               std::optional<QColor> tint) {
    const qreal side = std::min(box.width(), box.height());
    if (side <= 0) return;
    const qreal dpr = paintDevicePixelRatio(p);
    // Drawn once per rank, size, tint and density; the status bar and the
    // logbook tile repaint with every press and hover.
    static QCache<QString, QPixmap> cache(32);
    const QString key = QString::fromStdString(ratingId) + QLatin1Char('|') + QString::number(side) +
                        QLatin1Char('|') + (tint ? tint->name(QColor::HexArgb) : QString()) + QLatin1Char('|') +
                        QString::number(dpr);
    QPixmap* pm = cache.object(key);
    if (!pm) {
        pm = new QPixmap(QPixmap::fromImage(RatingBadgeView::canvas(ratingId, side, tint).toImage(dpr)));
        cache.insert(key, pm);
    }
    const QPointF topLeft = box.center() - QPointF(side / 2, side / 2);
    p.drawPixmap(topLeft, *pm);
}

HomeStageView* HomeArt::makeStage(QWidget* parent) { return new PaletteStage(parent); }


HomeCompassView* HomeArt::makeCompass(QWidget* parent) { return new HomeCompass(parent); }

std::optional<HomeTopicEntry> HomeArt::dailyTopic(const QDateTime& now) {
    DailyTopic f;
    {
        std::lock_guard lock(hooks().mutex);
        f = hooks().topic;
    }
    return f ? f(now) : std::nullopt;
}

// ---- subject stage ----

namespace {
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor inkOf(Subject s) { return Color(BrandTokens::paletteFor(s).ink); }

// Pictures a worker is to decode: whoever needs one the worker has begun
// waits for it rather than decoding it a second time. One it has not begun
// is not waited for: the worker may be queued behind the very job waiting.
struct InFlight {
    struct Decode {
        std::shared_future<void> done;
        bool begun = false;
    };
    std::mutex mutex;
    std::map<Subject, Decode> running;
};
InFlight& inFlight() {
    static InFlight& f = *new InFlight;  // never destroyed: workers may use it at exit
    return f;
}

QImage decodedPicture(Subject s);

// The subject's picture file among the resources, or an empty path.
QString storageName(Subject s) { return QString::fromUtf8(palomir::trainer::domain::storageId(s).data()); }

QString picturePath(Subject s) {
    const QString id = storageName(s);
    const QString dir = QString::fromStdString(resourceRoot());
    for (const QString& path : {dir + "/SubjectArt/" + id + ".webp", dir + "/" + id + ".webp"})
        if (QFileInfo::exists(path)) return path;
    return {};
}

QImage cachedPicture(Subject s) {
    std::shared_future<void> wait;
    {
        std::lock_guard lock(inFlight().mutex);
        if (auto it = inFlight().running.find(s); it != inFlight().running.end() && it->second.begun)
            wait = it->second.done;
    }
    if (wait.valid()) wait.wait();
    return decodedPicture(s);
}

// The picture scaled to cover `px` (aspect kept); the stage shows the part
// `fillCrop` gives, so nothing is copied. Safe on any thread. Fills kept from
// an earlier start were made by this and pixmapReady: a change to either
// must change the kept files' magic (StageFillCache.cpp), or old pixels show.
QImage filled(const QImage& img, QSize px) { return img.scaled(px, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation); }

// The fill in the format a pixmap keeps as it is: an opaque picture as
// RGB32, else premultiplied. Turning it into a pixmap then neither scans
// nor converts three and a half million pixels on the GUI thread.
QImage pixmapReady(QImage img) {
    if (!img.hasAlphaChannel()) return img;
    if (img.format() != QImage::Format_ARGB32_Premultiplied) img.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) != 255) return img;
    }
    img.reinterpretAsFormat(QImage::Format_RGB32);  // same bytes, alpha all 255
    return img;
}

QPixmap toPixmap(QImage fill, qreal dpr) {
    QPixmap pm = QPixmap::fromImage(std::move(fill), Qt::NoOpaqueDetection);
    pm.setDevicePixelRatio(dpr);
    return pm;
}
QRect fillCrop(const QSize& fill, const QSize& px) {
    return QRect((fill.width() - px.width()) / 2, (fill.height() - px.height()) / 2, px.width(), px.height());
}

// Decoded subject pictures from the resources, kept until the stage lets
// them go. A miss is not remembered, so a picture added later is found on
// the next change.
struct Found {
    std::mutex mutex;
    std::map<Subject, QImage> pictures;
};
Found& found() {
    static Found& f = *new Found;  // never destroyed: a worker may still decode while the process exits
    return f;
}

QImage decodedPicture(Subject s) {
    HomeArt::SubjectPicture source;
    {
        std::lock_guard lock(hooks().mutex);
        source = hooks().picture;
    }
    if (source) return source(s);
    // The lock is not held while decoding: a paint asking for a picture
    // found long ago must not wait for a worker decoding another one.
    {
        std::lock_guard lock(found().mutex);
        if (auto it = found().pictures.find(s); it != found().pictures.end()) return it->second;
    }
    const QString path = picturePath(s);
    if (path.isEmpty()) return {};
    QImage img(path);
    if (img.isNull()) return {};
    std::lock_guard lock(found().mutex);
    return found().pictures.emplace(s, img).first->second;
}

// The picture scaled to cover `px`, ready for a pixmap; null without one.
QImage scaledFill(Subject s, QSize px) {
    const QImage img = cachedPicture(s);
    return img.isNull() ? QImage() : pixmapReady(filled(img, px));
}

// The file the stage's picture of `s` comes from, when a fill scaled from
// it may be kept: a source that names none (a test's) is never kept.
QString keptSource(Subject s) {
    bool hooked = false;
    HomeArt::SubjectPictureFile file;
    {
        std::lock_guard lock(hooks().mutex);
        hooked = bool(hooks().picture);
        file = hooks().pictureFile;
    }
    // Looked up without the lock: a paint must not wait for a worker's file lookup.
    if (!hooked) return picturePath(s);
    return file ? file(s) : QString();
}

// The start-up screen's fill: the one kept from the last start when it is
// still good, else scaled here.
QImage startupFill(Subject s, QSize px, bool& fromFile) {
    const QString source = keptSource(s);
    fromFile = false;
    if (!source.isEmpty()) {
        if (QImage kept = stage_fill_cache::load(stage_fill_cache::folder(), storageName(s), source, px); !kept.isNull()) {
            fromFile = true;
            return kept;
        }
    }
    return scaledFill(s, px);
}

void keepStartupFill(Subject s, QSize px, const QImage& fill) {
    const QString source = keptSource(s);
    if (!source.isEmpty()) stage_fill_cache::store(stage_fill_cache::folder(), storageName(s), source, px, fill);
}
}  // namespace

void HomeArt::forgetDecodedPictures() {
    HomeArt::ForgetPictures forget;
    {
        std::lock_guard lock(hooks().mutex);
        forget = hooks().forget;
    }
    if (forget) forget();
    std::lock_guard lock(found().mutex);
    found().pictures.clear();
}

void HomeArt::prefetchSubjectPictures(std::vector<Subject> subjects) {
    auto promises = std::make_shared<std::vector<std::pair<Subject, std::promise<void>>>>();
    {
        std::lock_guard lock(inFlight().mutex);
        for (Subject s : subjects) {
            if (inFlight().running.count(s)) continue;
            // The start-up screen's fill kept from the last start needs no
            // decode; at another size the scaling decodes it then.
            if (!stage_fill_cache::keptSize(stage_fill_cache::folder(), storageName(s), keptSource(s)).isEmpty()) continue;
            promises->emplace_back(s, std::promise<void>());
            inFlight().running.emplace(s, InFlight::Decode{promises->back().second.get_future().share()});
        }
    }
    if (promises->empty()) return;
    AppJobs::start([promises] {
        for (auto& [s, done] : *promises) {
            {
                std::lock_guard lock(inFlight().mutex);
                inFlight().running[s].begun = true;
            }
            decodedPicture(s);
            {
                std::lock_guard lock(inFlight().mutex);
                inFlight().running.erase(s);
            }
            done.set_value();
        }
    });
}

PaletteStage::PaletteStage(QWidget* parent) : HomeStageView(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    frames_.setInterval(16);
    frames_.setTimerType(Qt::PreciseTimer);
    forget_.setSingleShot(true);
    forget_.setInterval(1000);
    connect(&forget_, &QTimer::timeout, this, [this] {
        if (pending_.empty()) HomeArt::forgetDecodedPictures();
    });
    connect(&frames_, &QTimer::timeout, this, [this] {
        if (progress() >= 1) {
            frames_.stop();
            previous_.reset();
        }
        updateUncovered();
    });
}

QImage PaletteStage::subjectPicture(Subject s) { return cachedPicture(s); }

double PaletteStage::progress() const {
    if (!previous_) return 1;
    if (waiting_) return 0;
    return std::clamp((clock_() - fadeStart_) / kFadeSeconds, 0.0, 1.0);
}

// Whether `s` has a picture that is not yet scaled to the stage: found or
// still being decoded.
bool PaletteStage::needsScaling(Subject s) const {
    if (pixelSize().isEmpty() || hasScaled(s)) return false;
    {
        std::lock_guard lock(inFlight().mutex);
        if (inFlight().running.count(s)) return true;
    }
    return !decodedPicture(s).isNull();
}

void PaletteStage::setSubject(Subject subject) {
    if (subject_ == subject) return;
    const bool animate = subject_ && isVisible() && !ReduceMotion::enabled();
    // What the stage shows now: the picture held while one is on its way,
    // else the subject being faded in (a change mid-fade starts from it).
    const std::optional<Subject> shown = waiting_ ? previous_ : subject_;
    subject_ = subject;
    waiting_ = false;
    previous_ = animate && shown != subject ? shown : std::nullopt;
    frames_.stop();
    if (shown && shown != subject && needsScaling(subject)) {
        // Scaling takes longer than a frame: the stage keeps what it shows
        // until a worker has the picture, then changes.
        previous_ = shown;
        waiting_ = true;
        fadeAfterWait_ = animate;
        request(subject);
    } else if (previous_) {
        fadeStart_ = clock_();
        frames_.start();
    }
    updateUncovered();
}

void PaletteStage::hideEvent(QHideEvent* e) {
    frames_.stop();
    previous_.reset();
    waiting_ = false;
    HomeStageView::hideEvent(e);
}

void PaletteStage::setScrollY(qreal scrollY) {
    if (scrollY_ == scrollY) return;
    scrollY_ = scrollY;
    // Only a picture moves with the scrolling; the ink stays put.
    const bool picture = std::any_of(scaled_.begin(), scaled_.end(),
                                     [&](const Scaled& c) { return c.subject == subject_ || c.subject == previous_; });
    if (picture && !ReduceMotion::enabled()) updateUncovered();
}

qreal PaletteStage::pictureOffset() const { return ReduceMotion::enabled() ? 0.0 : 0.12 * scrollY_; }

QColor PaletteStage::inkNow() const {
    if (!subject_) return Qt::black;
    const double t = easeInOut(progress());
    return previous_ ? mix(inkOf(*previous_), inkOf(*subject_), t) : inkOf(*subject_);
}

// At the density the stage was last painted at: a platform may report a
// density its backing store does not paint at.
QSize PaletteStage::pixelSize() const {
    return (QSizeF(size()) * (paintDpr_ > 0 ? paintDpr_ : devicePixelRatioF())).toSize();
}

bool PaletteStage::hasScaled(Subject s) const {
    const QSize px = pixelSize();
    return std::any_of(scaled_.begin(), scaled_.end(), [&](const Scaled& c) { return c.subject == s && c.px == px; });
}

// Keeps at most kKept pictures, never dropping the shown one or the one
// fading out.
void PaletteStage::keep(Subject s, QSize px, QPixmap pixmap) {
    // A fill dropped here is freed by a worker.
    auto stale = [&](const Scaled& c) { return c.subject == s || c.px != px; };
    for (Scaled& c : scaled_)
        if (stale(c)) AppJobs::letGo(std::exchange(c.pixmap, QPixmap()));
    scaled_.erase(std::remove_if(scaled_.begin(), scaled_.end(), stale), scaled_.end());
    while (scaled_.size() >= kKept) {
        auto drop = std::find_if(scaled_.begin(), scaled_.end(),
                                 [&](const Scaled& c) { return c.subject != subject_ && c.subject != previous_; });
        if (drop == scaled_.end()) break;
        AppJobs::letGo(std::exchange(drop->pixmap, QPixmap()));
        scaled_.erase(drop);
    }
    scaled_.push_back(Scaled{s, px, std::move(pixmap)});
}

// One worker's scaling. A paint with nothing to show yet takes the job over
// when the worker has not begun it, or waits for the rest of it.
struct PaletteStage::FillJob {
    std::mutex mutex;
    std::condition_variable ready;
    bool started = false;
    bool taken = false;
    bool done = false;
    QImage fill;
};

bool PaletteStage::pendingFill(Subject s, QSize px) const {
    return std::any_of(pending_.begin(), pending_.end(), [&](const Pending& j) { return j.subject == s && j.px == px; });
}

// Scaling a picture to a stage of two device pixels per point takes longer
// than a frame, so a worker does it, and turns it into the format the
// pixmap keeps; the GUI thread only takes the result.
void PaletteStage::request(Subject s, bool kept) {
    const QSize px = pixelSize();
    if (px.isEmpty() || hasScaled(s) || pendingFill(s, px)) return;
    const qreal dpr = paintDpr_ > 0 ? paintDpr_ : devicePixelRatioF();
    auto job = std::make_shared<FillJob>();
    pending_.push_back(Pending{s, px, job});
    QPointer<PaletteStage> self(this);
    const bool startup = !shownOnce_ || kept;
    AppJobs::start([self, s, px, dpr, job, startup] {
        {
            std::lock_guard lock(job->mutex);
            if (job->taken) return;
            job->started = true;
        }
        QImage fill;
        if (startup) {
            // Kept before it is handed over: a copy still held here would
            // make the pixmap copy all of its pixels. Only a first start
            // (or one at a new size) writes. A mapped fill's pages stay on
            // disk until the stage shows them.
            bool fromFile = false;
            fill = startupFill(s, px, fromFile);
            if (!fromFile && !fill.isNull()) keepStartupFill(s, px, fill);
        } else {
            fill = scaledFill(s, px);
        }
        {
            std::lock_guard lock(job->mutex);
            job->fill = fill;
            job->done = true;
        }
        job->ready.notify_all();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, s, px, dpr, fill = std::move(fill)]() mutable {
                if (self) self->arrived(s, px, dpr, std::move(fill));
            },
            Qt::QueuedConnection);
    });
}

void PaletteStage::arrived(Subject s, QSize px, qreal dpr, QImage fill) {
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const Pending& j) {
                                      if (j.subject != s || j.px != px) return false;
                                      // The job's copy of the fill shares its pixels: the
                                      // pixmap would copy all of them to have its own.
                                      std::lock_guard lock(j.job->mutex);
                                      j.job->fill = QImage();
                                      return true;
                                  }),
                   pending_.end());
    const bool current = px == pixelSize();
    if (current && !fill.isNull() && !hasScaled(s)) keep(s, px, toPixmap(std::move(fill), dpr));
    if (pending_.empty()) forget_.start();
    if (waiting_ && s == subject_) {
        waiting_ = false;
        if (fadeAfterWait_ && isVisible() && !ReduceMotion::enabled()) {
            fadeStart_ = clock_();
            frames_.start();
        } else {
            previous_.reset();
        }
        updateUncovered();
    } else if (current && (s == subject_ || s == previous_)) {
        updateUncovered();
    }
}

// The neighbours are scaled while the strip rests; before the first frame
// the workers are busy with what it shows, so they wait for it.
void PaletteStage::prepare(const std::vector<Subject>& next) {
    if (!shownOnce_) {
        prepareLater_ = next;
        return;
    }
    for (Subject s : next) request(s, true);
}

// The picture scaled to fill the stage (aspect kept, overflow cut off), or
// a null pixmap: no picture, or a worker is still scaling it.
QPixmap PaletteStage::pictureFor(Subject s, QSize px, qreal dpr) {
    auto slot = std::find_if(scaled_.begin(), scaled_.end(), [&](const Scaled& c) { return c.subject == s && c.px == px; });
    if (slot != scaled_.end()) return slot->pixmap;
    auto job = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& j) { return j.subject == s && j.px == px; });
    if (job != pending_.end() && shownOnce_) return {};
    // Nothing shown to hold on to (the first paint, a new size): the fill is
    // needed now. A worker already scaling it (asked when the first layout
    // gave the stage its size) is waited for, else it is scaled here.
    QImage fill;
    bool scaled = false;
    if (job != pending_.end()) {
        const std::shared_ptr<FillJob> j = job->job;
        pending_.erase(job);
        std::unique_lock lock(j->mutex);
        if (j->started) {
            j->ready.wait(lock, [&] { return j->done; });
            fill = j->fill;
            scaled = true;
        } else {
            j->taken = true;
        }
    }
    if (!scaled) {
        if (!shownOnce_) {
            bool fromFile = false;
            // Not kept from here: a copy held while writing would make the
            // pixmap below copy every pixel. A worker's scaling keeps it.
            fill = startupFill(s, px, fromFile);
        } else {
            fill = scaledFill(s, px);
        }
    }
    if (fill.isNull()) return {};
    keep(s, px, toPixmap(std::move(fill), dpr));
    return scaled_.back().pixmap;
}

namespace {
// The device a paint may write into itself: a raster image of 32-bit
// pixels under a transform of whole device pixels (the density and the
// widget's offset in the window).
struct DeviceTarget {
    QImage* image = nullptr;
    QPoint origin;  // the widget's (0, 0) in device pixels
    int scale = 1;
    QRegion allowed;  // the engine's system clip, in device pixels (empty: all of it)
};

std::optional<DeviceTarget> deviceTarget(QPainter& p) {
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN || p.hasClipping()) return std::nullopt;
    QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image)
        return std::nullopt;
    auto* img = static_cast<QImage*>(engine->paintDevice());
    if (img->format() != QImage::Format_RGB32 && img->format() != QImage::Format_ARGB32_Premultiplied)
        return std::nullopt;
    const QTransform t = p.deviceTransform();
    const qreal s = t.m11();
    auto whole = [](qreal v) { return v == std::round(v); };
    if (t.type() > QTransform::TxScale || s != t.m22() || s < 1 || !whole(s) || !whole(t.dx()) || !whole(t.dy()))
        return std::nullopt;
    return DeviceTarget{img, QPoint(int(t.dx()), int(t.dy())), int(s), engine->systemClip()};
}

// Weights of a fade frame in 1/128 per channel: the pictures' and, with
// the rounding, the ink's share (per byte in memory order: B, G, R, A).
struct FadeWeights {
    quint8 top, bottom;
    quint16 ink[4];
};

// out = (top·a + bottom·b + ink) / 128 for each byte. Sums stay below 2^15:
// the three weights add up to 128.
void fadeLinePlain(const uchar* a, const uchar* b, uchar* out, int bytes, const FadeWeights& w) {
    for (int k = 0; k < bytes; ++k) out[k] = uchar((a[k] * w.top + b[k] * w.bottom + w.ink[k & 3]) >> 7);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BREVANTO_FADE_AVX2 1
// 8 pixels a step: both pictures' bytes interleaved, then one multiply-add
// per 16 of them.
__attribute__((target("avx2"))) void fadeLineAvx2(const uchar* a, const uchar* b, uchar* out, int pixels,
                                                  const FadeWeights& w) {
    const __m256i weights = _mm256_set1_epi16(short(w.top | (w.bottom << 8)));
    const __m256i ink = _mm256_setr_epi16(short(w.ink[0]), short(w.ink[1]), short(w.ink[2]), short(w.ink[3]),
                                          short(w.ink[0]), short(w.ink[1]), short(w.ink[2]), short(w.ink[3]),
                                          short(w.ink[0]), short(w.ink[1]), short(w.ink[2]), short(w.ink[3]),
                                          short(w.ink[0]), short(w.ink[1]), short(w.ink[2]), short(w.ink[3]));
    int i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 4 * i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 4 * i));
        const __m256i lo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(va, vb), weights), ink), 7);
        const __m256i hi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(va, vb), weights), ink), 7);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), _mm256_packus_epi16(lo, hi));
    }
    fadeLinePlain(a + 4 * i, b + 4 * i, out + 4 * i, 4 * (pixels - i), w);
}
#endif

void fadeLine(const uchar* a, const uchar* b, uchar* out, int pixels, const FadeWeights& w) {
#ifdef BREVANTO_FADE_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        // The vector multiply takes its weights as signed bytes, so 128 does
        // not fit; that weight leaves one picture alone, copied as it is.
        if (w.top == 128 || w.bottom == 128) {
            std::memcpy(out, w.top == 128 ? a : b, std::size_t(4) * std::size_t(pixels));
            return;
        }
        return fadeLineAvx2(a, b, out, pixels, w);
    }
#endif
    fadeLinePlain(a, b, out, 4 * pixels, w);
}

// A frame of the cross-fade in one pass: each channel of a device pixel is
// wTop·top + wBottom·bottom + wInk·ink, what the two translucent copies
// over the ink fill give, up to rounding. Reading the two pictures once and
// writing the device once is less than half the memory traffic of the fill
// and the two blends, and takes no helper threads.
struct FadeFrame {
    QImage top, bottom;          // opaque, 0xffRRGGBB
    QPoint topCrop, bottomCrop;  // the picture's first shown pixel
    QRect picture;               // where the pictures lie, in device pixels
    FadeWeights w;
    QRgb inkRgb;

    FadeFrame(QImage t, QImage b, QPoint tc, QPoint bc, QRect pic, qreal topOpacity, qreal bottomOpacity, QRgb ink)
        : top(std::move(t)), bottom(std::move(b)), topCrop(tc), bottomCrop(bc), picture(pic), inkRgb(ink | 0xff000000u) {
        const long wTop = std::lround(topOpacity * 128);
        const long wBottom = std::min<long>(std::lround((1 - topOpacity) * bottomOpacity * 128), 128 - wTop);
        const long wInk = 128 - wTop - wBottom;
        w.top = quint8(wTop);
        w.bottom = quint8(wBottom);
        const int channel[4] = {qBlue(ink), qGreen(ink), qRed(ink), 255};
        for (int i = 0; i < 4; ++i) w.ink[i] = quint16(channel[i] * wInk + 64);
    }

    // Writes the device rectangle `d`: the blend where the pictures lie,
    // the ink alone where the scrolling has moved them away. Into the buffer
    // the painter's engine draws into: a detaching scanLine() could write
    // into a copy of it.
    void write(const QImage& dst, const QRect& d) const {
        const QRect in = d & picture;
        for (int y = d.top(); y <= d.bottom(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(const_cast<uchar*>(dst.constScanLine(y)));
            if (y < in.top() || y > in.bottom()) {
                std::fill(out + d.left(), out + d.left() + d.width(), inkRgb);
                continue;
            }
            const int py = y - picture.top();
            const int px = in.left() - picture.left();
            fadeLine(top.constScanLine(py + topCrop.y()) + 4 * (px + topCrop.x()),
                     bottom.constScanLine(py + bottomCrop.y()) + 4 * (px + bottomCrop.x()),
                     reinterpret_cast<uchar*>(out + in.left()), in.width(), w);
        }
    }
};

// At rest, one opaque picture mapped from its kept file: its rows are read
// from the file straight into the window's image, the ink written where the
// scrolling has moved the picture away. Drawn from the mapping, the file's
// pages came in up to 2 MiB at a time and stayed beside the window's image,
// a second copy of the picture. An opaque picture's copy is the painter's.
struct FileFrame {
    QImage fill;   // mapped; its pages are not read
    QPoint crop;   // the picture's first shown pixel
    QRect picture; // where it lies, in device pixels
    QRgb inkRgb;

    // False when the file could not be read; the ink is written then.
    bool write(const QImage& dst, const QRect& d) const {
        const QRect in = d & picture;
        for (int y = d.top(); y <= d.bottom(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(const_cast<uchar*>(dst.constScanLine(y)));
            if (in.isEmpty() || y < in.top() || y > in.bottom()) {
                std::fill(out + d.left(), out + d.right() + 1, inkRgb);
                continue;
            }
            std::fill(out + d.left(), out + in.left(), inkRgb);
            std::fill(out + in.right() + 1, out + d.right() + 1, inkRgb);
        }
        if (in.isEmpty()) return true;
        // As FadeFrame writes: a detaching scanLine() could write into a copy.
        uchar* first = const_cast<uchar*>(dst.constScanLine(in.top())) + 4 * in.left();
        return stage_fill_cache::readRows(fill, in.translated(crop - picture.topLeft()), first, dst.bytesPerLine());
    }
};
}  // namespace

// The first layout gives the stage its size before the first paint: a
// worker scales the picture meanwhile.
void PaletteStage::resizeEvent(QResizeEvent* e) {
    HomeStageView::resizeEvent(e);
    if (shownOnce_ || !subject_) return;
    // A scaling for a size the layout has left, not yet begun, is dropped.
    const QSize px = pixelSize();
    if (!waiting_) {
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                      [&](const Pending& j) {
                                          if (j.px == px) return false;
                                          std::lock_guard lock(j.job->mutex);
                                          if (j.job->started) return false;
                                          j.job->taken = true;
                                          return true;
                                      }),
                       pending_.end());
    }
    request(*subject_);
}

void PaletteStage::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QColor ink = inkNow();
    const qreal dpr = paintDevicePixelRatio(p);
    paintDpr_ = dpr;
    const QSize px = pixelSize();
    struct Layer {
        QPixmap pixmap;
        qreal opacity;
        QImage image = {};  // the pixmap's own pixels, shared
        bool mapped = false;
    };
    std::vector<Layer> layers;
    if (subject_) {
        const double t = easeInOut(progress());
        if (previous_ && t < 1) layers.push_back({pictureFor(*previous_, px, dpr), 1 - t});
        if (!previous_ || (!waiting_ && t > 0)) layers.push_back({pictureFor(*subject_, px, dpr), previous_ ? t : 1.0});
        layers.erase(std::remove_if(layers.begin(), layers.end(), [](const Layer& l) { return l.pixmap.isNull(); }),
                     layers.end());
    }
    int mappedRows = std::numeric_limits<int>::max() / 2;
    for (Layer& l : layers) {
        l.image = l.pixmap.toImage();
        l.mapped = stage_fill_cache::isMapped(l.image);
        // About 256 KiB of the picture a band.
        if (l.mapped) mappedRows = std::max(1, int(256 * 1024 / (4.0 * std::max(1, px.width()) * dpr)));
    }
    const QPointF at(0, pictureOffset());
    const QRectF picture(at, QSizeF(px) / dpr);
    const bool opaqueBase = !layers.empty() && layers[0].opacity >= 1 && !layers[0].pixmap.hasAlphaChannel();
    // Mid-fade, two opaque pictures over an opaque ink: one pass written
    // straight into the window's image where it can be.
    std::optional<FadeFrame> fade;
    std::optional<DeviceTarget> target;
    // (The painter's own blends differ from it by a unit or two of 255.)
    if (layers.size() == 2 && ink.alpha() == 255 && !layers[0].pixmap.hasAlphaChannel() &&
        !layers[1].pixmap.hasAlphaChannel() && (target = deviceTarget(p)) && target->scale == int(dpr) &&
        at.y() * dpr == std::round(at.y() * dpr)) {
        const QPoint origin = target->origin + QPoint(0, int(at.y() * dpr));
        fade.emplace(layers[1].pixmap.toImage(), layers[0].pixmap.toImage(),
                     fillCrop(layers[1].pixmap.size(), px).topLeft(), fillCrop(layers[0].pixmap.size(), px).topLeft(),
                     QRect(origin, px), layers[1].opacity, layers[0].opacity, ink.rgb());
        if (fade->top.format() != QImage::Format_RGB32 || fade->bottom.format() != QImage::Format_RGB32) fade.reset();
    }
    std::optional<FileFrame> fromFile;
    if (layers.size() == 1 && layers[0].mapped && layers[0].opacity >= 1 &&
        layers[0].image.format() == QImage::Format_RGB32 && ink.alpha() == 255 && (target = deviceTarget(p)) &&
        target->scale == int(dpr) && at.y() * dpr == std::round(at.y() * dpr)) {
        const QPoint origin = target->origin + QPoint(0, int(at.y() * dpr));
        fromFile.emplace(FileFrame{layers[0].image, fillCrop(layers[0].pixmap.size(), px).topLeft(), QRect(origin, px),
                                   ink.rgb() | 0xff000000u});
    }
    // One rectangle at a time: under a clip of one rectangle the painter
    // fills and copies on this thread, under a clip of many it splits the
    // work over the shared pool and waits for it, and on a loaded machine
    // that wait makes the frame late.
    for (const QRect& r : e->region()) {
        if (fade) {
            const QRect d = QRect(target->origin + r.topLeft() * target->scale, r.size() * target->scale) &
                            target->image->rect();
            if (target->allowed.isEmpty()) fade->write(*target->image, d);
            else
                for (const QRect& part : target->allowed & d) fade->write(*target->image, part);
            continue;
        }
        if (fromFile) {
            const QRect d = QRect(target->origin + r.topLeft() * target->scale, r.size() * target->scale) &
                            target->image->rect();
            bool read = true;
            if (target->allowed.isEmpty()) read = fromFile->write(*target->image, d);
            else
                for (const QRect& part : target->allowed & d) read = fromFile->write(*target->image, part) && read;
            if (read) continue;
        }
        const bool inkUnder = !opaqueBase || !picture.contains(QRectF(r));
        // A picture mapped from its kept file is drawn a band at a time, and
        // each band's pages are let go once drawn: the window's own image is
        // then the only whole copy of it in memory, not a second one beside it.
        paintInBands(p, r, mappedRows, [&] {
            if (inkUnder) p.fillRect(r, ink);
            for (const Layer& l : layers) {
                p.setOpacity(l.opacity);
                p.drawPixmap(at, l.pixmap, fillCrop(l.pixmap.size(), px));
                if (l.mapped) stage_fill_cache::release(l.image);
            }
            p.setOpacity(1);
        });
    }
    for (const Layer& l : layers)
        if (l.mapped) stage_fill_cache::release(l.image);
    if (!shownOnce_) {
        shownOnce_ = true;
        if (!prepareLater_.empty())
            QTimer::singleShot(0, this, [this, next = std::exchange(prepareLater_, {})] { prepare(next); });
    }
}

// ---- compass ----

HomeCompass::HomeCompass(QWidget* parent) : HomeCompassView(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(96, 96);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    rose_ = new CompassView(this);
    lay->addWidget(rose_);
    rose_->installEventFilter(this);
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &HomeCompass::settle);
}

// The frames have stopped: a worker draws the rose exactly as its own paint
// would, over a copy of what lay under it; the GUI thread only shows that.
// Drawn here, its translucent fills were split over Qt's pool and waited
// for, 4-7 ms in a frame of its own on a loaded machine.
void HomeCompass::settle() {
    if (under_.isNull()) {
        // The last frame repainted part of the rose only: one more paint of
        // all of it from the pictures, which keeps what lies under it, then
        // settle again. Where even that cannot be read, the rose draws itself.
        exactNext_ = std::exchange(askedWhole_, !askedWhole_);
        rose_->update();
        return;
    }
    askedWhole_ = false;
    // The worker reads the font through the app's font helper: it has made
    // every face it knows by now, so the worker only looks them up.
    QVFont::mono(11, QFont::DemiBold);
    QVFont::mono(11, QFont::Normal);
    QVFont::display(11);
    QImage under = under_;
    const qreal dpr = under.devicePixelRatio();
    const QSizeF size = rose_->size();
    const double heading = rose_->displayedHeading();
    const PalomirThemeColors theme = palomirTheme(rose_);
    QPointer<HomeCompass> self(this);
    const int frame = frames_;
    AppJobs::start([self, under, dpr, size, heading, theme, frame]() mutable {
        QImage exact = under.copy();
        exact.setDevicePixelRatio(dpr);
        {
            QPainter p(&exact);
            CompassView::paintCompass(p, size, heading, theme);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, exact = std::move(exact), frame]() mutable {
                if (!self || self->frames_ != frame) return;
                self->exact_ = std::move(exact);
                self->exactReady_ = true;
                self->rose_->update();
            },
            Qt::QueuedConnection);
    });
}

// The rose is repainted with every frame that changes what lies under it
// (the stage's fade, the needle's turn). It then comes from a picture: the
// dial drawn once, and the needle over it, drawn into the picture too while
// it rests. The translucent ring and needle are fills the painter splits
// over Qt's pool and waits for, and a frame waiting behind a busy pool is
// late. Laid over the stage, the picture's blend may differ from the
// painter's own by a unit or two, so once the frames stop the rose draws
// itself once more, and what stays on screen is as before.
bool HomeCompass::eventFilter(QObject* o, QEvent* e) {
    if (o != rose_ || e->type() != QEvent::Paint) return HomeCompassView::eventFilter(o, e);
    if (std::exchange(exactNext_, false)) return false;
    QPainter p(rose_);
    const qreal dpr = paintDevicePixelRatio(p);
    const QRectF devRect = p.deviceTransform().mapRect(QRectF(rose_->rect()));
    const QRect inDevice = devRect.toRect();
    const QImage* device = QRectF(inDevice) == devRect ? paintedImage(p, inDevice) : nullptr;
    if (std::exchange(exactReady_, false) && device && inDevice == underAt_) {
        QImage now = device->copy(inDevice);
        now.setDevicePixelRatio(dpr);
        if (now == under_) {
            // What lies under the rose is what the worker drew it over.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) {
                p.setClipRect(r);
                p.drawImage(QPointF(0, 0), exact_);
            }
            exact_ = QImage();
            return true;
        }
    }
    exact_ = QImage();
    ++frames_;
    settle_.start();
    // What lies under the rose, for the exact one once the frames stop.
    if (device) {
        under_ = device->copy(inDevice);
        under_.setDevicePixelRatio(dpr);
        underAt_ = inDevice;
    } else {
        under_ = QImage();
    }
    const double heading = rose_->displayedHeading();
    const bool turning = heading != rose_->headingFromIndex() * 60.0;
    const PalomirThemeColors& theme = palomirTheme(rose_);
    const QSize px = (QSizeF(rose_->size()) * dpr).toSize();
    auto fresh = [&](const QImage& img) { return img.size() == px && img.devicePixelRatio() == dpr && artTheme_ == theme; };
    if (!fresh(dial_)) {
        dial_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
        dial_.setDevicePixelRatio(dpr);
        dial_.fill(Qt::transparent);
        QPainter dp(&dial_);
        CompassView::paintDial(dp, rose_->size(), theme);
        dp.end();
        artTheme_ = theme;
        resting_ = QImage();
    }
    // The needle is drawn in bands (see paintInBands), in every frame of
    // the turn and in the one where it comes to rest. (The exact rose
    // follows at rest.)
    auto needleInBands = [&](QPainter& np, const QRect& area) {
        paintInBands(np, area, 6, [&] { CompassView::paintNeedle(np, rose_->size(), heading, theme); });
    };
    if (!turning && (!fresh(resting_) || restingHeading_ != heading)) {
        resting_ = dial_.copy();
        QPainter rp(&resting_);
        needleInBands(rp, rose_->rect());
        rp.end();
        restingHeading_ = heading;
    }
    // One rectangle at a time: under a clip of many the copy is split too.
    for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) {
        p.setClipRect(r);
        p.drawImage(QPointF(0, 0), turning ? dial_ : resting_);
        if (turning) needleInBands(p, r);
    }
    return true;
}

void HomeCompass::setHeadingFromIndex(int index) {
    if (rose_->headingFromIndex() == index) return;
    rose_->setHeadingFromIndex(index);
}

void HomeCompass::setBackgroundMotion(BackgroundMotion motion) { rose_->setBackgroundMotion(motion); }

}  // namespace brevanto::app
