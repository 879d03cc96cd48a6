/*
 * Checks the animated scene widgets against a clock that the tests set by hand: drifting
 * background figures, the subject intro, the particle burst and the compass. The suites share one
 * fixture whose field feeds the common frame clock, so a test assigns a time and then steps or
 * paints instead of waiting. Drawing is checked by painting into an image and reading pixels back;
 * the rest compares state or geometry with worked numbers. Background motion has to be switched on
 * per widget, so a test that leaves it alone covers the still behaviour.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <memory>

#include "app/design/ReduceMotion.h"
#include "app/scenes/BurstEffect.h"
#include "app/scenes/CinematicView.h"
#include "app/scenes/CompassView.h"
#include "app/scenes/ParallaxDrifter.h"
#include "app/scenes/SceneRandom.h"

using namespace brevanto::app;

namespace {
// Fixture behind each suite here; the suite names are aliases of it. Reduce motion is forced off
// so that the setting of the machine running the tests cannot change a result.
struct FakeTime : ::testing::Test {
    double now = 1000;
    void SetUp() override {
        // The lambda reads the field when it is called, so assigning a new time also moves the
        // clock for widgets that already exist.
        SceneFrameClock::instance().setTimeSource([this] { return now; });
        ReduceMotion::setOverride(false);
    }
    void TearDown() override {
        // The clock is a singleton and its source holds a pointer to this fixture, so the source
        // has to be removed before the fixture is destroyed.
        SceneFrameClock::instance().setTimeSource({});
        ReduceMotion::setOverride(std::nullopt);
    }
};
}  // namespace

using Drifter = FakeTime;

TEST_F(Drifter, PositionFormulaAndStillPictures) {
    DrifterSpec s;
    s.xSeed = 0.25;
    s.yPercent = 0.5;
    s.direction = 1;
    s.durationMul = 1;
    s.bobAmp = 4;
    const auto lively = ParallaxDrifter::layerParams(DrifterLayerKind::near, BackgroundMotion::lively, false);
    EXPECT_DOUBLE_EQ(lively.baseDurationS, 20);
    EXPECT_DOUBLE_EQ(ParallaxDrifter::layerParams(DrifterLayerKind::far, BackgroundMotion::calm, false).baseDurationS, 180);
    // Half a crossing later the figure sits 0.75 of the way across, bobbing.
    const QPointF p = ParallaxDrifter::position(s, lively, 1000, 800, 10);
    // The path is 1200 wide for a 1000 wide view, 100 beyond each edge. Seed 0.25 plus 10 s of a
    // 20 s crossing gives 0.75, so x = 900 - 100 = 800.
    EXPECT_NEAR(p.x(), 1200 * 0.75 - 100, 1e-9);
    // The height is half of 800, plus a bob of 4 times the sine of 10 / 2.5 = 4 radians, which
    // comes to about 396.97.
    EXPECT_NEAR(p.y(), 400 + 4 * std::sin(10 / 2.5), 1e-9);
    // Under reduce motion: x from the seed, no bob; direction −1 mirrors the travel.
    const auto still = ParallaxDrifter::layerParams(DrifterLayerKind::near, BackgroundMotion::calm, true);
    s.direction = -1;
    const QPointF q = ParallaxDrifter::position(s, still, 1000, 800, 0);
    // Mirrored travel starts at the right end: 1100 - 300 = 800.
    EXPECT_NEAR(q.x(), 1000 + 100 - 1200 * 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(q.y(), 400);
    s.direction = 1;
    s.xSeed = 1;
    // A seed of exactly 1 wraps round to 0, so the figure stands at the left end of the path, not
    // at 1100.
    EXPECT_DOUBLE_EQ(ParallaxDrifter::position(s, still, 1000, 800, 0).x(), -100);
}

TEST_F(Drifter, SpeciesAreDrawnOncePerFamilyAndUnknownFamiliesShareAircraft) {
    const auto& birds = ParallaxDrifter::speciesFor("birds", DrifterLayerKind::near);
    ASSERT_EQ(birds.size(), 6u);
    // Comparing addresses, not contents, shows that the second call returns the stored list and
    // draws no new random values.
    EXPECT_EQ(&birds, &ParallaxDrifter::speciesFor("birds", DrifterLayerKind::near));
    for (const auto& s : birds) {
        EXPECT_GE(s.yPercent, 0.05);
        EXPECT_LE(s.yPercent, 0.65);
        EXPECT_GE(s.durationMul, 0.85);
        EXPECT_LE(s.durationMul, 1.15);
        EXPECT_TRUE(s.direction == 1 || s.direction == -1);
    }
    const auto& aircraft = ParallaxDrifter::speciesFor("aircraft", DrifterLayerKind::mid);
    const auto& other = ParallaxDrifter::speciesFor("zeppelins", DrifterLayerKind::mid);
    ASSERT_EQ(other.size(), aircraft.size());
    for (std::size_t i = 0; i < other.size(); ++i) {
        EXPECT_EQ(other[i].id, aircraft[i].id);
        EXPECT_EQ(other[i].xSeed, aircraft[i].xSeed);
    }
    // The mk draw order fixes the fields for a seeded generator.
    SceneRandom r(5), ref(5);
    // The second generator has the same seed and replays the draws one by one. Each check below
    // advances it, so their order has to stay height, seed, direction, as in mk.
    const DrifterSpec s = ParallaxDrifter::mk("x", r, {});
    EXPECT_DOUBLE_EQ(s.yPercent, ref.nextDouble(0.05, 0.65));
    EXPECT_DOUBLE_EQ(s.xSeed, ref.nextDouble(0, 1));
    EXPECT_EQ(s.direction, ref.nextBool() ? 1 : -1);
}

TEST_F(Drifter, MotionOffPaintsOnlyTheGradientAndNeverTicks) {
    ParallaxDrifter d;
    d.resize(400, 300);
    d.show();
    EXPECT_FALSE(d.ticking());
    EXPECT_FALSE(SceneFrameClock::instance().running());
    QImage off(d.size(), QImage::Format_ARGB32_Premultiplied);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&off);
        d.paintFrame(p, d.rect(), now);
    }
    const QColor top = off.pixelColor(200, 0);
    // Each sampled pixel must equal the one at column 200 of its row. A vertical gradient passes,
    // while a figure crossing a sampled point would break the match.
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 400; x += 9) ASSERT_EQ(off.pixelColor(x, y), off.pixelColor(200, y)) << x << "," << y;
    EXPECT_EQ(top, palomirTheme(&d).sky().first());
    d.setBackgroundMotion(BackgroundMotion::lively);
    EXPECT_TRUE(d.ticking());
    d.hide();
    EXPECT_FALSE(d.ticking());
    // The motion setting is still lively here, so it is reduce motion alone that keeps the shown
    // widget from ticking.
    ReduceMotion::setOverride(true);
    d.show();
    d.refreshMotionState();
    EXPECT_FALSE(d.ticking());
}

// Every screen has a sky of its own: a new one draws no figure again in a
// theme already shown, only at a new density or in a new theme.
TEST_F(Drifter, FiguresAreDrawnOncePerThemeAndDensityForAllSkies) {
    // The image gets size times density real pixels but keeps logical coordinates: at density 2
    // the 400 by 300 sky is painted on 800 by 600 pixels.
    auto paintSky = [&](ParallaxDrifter& d, qreal dpr) {
        QImage img(d.size() * dpr, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        QPainter p(&img);
        d.paintFrame(p, d.rect(), now);
    };
    auto fresh = [&](const PalomirThemeColors& theme) {
        auto d = std::make_unique<ParallaxDrifter>();
        setPalomirTheme(d.get(), theme);
        d->setBackgroundMotion(BackgroundMotion::lively);
        d->resize(400, 300);
        return d;
    };
    const auto& themes = PalomirThemeColors::all();
    ASSERT_GE(themes.size(), 2u);
    auto first = fresh(themes[0]);
    paintSky(*first, 1);
    // The count is static and may already include figures drawn by other tests, so the checks
    // compare readings with each other and not with fixed numbers.
    const int once = ParallaxDrifter::figuresDrawn();
    // The temporary sky is destroyed at the end of this statement, so the pictures have to be kept
    // outside the widget that drew them.
    paintSky(*fresh(themes[0]), 1);
    EXPECT_EQ(ParallaxDrifter::figuresDrawn(), once) << "a second sky drew its figures again";
    paintSky(*fresh(themes[0]), 2);
    const int twoDensities = ParallaxDrifter::figuresDrawn();
    EXPECT_GT(twoDensities, once) << "twice the density has pictures of its own";
    paintSky(*fresh(themes[1]), 1);
    EXPECT_GT(ParallaxDrifter::figuresDrawn(), twoDensities) << "another theme has figures of its own";
    // The theme before stays: going back draws nothing.
    const int both = ParallaxDrifter::figuresDrawn();
    // By now another density and another theme have been drawn, so this also shows that neither
    // pushed out the first pictures.
    paintSky(*first, 1);
    EXPECT_EQ(ParallaxDrifter::figuresDrawn(), both);
}

using Intro = FakeTime;

// In a window of the main window's smallest content size the tall buildings
// would run into the caption; the art rises to clear it. Where there is room
// the art stays centred in the column.
TEST_F(Intro, BuildingClearsTheCaptionAndStaysCentredWhenThereIsRoom) {
    using palomir::trainer::domain::Subject;
    struct Case { QSize size; bool centred; };
    for (Subject s : {Subject::COMMUNICATION, Subject::NAVIGATION, Subject::METEOROLOGY, Subject::AIR_LAW}) {
        // The small window only has to keep building and caption apart; the tall one must also
        // leave the art exactly at the centre of the content.
        for (const Case c : {Case{{960, 660}, false}, Case{{1100, 900}, true}}) {
            CinematicView v(s, [] {});
            v.setLanguage("EN");
            v.resize(c.size);
            const auto layout = v.artLayout(now);
            ASSERT_FALSE(layout.building.isEmpty()) << storageId(s);
            // Y grows downwards, so a bottom edge no greater than the caption's top means there is
            // no overlap.
            EXPECT_LE(layout.building.bottom(), layout.captionTop) << storageId(s) << " " << c.size.height();
            EXPECT_GE(layout.building.top(), layout.content.top() - 0.5) << storageId(s);
            if (c.centred) { EXPECT_EQ(layout.centre, layout.content.center()) << storageId(s); }
        }
    }
}

TEST_F(Intro, AnimatedTimelineHandsOverOnceAt2200ms) {
    // The callback and the signal are counted apart, because each has to fire once.
    int calls = 0, emitted = 0;
    CinematicView v(palomir::trainer::domain::Subject::METEOROLOGY, [&] { ++calls; });
    QObject::connect(&v, &CinematicView::completed, [&] { ++emitted; });
    v.setBackgroundMotion(BackgroundMotion::lively);
    v.resize(800, 600);
    v.show();
    EXPECT_TRUE(v.animates());
    // Times are seconds after the start. The rows sit on the thresholds 0.05, 0.2, 0.35, 0.75 and
    // 2.2, with rows just before the first and the last, and the row at 5.0 shows that later steps
    // do not hand over again.
    struct Step { double at; bool curtains, building, icao, text; int calls; } steps[] = {
        {0.04, false, false, false, false, 0}, {0.05, true, false, false, false, 0},
        {0.2, true, true, false, false, 0},    {0.35, true, true, true, false, 0},
        {0.75, true, true, true, true, 0},     {2.19, true, true, true, true, 0},
        {2.2, true, true, true, true, 1},      {5.0, true, true, true, true, 1},
    };
    const double start = now;
    for (const Step& s : steps) {
        now = start + s.at;
        v.step();
        EXPECT_EQ(v.startCurtains(), s.curtains) << s.at;
        EXPECT_EQ(v.showBuilding(), s.building) << s.at;
        EXPECT_EQ(v.showIcao(), s.icao) << s.at;
        EXPECT_EQ(v.showText(), s.text) << s.at;
        EXPECT_EQ(calls, s.calls) << s.at;
    }
    EXPECT_EQ(emitted, 1);
    // The glow swells between 0.65 and 1.05.
    EXPECT_NEAR(v.glowPulse(start), 0.65, 1e-6);
    EXPECT_NEAR(v.glowPulse(start + 2.2), 1.05, 1e-6);
}

TEST_F(Intro, ClickHandsOverOnceAndStillModeWaits600ms) {
    int calls = 0;
    CinematicView v(palomir::trainer::domain::Subject::COMMUNICATION, [&] { ++calls; });
    v.setBackgroundMotion(BackgroundMotion::lively);
    v.resize(400, 400);
    v.show();
    const double start = now;
    now = start + 1;
    v.step();
    QTest::mouseClick(&v, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    // Neither a second click nor passing the 2.2 s mark afterwards may call back again, since the
    // first click has already handed over.
    QTest::mouseClick(&v, Qt::LeftButton);
    now = start + 2.3;
    v.step();
    EXPECT_EQ(calls, 1);

    int still = 0;
    // No motion is set on this view, so it takes the still path: the text is there from the start
    // and the glow rests at 0.85, midway between 0.65 and 1.05.
    CinematicView off(palomir::trainer::domain::Subject::AIR_LAW, [&] { ++still; });
    off.resize(400, 400);
    off.show();
    EXPECT_FALSE(off.animates());
    EXPECT_TRUE(off.showText());
    EXPECT_DOUBLE_EQ(off.glowPulse(now), 0.85);
    const double s2 = now;
    // At 0.59 s the still picture has to remain; the later steps at 0.6 s and 3 s together may add
    // only one call.
    now = s2 + 0.59;
    off.step();
    EXPECT_EQ(still, 0);
    now = s2 + 0.6;
    off.step();
    now = s2 + 3;
    off.step();
    EXPECT_EQ(still, 1);
}

TEST_F(Intro, NoSubjectHandsOverOnEveryAppearance) {
    int calls = 0;
    // Without a subject there is nothing to play, so show() itself calls back with no step in
    // between, and it does so again after a hide.
    CinematicView v(std::nullopt, [&] { ++calls; });
    v.show();
    EXPECT_EQ(calls, 1);
    v.hide();
    v.show();
    EXPECT_EQ(calls, 2);
    // A double negative: the building must exist, as it is dereferenced, and its size must be 110.
    EXPECT_FALSE(CinematicView::buildingFor(palomir::trainer::domain::Subject::COMMUNICATION,
                                            BackgroundMotion::off, false)->size != 110);
}

using Burst = FakeTime;

TEST_F(Burst, FiresOnNewKeysOnlyAndDrawsTheFlight) {
    BurstEffect b;
    // A fixed seed keeps the random distances and staggers the same in each run.
    b.setRandomForTesting(SceneRandom(3));
    b.setParticleCount(4);
    b.setDurationMs(1000);
    b.resize(800, 800);
    b.setTriggerKey(QString("a"));
    b.show();
    EXPECT_FALSE(b.running());  // motion off: nothing fires
    b.hide();
    b.setBackgroundMotion(BackgroundMotion::lively);
    b.show();  // a present key that differs from the last fires on appearance
    ASSERT_TRUE(b.running());
    ASSERT_EQ(b.particles().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The particles share the full circle evenly: four of them stand at 0, 90, 180 and 270
        // degrees.
        EXPECT_DOUBLE_EQ(b.particles()[i].angle, i * M_PI / 2);
        EXPECT_GE(b.particles()[i].distance, 200);
        EXPECT_LE(b.particles()[i].distance, 400);
        EXPECT_GE(b.particles()[i].stagger, 0);
        EXPECT_LE(b.particles()[i].stagger, 80);
    }
    const double startMs = now * 1000;
    const auto& p0 = b.particles()[0];
    const double e = 500;
    // A particle waits for its stagger and then flies until the common end. With a stagger of 80
    // ms, 500 ms gives 420 / 920, about 0.46 of the flight.
    const double t = (e - p0.stagger) / (1000.0 - p0.stagger);
    QImage img(800, 800, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        b.paintBurst(p, img.size(), startMs + e);
    }
    // Particle 0 has angle 0, so it moves straight right from the centre and stays on row 400.
    EXPECT_GT(img.pixelColor(int(400 + p0.distance * t), 400).alpha(), 0);
    // By now each particle is at least 200 times 0.45 = 90 pixels out, so the centre has to be
    // empty.
    EXPECT_EQ(img.pixelColor(400, 400).alpha(), 0);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        b.paintBurst(p, img.size(), startMs + 1000);  // t = 1: fully faded
    }
    for (int y = 0; y < 800; y += 4)
        for (int x = 0; x < 800; x += 4) ASSERT_EQ(img.pixelColor(x, y).alpha(), 0);
    // Same key, absent and back again: nothing new.
    const auto before = b.particles()[0].distance;
    b.setTriggerKey(std::nullopt);
    b.setTriggerKey(QString("a"));
    EXPECT_EQ(b.particles()[0].distance, before);
    EXPECT_EQ(b.lastKey(), QString("a"));
    b.setTriggerKey(QString("b"));
    EXPECT_EQ(b.lastKey(), QString("b"));
}

TEST_F(Burst, EmptyPaletteGivesYellowAndZeroParticlesDrawNothing) {
    BurstEffect b;
    b.setBackgroundMotion(BackgroundMotion::calm);
    b.setParticlePalette({});
    b.setParticleCount(3);
    b.show();
    b.setTriggerKey(QString("x"));
    for (const auto& p : b.particles()) EXPECT_EQ(p.color, QColor(Qt::yellow));
    // A negative count acts like zero: the new key still starts a run, but with no particles in
    // it.
    b.setParticleCount(-5);
    b.setTriggerKey(QString("y"));
    EXPECT_TRUE(b.particles().empty());
    EXPECT_TRUE(b.running());
}

using Compass = FakeTime;

TEST_F(Compass, NeedleFollowsTheIndexWithoutAnimationWhenMotionIsOff) {
    CompassView c;
    c.setHeadingFromIndex(3);
    // Each index step is 60 degrees: 3 gives 180. The clock does not move, so the needle has to
    // jump there at once.
    EXPECT_DOUBLE_EQ(c.displayedHeading(), 180);
    c.setHeadingFromIndex(-1);
    // Negative headings are kept as they are and not wrapped to 300.
    EXPECT_DOUBLE_EQ(c.displayedHeading(), -60);
    QImage img(96, 96, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        CompassView::paintCompass(p, img.size(), 0, PalomirThemeColors::cirrus());
    }
    const QColor accent = Color(PalomirThemeColors::cirrus().tokens.accent);
    // The point 18 pixels above the centre lies on the needle's north half at heading 0. The
    // tolerance of 3 per channel leaves room for blending.
    const QColor north = img.pixelColor(48, 48 - 18);
    EXPECT_NEAR(north.red(), accent.red(), 3);
    EXPECT_NEAR(north.green(), accent.green(), 3);
    EXPECT_NEAR(north.blue(), accent.blue(), 3);
}
