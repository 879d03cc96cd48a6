#pragma once
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/design/Motion.h"
#include "app/design/Theme.h"
#include "app/scenes/SceneMotion.h"
#include "core/domain/Subject.h"

class QPainter;

namespace brevanto::app {

class CompassView;

// Symbol images of the home screen, drawn in code by their symbol names
// ("map.fill", "cart.fill", "gearshape.fill", "person.fill", "chevron.right",
// "antenna.radiowaves.left.and.right", "bubble.left.and.bubble.right.fill").
// An unknown name draws nothing.
struct HomeSymbols {
    static void paint(QPainter& p, std::string_view name, const QRectF& box, const QColor& color);
};

// The topic of the day as the home screen needs it.
struct HomeTopicEntry {
    std::string slug;
    std::string subjectId;
    std::string title;
    bool operator==(const HomeTopicEntry&) const = default;
};

// The stage picture behind the home screen.
class HomeStageView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setSubject(palomir::trainer::domain::Subject subject) = 0;
    virtual void setScrollY(qreal scrollY) = 0;
    // Subjects the stage may change to next (the pager's neighbours): their
    // pictures may be made ready ahead, off the GUI thread.
    virtual void prepare(const std::vector<palomir::trainer::domain::Subject>&) {}

    // The part of the stage that opaque content in front of it hides now, in
    // stage coordinates; asked on every animation frame.
    using CoverSource = std::function<QRegion()>;
    void setCoverSource(CoverSource source) { cover_ = std::move(source); }
    QRegion covered() const { return cover_ ? cover_() : QRegion(); }

protected:
    // Repaints only what can be seen of the stage: a stage change under
    // opaque content would repaint everything in front of it for nothing.
    void updateUncovered() { update(QRegion(rect()).subtracted(covered())); }

private:
    CoverSource cover_;
};

// The compass under the pager, turned 60° per page.
class HomeCompassView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setHeadingFromIndex(int index) = 0;
    // The student's motion level: a turn eases only when it is not off.
    virtual void setBackgroundMotion(BackgroundMotion) {}
};

// The decorative art of the home screen (the scenes' compass rose and rank
// insignia, the subject stage) and where the topic of the day comes from.
// The topic screens install the topic of the day, its teaser row and the
// stage pictures; until then there is no teaser and the stage takes its
// pictures from the resources directly.
struct HomeArt {
    using DailyTopic = std::function<std::optional<HomeTopicEntry>(const QDateTime&)>;
    // `whenReady` repaints the row: a painter that has a picture cut on a
    // worker shows its placeholder meanwhile and calls it on the GUI thread
    // once the picture is there.
    using TeaserPainter =
        std::function<void(QPainter&, const QRectF&, const PalomirThemeColors&, const HomeTopicEntry&,
                           const std::string& lang, std::function<void()> whenReady)>;
    using TeaserName = std::function<QString(const HomeTopicEntry&, const std::string& lang)>;
    using SubjectPicture = std::function<QImage(palomir::trainer::domain::Subject)>;
    using SubjectPictureFile = std::function<QString(palomir::trainer::domain::Subject)>;
    using ForgetPictures = std::function<void()>;

    static void setDailyTopic(DailyTopic source);
    // The teaser row's drawing and height; without one, a one-line stand-in.
    static void setTeaserPainter(TeaserPainter painter, int height);
    // What a screen reader says of the teaser row; without one, the title.
    static void setTeaserName(TeaserName name);
    // Where the stage takes a subject's picture from; without one, the resources directly.
    // `file` names the file a picture is read from: only then may the start-up
    // screen's scaled picture be kept for the next start. `forget` drops
    // what the source keeps decoded (see forgetDecodedPictures).
    static void setSubjectPicture(SubjectPicture source, SubjectPictureFile file = {}, ForgetPictures forget = {});
    // A decoded subject picture (6 MiB) is only needed to scale it to a new
    // stage size: once the stage has what it shows and its neighbours, it
    // lets them go.
    static void forgetDecodedPictures();

    // The rank's insignia (the scenes' RatingBadgeView art) in the square
    // centred in `box`, from a pixmap kept per rank, size, tint and density.
    static void paintRatingBadge(QPainter& p, const QRectF& box, const std::string& ratingId,
                                 std::optional<QColor> tint);
    static HomeStageView* makeStage(QWidget* parent);
    // Decodes the subject pictures on a worker, in this order, so that the
    // first frame and the first page changes find them ready; one whose
    // scaled fill the last start kept is left for when it is needed.
    static void prefetchSubjectPictures(std::vector<palomir::trainer::domain::Subject> subjects);
    static HomeCompassView* makeCompass(QWidget* parent);
    static std::optional<HomeTopicEntry> dailyTopic(const QDateTime& now);
    static bool paintTeaser(QPainter& p, const QRectF& r, const PalomirThemeColors& t, const HomeTopicEntry& e,
                            const std::string& lang, std::function<void()> whenReady);
    static int teaserHeight();  // 48 for the stand-in
    static QString teaserName(const HomeTopicEntry& e, const std::string& lang);
};

