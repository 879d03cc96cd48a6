/*
 * Renders the four progress screens to PNG files, each in two themes and with empty and filled
 * data. For each picture shootAll() builds a new fake, fills it if asked, lets the caller's
 * function make the view, waits for its state and hands it to shoot(). No pixels are compared: the
 * test fails when a state does not arrive or a file cannot be saved.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "ProgressFixture.h"
#include "app/design/Theme.h"
#include "app/home/GameStateObserver.h"
#include "app/progress/AchievementsView.h"
#include "app/progress/FlightPathView.h"
#include "app/progress/ShopView.h"
#include "app/progress/StatisticsView.h"
#include "core/domain/Badge.h"

using namespace progresstest;

// Pictures of every progress screen for a person to look at: light and dark
// theme, empty and filled progress, at the window's default size.
namespace {

// An id that is not in the list gives cirrus. The result refers into the list from all(), which
// has to outlive the call.
const PalomirThemeColors& themeById(const std::string& id) {
    for (const auto& t : PalomirThemeColors::all())
        if (t.tokens.id == id) return t;
    return PalomirThemeColors::cirrus();
}

// The totals agree with the subjects below: 40 + 60 + 50 + 30 answered make 180, and 31 + 41 + 44
// + 23 correct make 139. Change them together. Call this before core(), which checks once whether
// averages exist.
void fill(FakeCore& f) {
    f.state.totalXp = 415;
    f.state.totalAnswered = 180;
    f.state.totalCorrect = 139;
    f.state.gems = 120;
    f.state.bestStreak = 12;
    f.state.dailyStreak = 4;
    f.state.todayXp = 18;
    f.state.lastPlayedDay = std::chrono::year_month_day{std::chrono::year(2026), std::chrono::month(12),
                                                        std::chrono::day(13)};
    for (const char* id : {"first-flight", "first-correct", "hot-streak-5", "hot-streak-10", "cross-country"})
        f.state.unlockedBadgeIds.insert(id);
    f.state.perSubject.put(Subject::AIR_LAW, {40, 31});
    f.state.perSubject.put(Subject::METEOROLOGY, {60, 41});
    f.state.perSubject.put(Subject::NAVIGATION, {50, 44});
    f.state.perSubject.put(Subject::COMMUNICATION, {30, 23});
    f.history = 180;
    std::vector<std::pair<int, int>> tail;
    for (int i = 0; i < 30; ++i) {
        // Mixes idle days with days of 4 to 12 answers. For i = 0 the remainder is 0, below 4, so
        // the day is idle; for i = 1 it is 7, giving 4 + 5 = 9 answers, of which 9 * 3 / 4 = 6 are
        // correct.
        const int a = (i * 7) % 11 < 4 ? 0 : 4 + (i * 5) % 9;
        tail.push_back({a, a * 3 / 4});
    }
    f.activity = days(tail);
    f.bySubject = {{Subject::AIR_LAW, 40, 31, {}},        {Subject::METEOROLOGY, 60, 41, {}},
                   {Subject::NAVIGATION, 50, 44, {}},     {Subject::COMMUNICATION, 30, 23, {}},
                   {Subject::FLIGHT_PLANNING, 12, 8, {}}, {Subject::HUMAN_PERFORMANCE, 6, 6, {}}};
    f.averages = std::vector<SubjectAverageRow>{{"AIR_LAW", 0.68, 20}, {"METEOROLOGY", 0.61, 20},
                                                {"NAVIGATION", 0.7, 18}};
    // Evening hours vary by weekday, for example (0 * 3 + 17) % 7 = 3 at hour 17 on day 0. Hour 7
    // has 2 and the rest are 0.
    for (int d = 0; d < 7; ++d)
        for (int h = 0; h < 24; ++h) f.rhythm.push_back({d, h, (h >= 17 && h <= 21) ? (d * 3 + h) % 7 : (h == 7 ? 2 : 0)});
    f.coverage = {{Subject::AIR_LAW, 35, 120},      {Subject::METEOROLOGY, 52, 140},  {Subject::NAVIGATION, 40, 130},
                  {Subject::COMMUNICATION, 25, 90}, {Subject::FLIGHT_PLANNING, 10, 80}, {Subject::HUMAN_PERFORMANCE, 6, 70},
                  {Subject::PRINCIPLES_OF_FLIGHT, 0, 110}};
    f.badges = {{"first-flight", "t"}, {"first-correct", "t"}, {"hot-streak-5", "t"}, {"hot-streak-10", "t"},
                {"cross-country", "t"}};
}

void shoot(QWidget* w, const QString& name) {
    const QString dir = QStringLiteral(BREVANTO_BINARY_DIR "/shots");
    // Saving an image does not create folders, so the path is made first; an existing one is fine.
    QDir().mkpath(dir);
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    w->render(&img);
    EXPECT_TRUE(img.save(dir + "/" + name + ".png")) << name.toStdString();
}

// View has to be named by the caller, while Make is deduced. Four pictures come out of each call.
template <class View, class Make>
void shootAll(const char* name, Make make) {
    for (const char* theme : {"cirrus", "nocturne"}) {
        for (bool filled : {false, true}) {
            // A new fake for each picture keeps filled data out of the empty ones. It is declared
            // before the view, so it outlives it.
            FakeCore f;
            f.settings->displayLanguage = "EN";
            if (filled) fill(f);
            std::unique_ptr<View> v(make(f));
            setPalomirTheme(v.get(), themeById(theme));
            v->resize(1280, 840);
            v->show();
            ASSERT_TRUE(waitFor([&] { return v->observer().state().has_value(); }));
            // Longer than the default 60 ms, because the picture shows whatever has been laid out
            // and drawn by then.
            settle(300);
            // Gives names such as shop-nocturne-filled, so each combination has its own file and a
            // new run overwrites the old one.
            shoot(v.get(), QStringLiteral("%1-%2-%3").arg(name, theme, filled ? "filled" : "empty"));
        }
    }
}

}  // namespace

TEST(ProgressShots, EveryScreen) {
    shootAll<StatisticsView>("statistics", [](FakeCore& f) { return new StatisticsView(f.core(), {}); });
    shootAll<FlightPathView>("flightpath", [](FakeCore& f) { return new FlightPathView(f.core(), {}); });
    shootAll<ShopView>("shop", [](FakeCore& f) { return new ShopView(f.core(), [] {}); });
    shootAll<AchievementsView>("logbook", [](FakeCore& f) {
        return new AchievementsView(f.core(), [] {}, palomir::trainer::domain::Badge::ALL());
    });
}
