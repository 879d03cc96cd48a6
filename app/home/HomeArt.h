#pragma once
#include <QColor>
#include <QDateTime>
#include <QPixmap>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/design/Motion.h"
#include "core/domain/Subject.h"

class QPainter;

namespace brevanto::app {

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
};

// The compass under the pager, turned 60° per page.
class HomeCompassView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setHeadingFromIndex(int index) = 0;
};

// Where the decorative art and the topic of the day come from. The screens
// of those areas install their own; until then the home screen draws small
// stand-ins and has no topic of the day.
struct HomeArt {
    using RatingBadgePainter =
        std::function<void(QPainter&, const QRectF&, const std::string& ratingId, std::optional<QColor> tint)>;
    using StageFactory = std::function<HomeStageView*(QWidget* parent)>;
    using CompassFactory = std::function<HomeCompassView*(QWidget* parent)>;
    using DailyTopic = std::function<std::optional<HomeTopicEntry>(const QDateTime&)>;

    static void setRatingBadgePainter(RatingBadgePainter painter);
    static void setStageFactory(StageFactory factory);
    static void setCompassFactory(CompassFactory factory);
    static void setDailyTopic(DailyTopic source);

    static void paintRatingBadge(QPainter& p, const QRectF& box, const std::string& ratingId,
                                 std::optional<QColor> tint);
    static HomeStageView* makeStage(QWidget* parent);
    static HomeCompassView* makeCompass(QWidget* parent);
    static std::optional<HomeTopicEntry> dailyTopic(const QDateTime& now);
};

// Stand-in stage: the subject's palette ink with a glow and horizon, cached
// per subject and size, cross-fading 0.35 s between subjects.
class PaletteStage : public HomeStageView {
    Q_OBJECT
public:
    explicit PaletteStage(QWidget* parent = nullptr);
    void setSubject(palomir::trainer::domain::Subject subject) override;
    void setScrollY(qreal scrollY) override;
    std::optional<palomir::trainer::domain::Subject> subject() const { return subject_; }
    qreal pictureOffset() const;  // 0.12 × scrollY, 0 under reduce motion

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap picture(palomir::trainer::domain::Subject s, qreal dpr);
    std::optional<palomir::trainer::domain::Subject> subject_, previous_;
    qreal scrollY_ = 0;
    AnimatedValue fade_{AnimatedValue::Kind::EaseOut, 0.35, 1.0};
    MotionClock clock_ = defaultMotionClock();
    QTimer frames_;
    QPixmap cache_[2];
    std::optional<palomir::trainer::domain::Subject> cacheKey_[2];
};

// Stand-in compass rose, 96 × 96, easing 0.5 s to a new heading.
class SimpleCompass : public HomeCompassView {
    Q_OBJECT
public:
    explicit SimpleCompass(QWidget* parent = nullptr);
    void setHeadingFromIndex(int index) override;
    qreal targetDegrees() const { return heading_.target(); }
    QSize sizeHint() const override { return QSize(96, 96); }

protected:
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    AnimatedValue heading_{AnimatedValue::Kind::EaseOut, 0.5, 0.0};
    MotionClock clock_ = defaultMotionClock();
    QTimer frames_;
};

}  // namespace brevanto::app
