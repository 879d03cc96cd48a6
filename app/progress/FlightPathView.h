#pragma once
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/design/Motion.h"
#include "app/progress/ProgressCore.h"
#include "app/progress/Spring.h"
#include "core/domain/Stats.h"
#include "core/domain/Subject.h"

class QPainterPath;

namespace brevanto::app {

class GameStateObserver;
class QVButton;
class QVAccentPillButton;
class WheelArea;

// The subject wheel's geometry and texts; pure.
struct FlightPathModel {
    using CoveragePoint = palomir::trainer::domain::CoveragePoint;
    using Subject = palomir::trainer::domain::Subject;

    // Index of the node nearest the top for a turn of `rotation` radians.
    static int focused(double rotation, int n);
    // The nearest whole step.
    static double snapTarget(double rotation, int n);
    // Angle of node i (0 = right, clockwise; the top is −π/2).
    static double nodeAngle(int i, int n, double rotation);
    static QPointF nodeCentre(int i, int n, double rotation, QPointF centre, double radius);
    // The dashed arc from p1 to p2, bowed 24 points up the screen.
    static QPainterPath link(QPointF p1, QPointF p2);
    // Pointer offset from the grab angle, wrapped into −π … π.
    static double wrapDelta(double angle, double grabAngle);
    // Answered over total of all points; 0 when the total is below 1.
    static double overallCoverage(const std::map<Subject, CoveragePoint>& coverage);
    // "Accuracy 28 %, Coverage 12 / 40", parts left out where unknown.
    static QString nodeVoiceOver(const std::string& lang, float accuracy, std::int32_t answered,
                                 const std::optional<CoveragePoint>& coverage);
};

// The subject wheel: the licence's subjects as nodes on a circle, turned by
// dragging, tapped to start a round; the centre shows overall accuracy in a
// ring of overall coverage. It never navigates itself.
class FlightPathView : public QWidget {
    Q_OBJECT
public:
    using Subject = palomir::trainer::domain::Subject;
    using CoveragePoint = palomir::trainer::domain::CoveragePoint;

    struct Callbacks {
        std::function<void()> onBack;
        std::function<void(Subject)> onSelectSubject;
        std::function<void()> onCommunity;
        std::function<void()> onStatistics;
    };

    static constexpr double kNodeRadius = 38;
    static constexpr double kFocusScale = 1.16;
    static constexpr double kDragThreshold = 8;

    FlightPathView(ProgressCore core, Callbacks callbacks, QWidget* parent = nullptr);
    ~FlightPathView() override;

    const std::vector<Subject>& subjects() const { return subjects_; }
    const std::map<Subject, CoveragePoint>& coverage() const { return coverage_; }
    double rotation() const { return rotation_; }
    std::optional<double> grabAngle() const { return grabAngle_; }
    int focused() const { return FlightPathModel::focused(rotation_, int(subjects_.size())); }
    double overallCoverage() const { return FlightPathModel::overallCoverage(coverage_); }
    bool animating() const { return frames_.isActive(); }

    GameStateObserver& observer() const { return *observer_; }
    QVButton* backButton() const { return back_; }
    QVButton* statisticsButton() const { return stats_; }
    QVAccentPillButton* communityButton() const { return community_; }
    const std::vector<QVButton*>& nodes() const { return nodes_; }
    QWidget* wheelArea() const;
    QWidget* caption() const { return caption_; }
    // The centre readout's texts: accuracy and percentage, or the invitation.
    QString centreText() const;
    QString captionText() const;  // empty while the caption is hidden

    // Turning, in wheel-area coordinates (the drag handlers call these).
    void dragTo(QPointF location);
    void endDrag();
    void setRotation(double rotation);  // at once, no animation
    void setMotionClock(MotionClock clock) { clock_ = std::move(clock); }
    // Advances the animations to the clock's time (the frame timer calls it).
    void tick();

    // The on-show task (also run by tests).
    void load();

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    friend class WheelArea;
    void relayoutNodes();
    void refreshTexts();
    void focusChanged();
    bool reduceMotion() const;
    double focusAmount(int i) const;  // 0 … 1, animated

    ProgressCore core_;
    Callbacks cb_;
    GameStateObserver* observer_;
    std::vector<Subject> subjects_;
    std::map<Subject, CoveragePoint> coverage_;
    double rotation_ = 0;
    double rotationAtDragStart_ = 0;
    std::optional<double> grabAngle_;
    std::string lang_;

    // Snap animation of the turn and focus animation of the nodes.
    struct Motion {
        double from = 0, to = 0, start = 0;
        Spring spring;
        bool active = false;
    } snap_;
    std::vector<Motion> focus_;
    int shownFocus_ = -1;
    MotionClock clock_ = defaultMotionClock();
    QTimer frames_;

    QVButton* back_;
    WheelArea* wheel_;
    std::vector<QVButton*> nodes_;
    QWidget* caption_;
    QVButton* stats_;
    QVAccentPillButton* community_;
};

}  // namespace brevanto::app
