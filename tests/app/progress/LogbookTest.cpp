/*
 * Checks the badge list and the emblems it draws. The list is tested through its widgets: a fake
 * game state goes in, and the rows are found by object name and read through their properties and
 * child widgets. The emblems are painted into images and compared by bytes, by stray pixels and by
 * colour at chosen points. The last test works out the contrast of a locked row's text by blending
 * the theme colours itself, without painting anything.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <set>

#include "ProgressFixture.h"
#include "app/design/QVText.h"
#include "app/home/GameStateObserver.h"
#include "app/progress/AchievementsView.h"
#include "app/progress/MilitaryBadgeView.h"
#include "core/design/BrandTokens.h"
#include "core/domain/Badge.h"
#include "tests/support/Contrast.h"

using namespace progresstest;
using palomir::trainer::domain::Badge;
using palomir::trainer::domain::BadgeProgress;

TEST(AchievementsModel, ProgressFractionAndLabel) {
    // The fraction is held between 0 and 1 and the label caps the current value at the target, so
    // 15 of 10 shows a full bar and "10/10". A negative count keeps its sign in the label but
    // gives an empty bar. With a target of 0 the bar is empty at 0 and full at 1, with no division
    // by zero.
    struct Case {
        int current, target;
        double fraction;
        const char* label;
    } cases[] = {
        {3, 10, 0.3, "3/10"}, {10, 10, 1, "10/10"}, {15, 10, 1, "10/10"},  // past the target: full bar
        {0, 0, 0, "0/0"},     {1, 0, 1, "0/0"},     {-2, 5, 0, "-2/5"},    {1, 1, 1, "1/1"},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(AchievementsModel::fraction(c.current, c.target), c.fraction) << c.current << "/" << c.target;
        EXPECT_EQ(AchievementsModel::progressLabel(c.current, c.target), c.label);
    }
}

namespace {

// The fake comes before the view so that it is destroyed after it.
struct Logbook {
    FakeCore fake;
    std::unique_ptr<AchievementsView> view;

    // With waitState false this returns without waiting for the state, which is how a test sees
    // the view before its first one. An empty badge list is allowed.
    void open(std::vector<Badge> badges = Badge::ALL(), bool waitState = true) {
        view = std::make_unique<AchievementsView>(fake.core(), [] {}, std::move(badges));
        view->resize(1280, 840);
        view->show();
        if (waitState) {
            ASSERT_TRUE(waitFor([&] { return view->observer().state().has_value(); }));
            settle();
        }
    }
    // Returns null when no row has that badge's object name.
    QWidget* row(const std::string& id) const {
        for (auto* r : view->rows())
            if (r->objectName() == QString::fromStdString("badge." + id)) return r;
        return nullptr;
    }
};

}  // namespace

TEST(AchievementsView, BeforeTheFirstStateEverythingIsLocked) {
    Logbook l;
    l.open(Badge::ALL(), false);
    ASSERT_FALSE(l.view->observer().state());
    // The count stays hidden until a state is there, so the list does not claim 0 unlocked before
    // it knows.
    EXPECT_FALSE(l.view->countLabel()->isVisible());
    ASSERT_EQ(l.view->rows().size(), 10u);
    for (auto* r : l.view->rows()) {
        EXPECT_FALSE(r->property("unlocked").toBool());
        // Neither child exists yet: no state means no progress to show, and a check mark belongs
        // to unlocked rows.
        EXPECT_EQ(r->findChild<QWidget*>("progress"), nullptr);
        EXPECT_EQ(r->findChild<QWidget*>("check"), nullptr);
    }
}

TEST(AchievementsView, RowsFollowTheUnlockedIds) {
    Logbook l;
    // 60 answers is past this badge's target of 50, yet the row must stay locked: the unlocked ids
    // decide, never the totals.
    l.fake.state.totalAnswered = 60;  // cross-country reached but not awarded
    l.fake.state.unlockedBadgeIds.insert("first-flight");
    l.fake.state.unlockedBadgeIds.insert("theme-stealth");
    l.fake.state.unlockedBadgeIds.insert("retired-badge");
    l.open();
    // Three ids are unlocked but only one belongs to a listed badge. The theme and the retired id
    // are not counted, so the result cannot exceed the number of rows.
    EXPECT_EQ(l.view->countLabel()->text(), "1/10");
    QStringList order;
    for (auto* r : l.view->rows()) order << r->objectName();
    ASSERT_EQ(order.size(), 10);
    EXPECT_EQ(order.front(), "badge.first-flight");
    EXPECT_EQ(order.back(), "badge.ppl-rating");

    auto* first = l.row("first-flight");
    EXPECT_TRUE(first->property("unlocked").toBool());
    EXPECT_NE(first->findChild<QWidget*>("check"), nullptr);
    EXPECT_EQ(first->findChild<QWidget*>("progress"), nullptr);

    auto* cross = l.row("cross-country");
    EXPECT_FALSE(cross->property("unlocked").toBool());
    auto* label = cross->findChild<QVText*>("progressLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "50/50");  // full bar while the award is still pending
}

// The count is taken over the badges given to the view, so a theme id alone leaves 0 of 10, and an
// empty list gives "0/0" with no rows.
TEST(AchievementsView, OnlyThemesOrNoBadges) {
    Logbook themes;
    themes.fake.state.unlockedBadgeIds.insert("theme-stealth");
    themes.open();
    EXPECT_EQ(themes.view->countLabel()->text(), "0/10");

    Logbook none;
    none.open({});
    EXPECT_TRUE(none.view->rows().empty());
    EXPECT_EQ(none.view->countLabel()->text(), "0/0");
}

// ---- emblems ----

namespace {
// At scale 1.0 and size 100, one pixel is one unit of the art, so the tests can use art
// coordinates as pixel positions. A margin adds that many pixels on each side and shifts the art
// by as much.
QImage emblem(const std::string& id, double size, int margin = 0) {
    return military_badge::canvas(id, size).toImage(1.0, margin);
}
// Coordinates are cut to whole pixels, not rounded: 29.76 reads row 29.
QColor at(const QImage& img, double x, double y) { return img.pixelColor(int(x), int(y)); }
}  // namespace

TEST(MilitaryBadge, EveryBadgeHasItsOwnEmblemAndOthersTheDefault) {
    std::set<QByteArray> seen;
    for (const Badge& b : Badge::ALL()) {
        const QImage img = emblem(b.id, 100);
        EXPECT_NE(military_badge::emblemFor(b.id), military_badge::Emblem::defaultWings) << b.id;
        // The bytes are copied, as the image is gone after this pass. Two badges with the same
        // picture would fall together in the set and make it smaller than the badge list.
        seen.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), Badge::ALL().size());
    const QImage fallback = emblem("", 100);
    // Ids are matched exactly, so a capital letter or a space at either end gives the default
    // wings.
    for (const char* id : {"unknown", "Century", " century", "century "}) {
        EXPECT_EQ(military_badge::emblemFor(id), military_badge::Emblem::defaultWings) << id;
        EXPECT_EQ(emblem(id, 100), fallback) << id;
    }
}

TEST(MilitaryBadge, StaysInsideItsSquare) {
    // Drawn with room around it: nothing may land outside the square.
    for (const Badge& b : Badge::ALL()) {
        const QImage img = emblem(b.id, 100, 20);
        int outside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // The image is 140 pixels wide and high, with the emblem's square covering 20 to
                // 119 in both directions.
                const bool inside = x >= 20 && x < 120 && y >= 20 && y < 120;
                // Any alpha above 0 counts, so even the faint edge of a smoothed line must stay
                // inside.
                if (!inside && qAlpha(img.pixel(x, y)) > 0) ++outside;
            }
        EXPECT_EQ(outside, 0) << b.id;
    }
}

TEST(MilitaryBadge, ColoursLandWhereTheArtPutsThem) {
    const auto& bronze = MetalTone::bronze();
    const auto& silver = MetalTone::silver();
    const auto& gold = MetalTone::gold();
    // Each point is read as a single pixel and has to lie within a flat area of colour, clear of
    // smoothed edges. Moving a shape in the art may mean moving its point here.
    struct Case {
        const char* id;
        double x, y;
        QColor expected;
    } cases[] = {
        {"first-correct", 50, 63, bronze.light},      // medal centre disc
        {"first-correct", 50, 14, military_badge::ribbonCream()},
        {"first-correct", 40, 14, military_badge::ribbonRed()},
        {"century", 50, 62, silver.dark},             // inner shield below the number
        {"daily-3", 22, 55, military_badge::ribbonNavy()},
        {"daily-7", 27, 55, military_badge::ribbonRed()},
        {"daily-7", 50, 51, gold.base},               // star
        {"all-subjects", 50, 29, gold.light},         // star above
        {"ppl-rating", 50, 62, gold.dark},            // inner shield
        {"hot-streak-10", 50, 60, silver.light},      // bolt of the other metal
        {"hot-streak-5", 30, 48, silver.base},        // chevron
        {"first-flight", 90, 36, bronze.light},       // longest feather, light
    };
    for (const auto& c : cases) {
        const QColor got = at(emblem(c.id, 100), c.x, c.y);
        // Each channel may be off by 2, which allows for rounding in the painting but not for a
        // neighbouring tone.
        EXPECT_NEAR(got.red(), c.expected.red(), 2) << c.id << " " << c.x << "," << c.y;
        EXPECT_NEAR(got.green(), c.expected.green(), 2) << c.id;
        EXPECT_NEAR(got.blue(), c.expected.blue(), 2) << c.id;
    }
}

TEST(MilitaryBadge, ScalesWithItsSize) {
    // At 48 points the same art, shrunk: the century shield's inner colour sits at the same place.
    const QImage small = emblem("century", 48);
    EXPECT_EQ(small.size(), QSize(48, 48));
    // The point (50, 62) of the full-size art becomes (24, 29.76), read as pixel (24, 29).
    const QColor c = at(small, 50 * 0.48, 62 * 0.48);
    EXPECT_NEAR(c.red(), MetalTone::silver().dark.red(), 3);
    MilitaryBadgeView view("century", 48);
    EXPECT_EQ(view.size(), QSize(48, 48));
}

// A locked row fades its emblem but keeps its name and description readable: the text at its
// opacity on the card, the whole row at the locked card opacity over the sky, in every theme.
TEST(AchievementsModel, LockedRowTextsMeetAaInEveryTheme) {
    using palomir::trainer::design::BrandTokens;
    // Failures are gathered and compared once at the end, so one run lists every theme, ink and
    // ratio that falls short.
    std::string failures;
    const double textOp = AchievementsModel::textOpacity(false);
    const double rowOp = AchievementsModel::kLockedCardOpacity;
    for (const auto& t : BrandTokens::Themes::all()) {
        for (auto sky : t.sky) {
            // The sky is laid over white first, so that the later blends start from an opaque
            // colour.
            const contrast::Rgb under = contrast::over(sky, {1, 1, 1});
            // Two versions of the card are needed: at full strength, as the surface the text is
            // blended onto, and faded by the row, as the background the eye compares the text
            // with.
            const contrast::Rgb cardAlone = contrast::over(t.cardBg, under);
            const contrast::Rgb card = contrast::over(t.cardBg, under, rowOp);
            for (auto [name, ink] : {std::pair{"text", t.text}, std::pair{"softText", t.softText}}) {
                // The order matters: text and card are blended into one colour first, and only
                // then is the row faded as a whole. Say the blended text is 0.2, the sky 1 and the
                // row opacity 0.8: the pixel shown is 0.2 * 0.8 + 1 * 0.2 = 0.36. Fading the text
                // on its own would give another colour.
                const contrast::Rgb onCard = contrast::over(ink, cardAlone, textOp);
                // The faded row: its pixels at rowOp over the sky.
                const contrast::Rgb shown{onCard.r * rowOp + under.r * (1 - rowOp),
                                          onCard.g * rowOp + under.g * (1 - rowOp),
                                          onCard.b * rowOp + under.b * (1 - rowOp)};
                const double r = contrast::ratio(shown, card);
                if (r < contrast::kText) failures += t.id + " " + name + " " + std::to_string(r) + "\n";
            }
        }
    }
    EXPECT_EQ(failures, "");
    // A locked row uses two opacities, and the one for its text must stay the higher.
    EXPECT_LT(AchievementsModel::rowOpacity(false), AchievementsModel::textOpacity(false));
}
