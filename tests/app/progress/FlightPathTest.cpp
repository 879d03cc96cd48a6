/*
 * Checks the wheel's geometry as plain functions of an angle and a node count, then the widget
 * built on them. Rotation grows clockwise, so turning by one step brings the last node to the top,
 * not the second. In the widget tests the fixture's fake is filled first, open() then builds the
 * view and waits for the first game state, and only after that are mouse events or clock steps
 * sent. Tests that override reduced motion clear the override at their end, as it is static and
 * would reach the tests that follow.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainterPath>

#include <cmath>

#include "ProgressFixture.h"
#include "app/design/AccentPill.h"
#include "app/design/QVPressStyle.h"
#include "app/design/ReduceMotion.h"
#include "app/home/GameStateObserver.h"
#include "app/progress/FlightPathView.h"
#include "app/progress/ProgressText.h"

using namespace progresstest;
namespace pt = brevanto::app::progress_text;

// Both functions round the turn to whole steps, but focused() wraps the result into 0 to n - 1
// while snapTarget() keeps the full turns. At -40 steps the focus is 40 % 9 = 4 and the target
// stays at -40 steps, so a snap never unwinds the wheel.
TEST(FlightPathModel, FocusAndSnap) {
    // Nine nodes stand 40 degrees apart, about 0.698 rad.
    const double step9 = 2 * M_PI / 9;
    struct Case {
        double rotation;
        int n;
        int focused;
        double snap;
    } cases[] = {
        {0, 9, 0, 0},
        {step9 * 1.5, 9, 7, 2 * step9},     // −1.5 rounds away from zero to −2
        {-step9, 9, 1, -step9},             // one step counter-clockwise
        {-step9 * 0.49, 9, 0, 0},
        {-step9 * 40, 9, 40 % 9, -step9 * 40},  // many turns stay in range
        {step9 * 31, 9, (9 - 31 % 9) % 9, step9 * 31},
        {1.2, 1, 0, 0},                     // one subject: whole turns
        {4.0, 1, 0, 2 * M_PI},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FlightPathModel::focused(c.rotation, c.n), c.focused) << c.rotation;
        EXPECT_NEAR(FlightPathModel::snapTarget(c.rotation, c.n), c.snap, 1e-9) << c.rotation;
        // After the snap the focused node sits exactly at the top.
        const int f = FlightPathModel::focused(FlightPathModel::snapTarget(c.rotation, c.n), c.n);
        const QPointF top = FlightPathModel::nodeCentre(f, c.n, FlightPathModel::snapTarget(c.rotation, c.n), {0, 0}, 100);
        EXPECT_NEAR(top.x(), 0, 1e-6) << c.rotation;
        EXPECT_NEAR(top.y(), -100, 1e-6) << c.rotation;
    }
}

TEST(FlightPathModel, DragOffsetWrapsAtHalfATurn) {
    EXPECT_NEAR(FlightPathModel::wrapDelta(0.5, 0.2), 0.3, 1e-12);
    // Passing the side opposite the grab point: the stored offset jumps by a
    // whole turn, which leaves every node where it was.
    const double grab = -0.2;
    // Just before the opposite side the offset is pi - 0.01; just after it, pi + 0.01 wraps to -pi
    // + 0.01. The difference is therefore 2 pi - 0.02 and not the 0.02 the pointer moved.
    const double before = FlightPathModel::wrapDelta(grab + M_PI - 0.01, grab);
    const double after = FlightPathModel::wrapDelta(grab + M_PI + 0.01, grab);
    EXPECT_NEAR(before - after, 2 * M_PI - 0.02, 1e-9);
    for (int i = 0; i < 9; ++i) {
        const QPointF a = FlightPathModel::nodeCentre(i, 9, before, {0, 0}, 100);
        const QPointF b = FlightPathModel::nodeCentre(i, 9, after, {0, 0}, 100);
        EXPECT_LT(std::hypot(a.x() - b.x(), a.y() - b.y()), 2.1) << i;  // 0.02 rad at radius 100
    }
}

TEST(FlightPathModel, LinkBowsUpTheScreen) {
    // Widget y grows downwards, so a bow up the screen means a smaller y than the chord's 100. A
    // midpoint at 88 is a rise of 12, which puts the control point 24 above the chord.
    const QPainterPath p = FlightPathModel::link({0, 100}, {100, 100});
    EXPECT_LT(p.pointAtPercent(0.5).y(), 100);
    EXPECT_NEAR(p.pointAtPercent(0.5).y(), 88, 0.01);  // the curve reaches half the control offset
    EXPECT_EQ(p.currentPosition(), QPointF(100, 100));
}

TEST(FlightPathModel, CoverageAndSpokenValue) {
    using Map = std::map<Subject, CoveragePoint>;
    // No subjects, or subjects whose totals add up to 0, must give 0 and not the result of a
    // division by zero.
    EXPECT_EQ(FlightPathModel::overallCoverage({}), 0);
    EXPECT_EQ(FlightPathModel::overallCoverage(Map{{Subject::AIR_LAW, {Subject::AIR_LAW, 0, 0}}}), 0);
    EXPECT_DOUBLE_EQ(FlightPathModel::overallCoverage(Map{{Subject::AIR_LAW, {Subject::AIR_LAW, 3, 10}},
                                                          {Subject::METEOROLOGY, {Subject::METEOROLOGY, 2, 10}}}),
                     0.25);

    const QString acc = pt::ui("EN", "flightpath.accuracy"), cov = pt::ui("EN", "flightpath.coverage");
    // The percentage is cut, not rounded: 0.289 is spoken as 28.
    EXPECT_EQ(FlightPathModel::nodeVoiceOver("EN", 0.289f, 10, std::nullopt), acc + " 28 %");
    // With 0 answers the accuracy is left out even though 0.5 is passed in, so an untouched
    // subject is not read out as half right.
    EXPECT_EQ(FlightPathModel::nodeVoiceOver("EN", 0.5f, 0, CoveragePoint{Subject::AIR_LAW, 3, 40}), cov + " 3 / 40");
    EXPECT_EQ(FlightPathModel::nodeVoiceOver("EN", 0.5f, 2, CoveragePoint{Subject::AIR_LAW, 3, 40}),
              acc + " 50 %, " + cov + " 3 / 40");
    EXPECT_EQ(FlightPathModel::nodeVoiceOver("EN", 0.5f, 0, std::nullopt), "");
}

namespace {

// The fake is declared before the view, so the view is destroyed first and never outlives the core
// it was given. The callbacks and the clock capture this, so a Wheel must stay where it was
// opened.
struct Wheel {
    FakeCore fake;
    std::unique_ptr<FlightPathView> view;
    std::vector<Subject> picked;
    int stats = 0, community = 0;
    double now = 0;

    // A failed ASSERT here leaves open() only; the calling test goes on.
    void open() {
        FlightPathView::Callbacks cb;
        cb.onSelectSubject = [this](Subject s) { picked.push_back(s); };
        cb.onStatistics = [this] { ++stats; };
        cb.onCommunity = [this] { ++community; };
        view = std::make_unique<FlightPathView>(fake.core(), cb);
        // The view reads its animation time from now, so a test moves a spring by raising now and
        // calling tick().
        view->setMotionClock([this] { return now; });
        view->resize(1280, 840);
        view->show();
        ASSERT_TRUE(waitFor([&] { return view->observer().state().has_value(); }));
        settle();
    }
    // Given in the wheel area's coordinates, which hold still while the node widgets move with the
    // rotation.
    QPoint nodeCentre(int i) const {
        auto* n = view->nodes()[i];
        return n->mapTo(view->wheelArea(), n->rect().center());
    }
    // The event goes straight to target, with no mouse grab by Qt. A drag must therefore name the
    // pressed node for every move and for the release, even when the pointer is far outside it.
    // The local position is worked out anew each time because the node may have moved since the
    // last event.
    void send(QWidget* target, QEvent::Type type, QPoint inWheel, Qt::MouseButtons held) {
        const QPointF local = target->mapFrom(view->wheelArea(), QPointF(inWheel));
        QMouseEvent e(type, local, target->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
};

}  // namespace

// With one subject a step is a whole turn, so the node can only rest at the top: centred across,
// above the middle.
TEST(FlightPathView, RadioLicenceGivesOneNodeAtTheTop) {
    Wheel w;
    w.fake.settings->selectedLicense = "BZF_I";
    w.open();
    ASSERT_EQ(w.view->subjects(), (std::vector<Subject>{Subject::COMMUNICATION}));
    EXPECT_EQ(w.view->focused(), 0);
    const QPoint c = w.nodeCentre(0);
    EXPECT_NEAR(c.x(), w.view->wheelArea()->width() / 2, 1);
    EXPECT_LT(c.y(), w.view->wheelArea()->height() / 2);
}

TEST(FlightPathView, TapStartsARoundAndADragTurns) {
    ReduceMotion::setOverride(true);
    Wheel w;
    w.fake.coverage = {{Subject::METEOROLOGY, 5, 20}};
    w.open();
    ASSERT_EQ(w.view->nodes().size(), 9u);
    EXPECT_EQ(w.fake.coverageLicense, "PPL_A");
    EXPECT_EQ(w.view->coverage().size(), 1u);

    // A press that moves less than 8 points is a click.
    auto* node = w.view->nodes()[4];
    const QPoint c = w.nodeCentre(4);
    w.send(node, QEvent::MouseButtonPress, c, Qt::LeftButton);
    // The move is about 5.8 points long (the root of 25 + 9), under the limit, although 5 + 3
    // taken as a sum would reach it.
    w.send(node, QEvent::MouseMove, c + QPoint(5, 3), Qt::LeftButton);
    w.send(node, QEvent::MouseButtonRelease, c + QPoint(5, 3), Qt::NoButton);
    EXPECT_EQ(w.picked, (std::vector<Subject>{Subject::METEOROLOGY}));
    EXPECT_EQ(w.view->rotation(), 0);

    // A drag that starts on a node turns the wheel and starts nothing.
    const QPoint from = w.nodeCentre(0);
    const QPoint centre(w.view->wheelArea()->width() / 2, w.view->wheelArea()->height() / 2);
    auto* first = w.view->nodes()[0];
    w.send(first, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // 12 points is past the click limit, so the press becomes a drag and the grab angle is set.
    w.send(first, QEvent::MouseMove, from + QPoint(12, 0), Qt::LeftButton);
    EXPECT_TRUE(w.view->grabAngle().has_value());
    // Node 0 is straight above the centre at rotation 0, so the sum of the x and y distances
    // equals the radius.
    const double r = (centre - from).manhattanLength();
    const QPoint quarter = centre + QPoint(int(r), 0);  // a quarter turn clockwise
    w.send(first, QEvent::MouseMove, quarter, Qt::LeftButton);
    // A full quarter turn is about 1.57 rad; the looser bound does not depend on where exactly the
    // grab is measured from.
    EXPECT_GT(w.view->rotation(), 1.0);
    w.send(first, QEvent::MouseButtonRelease, quarter, Qt::NoButton);
    // Still the one pick from the tap above: releasing a drag over a node must not start a round.
    EXPECT_EQ(w.picked.size(), 1u);
    EXPECT_FALSE(w.view->grabAngle().has_value());
    // Reduce motion: the snap lands at once on a whole step.
    const double step = 2 * M_PI / 9;
    // remainder() gives the signed distance to the nearest multiple, so a value a hair below a
    // whole step reads as nearly 0; fmod would give almost a full step.
    EXPECT_NEAR(std::remainder(w.view->rotation(), step), 0, 1e-9);
    // 0 is a whole step too and would pass the check above without any turn.
    EXPECT_NE(w.view->rotation(), 0);
    ReduceMotion::setOverride(std::nullopt);
}

TEST(FlightPathView, SnapSpringsToTheStep) {
    ReduceMotion::setOverride(false);
    Wheel w;
    w.open();
    const double step = 2 * M_PI / 9;
    // 1.4 steps rounds to 1, so the spring must end at one step, where node 8 is at the top.
    w.view->setRotation(step * 1.4);
    w.view->endDrag();
    EXPECT_TRUE(w.view->animating());
    w.now += 0.1;
    w.view->tick();
    EXPECT_NE(w.view->rotation(), step * 1.4);
    // Long enough for the spring to settle. It must then stand on the target itself and stop
    // animating, not hover close to it.
    w.now += 5;
    w.view->tick();
    EXPECT_DOUBLE_EQ(w.view->rotation(), step);
    EXPECT_FALSE(w.view->animating());
    EXPECT_EQ(w.view->focused(), 8);
    ReduceMotion::setOverride(std::nullopt);
}

TEST(FlightPathView, CentreAndCaptionFollowTheAnswers) {
    Wheel w;
    w.open();
    EXPECT_EQ(w.view->centreText(), pt::ui("DE", "flightpath.empty"));
    EXPECT_TRUE(w.view->captionText().isEmpty());

    Wheel a;
    // 7 of 10 answers gives 70 % and 3 of 12 questions gives 25 %. The centre writes its
    // percentage without a space, the spoken description with one.
    a.fake.state.totalAnswered = 10;
    a.fake.state.totalCorrect = 7;
    a.fake.state.perSubject.put(Subject::AIR_LAW, {10, 7});
    a.fake.coverage = {{Subject::AIR_LAW, 3, 12}};
    a.open();
    EXPECT_EQ(a.view->centreText(), pt::ui("DE", "flightpath.accuracy").toUpper() + " 70%");
    EXPECT_TRUE(a.view->captionText().contains("25%"));
    EXPECT_EQ(a.view->nodes()[0]->accessibleDescription(),
              pt::ui("DE", "flightpath.accuracy") + " 70 %, " + pt::ui("DE", "flightpath.coverage") + " 3 / 12");

    QTest::mouseClick(a.view->statisticsButton(), Qt::LeftButton);
    QTest::mouseClick(a.view->communityButton(), Qt::LeftButton);
    EXPECT_EQ(a.stats, 1);
    EXPECT_EQ(a.community, 1);
}

// open() waits for the game state alone, so it must still succeed when coverage fails; the wheel
// then shows no coverage instead of an error.
TEST(FlightPathView, FailedCoverageLeavesEmptyRings) {
    Wheel w;
    w.fake.failCoverage = true;
    w.open();
    EXPECT_TRUE(w.view->coverage().empty());
    EXPECT_EQ(w.view->overallCoverage(), 0);
}