// The subject stage: the subject's ink over the whole stage and, when the
// resources have one, the subject's picture scaled to fill, moved down by
// 0.12 × scrollY. A change of subject blends the ink and cross-fades the
// pictures over 0.45 s (ease-in-out); at once under reduce motion. A picture
// not yet scaled to the stage is scaled on a worker, and the stage keeps
// what it shows until it is there.
class PaletteStage : public HomeStageView {
    Q_OBJECT
public:
    static constexpr double kFadeSeconds = 0.45;

    explicit PaletteStage(QWidget* parent = nullptr);
    void setSubject(palomir::trainer::domain::Subject subject) override;
    void setScrollY(qreal scrollY) override;
    void prepare(const std::vector<palomir::trainer::domain::Subject>& next) override;
    std::optional<palomir::trainer::domain::Subject> subject() const { return subject_; }
    // Whether the picture of `s` is ready at the stage's size and density.
    bool hasScaled(palomir::trainer::domain::Subject s) const;
    qreal pictureOffset() const;  // 0.12 × scrollY, 0 under reduce motion
    bool fading() const { return frames_.isActive(); }
    // Ink drawn now (blended while fading).
    QColor inkNow() const;
    void setMotionClock(MotionClock clock) { clock_ = std::move(clock); }

    // The subject's picture from the resources ("SubjectArt/<storageId>.webp",
    // else "<storageId>.webp" at the top level), or a null image.
    static QImage subjectPicture(palomir::trainer::domain::Subject s);

protected:
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct FillJob;
    double progress() const;
    QSize pixelSize() const;
    bool needsScaling(palomir::trainer::domain::Subject s) const;
    QPixmap pictureFor(palomir::trainer::domain::Subject s, QSize px, qreal dpr);
    void keep(palomir::trainer::domain::Subject s, QSize px, QPixmap pixmap);
    bool pendingFill(palomir::trainer::domain::Subject s, QSize px) const;
    // `kept`: the fill is taken from and kept in the cache folder, as the
    // start-up screen's is (the pages next to it, which the next start
    // then maps instead of decoding and scaling them).
    void request(palomir::trainer::domain::Subject s, bool kept = false);
    void arrived(palomir::trainer::domain::Subject s, QSize px, qreal dpr, QImage fill);
    std::optional<palomir::trainer::domain::Subject> subject_, previous_;
    // The subject's picture is on its way from a worker: previous_ shows
    // meanwhile, and the change (faded when fadeAfterWait_) follows.
    bool waiting_ = false;
    bool fadeAfterWait_ = false;
    qreal scrollY_ = 0;
    qreal paintDpr_ = 0;
    bool shownOnce_ = false;  // painted at least once
    // Neighbours asked for before the first paint: scaled once it is out.
    std::vector<palomir::trainer::domain::Subject> prepareLater_;
    double fadeStart_ = 0;
    MotionClock clock_ = defaultMotionClock();
    QTimer frames_;
    QTimer forget_;  // the decoded pictures go once the scalings have rested
    // Pictures scaled to the stage: the shown one, the one fading out and
    // the neighbours made ready ahead.
    struct Scaled {
        palomir::trainer::domain::Subject subject;
        QSize px;
        QPixmap pixmap;
    };
    static constexpr std::size_t kKept = 4;
    std::vector<Scaled> scaled_;
    // Scalings a worker is doing.
    struct Pending {
        palomir::trainer::domain::Subject subject;
        QSize px;
        std::shared_ptr<FillJob> job;
    };
    std::vector<Pending> pending_;
};

// The scenes' compass rose (CompassView) under the pager.
class HomeCompass : public HomeCompassView {
    Q_OBJECT
public:
    explicit HomeCompass(QWidget* parent = nullptr);
    void setHeadingFromIndex(int index) override;
    void setBackgroundMotion(BackgroundMotion motion) override;
    CompassView* rose() const { return rose_; }
    QSize sizeHint() const override { return QSize(96, 96); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    static constexpr int kSettleMs = 25;  // a frame and a half

    void settle();

    CompassView* rose_;
    QImage dial_;     // the dial without the needle, at the last density
    QImage resting_;  // the dial with the needle at rest
    double restingHeading_ = 0;
    PalomirThemeColors artTheme_;
    QTimer settle_;           // the last frame's paint is followed by an exact one
    bool exactNext_ = false;  // the next paint is the rose's own
    // The exact rose, drawn by a worker over what lay under it at the last
    // frame's paint, and shown while what lies under it is still that.
    QImage under_;    // in device pixels, as it lay on the device at `underAt_`
    QRect underAt_;
    QImage exact_;
    bool exactReady_ = false;
    bool askedWhole_ = false;  // a paint of the whole rose was asked for to read what lies under it
    int frames_ = 0;  // paints from the pictures so far: a later one outdates a worker's rose
};

}  // namespace brevanto::app
