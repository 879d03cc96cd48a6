/*
 * Checks how local progress is bound to an owner and merged with a state from the server. The
 * repository keeps the owner, a base state and an inflight state as settings beside the progress
 * tables. rebase is a static function that takes server, base and local in that order and, for
 * counters, carries the local change since the base over to the server's value.
 * saveFromServerAsBase stores the merged progress and makes the server's own state the new base.
 * The states are built by hand, so each expected value can be worked out from the numbers in the
 * test.
 */
#include <gtest/gtest.h>

#include "core/data/GameStateRepository.h"
#include "tests/core/db/TestDb.h"

using namespace palomir::trainer;
using namespace palomir::trainer::data;
using domain::GameState;
using domain::Subject;
using domain::SubjectStats;
using namespace std::chrono;

namespace {

struct Fixture {
    storetest::TestDb t;
    GameStateRepository repo{t.database,
                             std::make_shared<FixedClock>(sys_days{year{2025} / March / 7} + hours{10})};
};

// Everything except XP and badges keeps its default, so whole states can be compared with a call
// such as progress(4).
GameState progress(int xp, std::initializer_list<const char*> badges = {}) {
    GameState s;
    s.totalXp = xp;
    for (auto b : badges) s.unlockedBadgeIds.insert(b);
    return s;
}

std::optional<year_month_day> march(int d) { return year{2025} / March / d; }

// Keeps the set's own iteration order, so comparisons check the order as well as the members.
std::vector<std::string> badgesOf(const GameState& s) { return {s.unlockedBadgeIds.begin(), s.unlockedBadgeIds.end()}; }

}  // namespace

TEST(GameStateSync, ClaimOwnerAdoptsUnownedProgressAndWipesAnotherOwnersProgress) {
    Fixture f;
    f.repo.save(progress(100, {"theme-stealth", "first"})).get();
    f.repo.setSyncBase(progress(90)).get();
    f.t.q.upsertSetting("selected_license", "SPL");

    // False means that nothing was wiped: progress without an owner goes to the first one who
    // claims it.
    EXPECT_FALSE(f.repo.claimOwner("u1").get());
    EXPECT_EQ(f.repo.snapshot().get().totalXp, 100);
    EXPECT_EQ(f.repo.syncOwner().get(), std::optional<std::string>("u1"));
    // A repeated claim by the same owner changes nothing, and the base set earlier is still there.
    EXPECT_FALSE(f.repo.claimOwner("u1").get());
    EXPECT_TRUE(f.repo.syncBase().get());

    EXPECT_TRUE(f.repo.claimOwner("U1").get());  // exact comparison
    EXPECT_EQ(f.repo.snapshot().get(), GameState{});
    // Looks at the table itself, because the snapshot would not show badges left without a state
    // row. The theme goes too, unlike in a reset.
    EXPECT_TRUE(f.t.q.allUnlockedBadges().executeAsList().empty());
    EXPECT_FALSE(f.repo.syncBase().get());
    EXPECT_FALSE(f.repo.syncInflight().get());
    EXPECT_EQ(f.repo.syncOwner().get(), std::optional<std::string>("U1"));
    EXPECT_EQ(f.t.q.settingByKey("selected_license").executeAsOneOrNull(), std::optional<std::string>("SPL"));
}

TEST(GameStateSync, BaseAndInflightBookkeeping) {
    Fixture f;
    f.repo.setSyncInflight(progress(5)).get();
    // Storing a base also clears the inflight state, and passing no value further down clears
    // both.
    f.repo.setSyncBase(progress(3)).get();
    EXPECT_EQ(f.repo.syncBase().get(), std::optional<GameState>(progress(3)));
    EXPECT_FALSE(f.repo.syncInflight().get());
    f.repo.setSyncInflight(progress(6)).get();
    f.repo.setSyncBase(std::nullopt).get();
    EXPECT_FALSE(f.repo.syncBase().get());
    EXPECT_FALSE(f.repo.syncInflight().get());
    // Stored text always holds every member.
    f.repo.setSyncInflight(GameState{}).get();
    auto text = f.t.q.settingByKey("sync_inflight_state").executeAsOne();
    EXPECT_NE(text.find("\"lastPlayedDay\":null"), std::string::npos);
    EXPECT_NE(text.find("\"doubleXp\":1"), std::string::npos);
    // Broken JSON, a wrong type, an unknown subject and a wrong date form each read as no base,
    // and the stored text is not touched.
    for (const char* bad : {"not json", "{\"totalXp\":\"lots\"}", "{\"perSubject\":{\"NOPE\":{}}}",
                            "{\"lastPlayedDay\":\"07.03.2025\"}"}) {
        f.t.q.upsertSetting("sync_base_state", bad);
        EXPECT_FALSE(f.repo.syncBase().get()) << bad;
        EXPECT_EQ(f.t.q.settingByKey("sync_base_state").executeAsOne(), bad);
    }
    // Members left out take their defaults and the unknown one is ignored, so the result equals
    // progress(4).
    f.t.q.upsertSetting("sync_base_state", R"({"totalXp":4,"future":{"x":1}})");
    EXPECT_EQ(f.repo.syncBase().get(), std::optional<GameState>(progress(4)));
}

TEST(GameStateSync, SaveFromServerAsBase) {
    {  // no local base: the server's totals replace ours, nothing is deleted
        Fixture f;
        GameState local = progress(50, {"local-badge"});
        local.perSubject.put(Subject::NAVIGATION, SubjectStats{4, 2});
        f.repo.save(local).get();
        f.repo.setSyncInflight(progress(1)).get();
        GameState server = progress(80, {"server-badge"});
        f.repo.saveFromServerAsBase(server, std::nullopt).get();
        auto s = f.repo.snapshot().get();
        // Without a base there is no local change to work out, so 80 replaces 50 instead of being
        // added to it.
        EXPECT_EQ(s.totalXp, 80);
        EXPECT_TRUE(s.unlockedBadgeIds.contains("local-badge"));
        EXPECT_TRUE(s.unlockedBadgeIds.contains("server-badge"));
        EXPECT_TRUE(s.perSubject.contains(Subject::NAVIGATION));
        EXPECT_EQ(f.repo.syncBase().get(), std::optional<GameState>(server));
        EXPECT_FALSE(f.repo.syncInflight().get());
    }
    {  // no local change since the base: the server state is written as it came
        Fixture f;
        f.repo.save(progress(50)).get();
        // Local progress equals the base, so the change to carry over is 0 and the result is the
        // server's 70.
        f.repo.saveFromServerAsBase(progress(70), progress(50)).get();
        EXPECT_EQ(f.repo.snapshot().get().totalXp, 70);
    }
    {  // local change since the base: rebased, and the base is the server's state, not the merge
        Fixture f;
        f.repo.save(progress(130)).get();
        f.repo.saveFromServerAsBase(progress(150), progress(100)).get();
        // The local gain since the base is 130 - 100 = 30, added to the server's 150.
        EXPECT_EQ(f.repo.snapshot().get().totalXp, 180);
        // With 150 as the base, the next comparison still finds the local gain the server has not
        // seen: 180 - 150 = 30.
        EXPECT_EQ(f.repo.syncBase().get()->totalXp, 150);
    }
    {  // a failing write leaves progress, base and inflight as they were
        Fixture f;
        f.repo.save(progress(130)).get();
        f.repo.setSyncBase(progress(100)).get();
        f.repo.setSyncInflight(progress(120)).get();
        f.t.exec("CREATE TRIGGER fail BEFORE INSERT ON UnlockedBadgeEntity BEGIN SELECT RAISE(ABORT, 'no'); END");
        // Badge x is what sets off the trigger. Progress, base and inflight state change together
        // or not at all, so the old value of each is checked.
        EXPECT_THROW(f.repo.saveFromServerAsBase(progress(150, {"x"}), progress(100)).get(), db::SqlError);
        EXPECT_EQ(f.repo.snapshot().get().totalXp, 130);
        EXPECT_EQ(f.repo.syncBase().get()->totalXp, 100);
        EXPECT_EQ(f.repo.syncInflight().get()->totalXp, 120);
    }
}

TEST(GameStateSync, WipeUserDataClearsProgressAndTheThreeKeysOnly) {
    Fixture f;
    f.repo.save(progress(10, {"theme-x"})).get();
    f.repo.recordAnswer("q", true).get();
    // The progress has no owner yet, so this adopts it and adds the owner key, one of the three
    // that the wipe must remove.
    f.repo.claimOwner("u").get();
    f.repo.setSyncBase(progress(1)).get();
    f.t.q.upsertSetting("display_language", "EN");
    f.repo.wipeUserData().get();
    EXPECT_EQ(f.repo.snapshot().get(), GameState{});
    EXPECT_TRUE(f.t.q.allUnlockedBadges().executeAsList().empty());
    EXPECT_EQ(f.t.q.countAnswerHistory().executeAsOne(), 0);
    EXPECT_EQ(f.t.q.allSettings().executeAsList(), (std::vector<db::SettingEntity>{{"display_language", "EN"}}));
}

TEST(GameStateSync, RebaseCounters) {
    struct Case {
        const char* name;
        int b, l, s, expected;
    };
    // The expected value is server + (local - base), held at zero or above: 150 + 30 = 180, 50 -
    // 30 = 20, and 10 - 50 = -40 becomes 0.
    for (const auto& c : {Case{"gain on both sides", 100, 130, 150, 180}, Case{"spent locally", 50, 20, 50, 20},
                          Case{"never below zero", 50, 0, 10, 0}}) {
        GameState b, l, s;
        // The same number goes into seven counters, so each case checks the rule for every one of
        // them.
        b.totalXp = b.gems = b.totalAnswered = b.totalCorrect = b.freeze = b.fifty = b.doubleXp = c.b;
        l.totalXp = l.gems = l.totalAnswered = l.totalCorrect = l.freeze = l.fifty = l.doubleXp = c.l;
        s.totalXp = s.gems = s.totalAnswered = s.totalCorrect = s.freeze = s.fifty = s.doubleXp = c.s;
        auto m = GameStateRepository::rebase(s, b, l);
        for (int v : {m.totalXp, m.gems, m.totalAnswered, m.totalCorrect, m.freeze, m.fifty, m.doubleXp})
            EXPECT_EQ(v, c.expected) << c.name;
    }
    GameState big;
    big.totalXp = 2'000'000'000;
    // The sum is 2,000,000,000 + 2,000,000,000, more than a 32-bit int can hold, so the result
    // stops at the largest int instead of wrapping round.
    EXPECT_EQ(GameStateRepository::rebase(big, GameState{}, big).totalXp, 2'147'483'647);
}

TEST(GameStateSync, RebaseStreaksDatesAndGoal) {
    GameState b, l, s;
    b.bestStreak = 12;
    l.bestStreak = 9;
    s.bestStreak = 7;
    b.dailyStreak = 1;
    l.dailyStreak = 2;
    s.dailyStreak = 5;
    auto m = GameStateRepository::rebase(s, b, l);
    // The larger of local 9 and server 7; the base's 12 plays no part.
    EXPECT_EQ(m.bestStreak, 9);
    // Adding the local change, as for the counters, would give 5 + (2 - 1) = 6; the streak stays
    // at the larger value instead.
    EXPECT_EQ(m.dailyStreak, 5);

    struct Case {
        const char* name;
        std::optional<year_month_day> ld, sd;
        int bx, lx, sx;
        std::optional<year_month_day> expectedDay;
        int todayXp;
    };
    // The later day wins and brings its own todayXp, and a server day beats a missing local one.
    // On equal days, or with both missing, the local gain is added: 30 + (25 - 10) = 45. It stops
    // at zero as well: 5 + (5 - 40) = -30 becomes 0.
    for (const auto& c : {Case{"local later", march(7), march(6), 0, 20, 50, march(7), 20},
                          Case{"server later", march(6), march(7), 0, 20, 50, march(7), 50},
                          Case{"same day sums", march(7), march(7), 10, 25, 30, march(7), 45},
                          Case{"both missing sums", std::nullopt, std::nullopt, 10, 25, 30, std::nullopt, 45},
                          Case{"only server has a day", std::nullopt, march(3), 0, 20, 50, march(3), 50},
                          Case{"same day never below zero", march(7), march(7), 40, 5, 5, march(7), 0}}) {
        GameState B, L, S;
        B.todayXp = c.bx;
        L.lastPlayedDay = c.ld;
        L.todayXp = c.lx;
        S.lastPlayedDay = c.sd;
        S.todayXp = c.sx;
        auto r = GameStateRepository::rebase(S, B, L);
        EXPECT_EQ(r.lastPlayedDay, c.expectedDay) << c.name;
        EXPECT_EQ(r.todayXp, c.todayXp) << c.name;
    }
    // A goal changed locally since the base wins, so 45 beats the server's 60; an unchanged one
    // gives way to the server's.
    for (auto [bg, lg, sg, expected] : {std::tuple{30, 45, 60, 45}, {30, 30, 60, 60}}) {
        GameState B, L, S;
        B.dailyGoalXp = bg;
        L.dailyGoalXp = lg;
        S.dailyGoalXp = sg;
        EXPECT_EQ(GameStateRepository::rebase(S, B, L).dailyGoalXp, expected);
    }
}

TEST(GameStateSync, RebaseBadgesAndSubjects) {
    // Badges are the union of server and local, with b kept once. The base is not consulted, so d
    // does not come back.
    auto m = GameStateRepository::rebase(progress(0, {"a", "b"}), progress(0, {"d"}), progress(0, {"b", "c"}));
    EXPECT_EQ(badgesOf(m), (std::vector<std::string>{"a", "b", "c"}));

    GameState l, b, s;
    l.perSubject.put(Subject::AIR_LAW, SubjectStats{10, 7});
    // A subject missing from base and server counts as zero there, so the local numbers arrive
    // whole.
    EXPECT_EQ(GameStateRepository::rebase(s, b, l).perSubject.getOr(Subject::AIR_LAW, SubjectStats{-1, -1}), (SubjectStats{10, 7}));
    b.perSubject.put(Subject::AIR_LAW, SubjectStats{4, 4});
    // With a base of {4, 4} only the change is carried over: 10 - 4 = 6 answered and 7 - 4 = 3
    // correct.
    EXPECT_EQ(GameStateRepository::rebase(s, b, l).perSubject.getOr(Subject::AIR_LAW, SubjectStats{-1, -1}), (SubjectStats{6, 3}));
    b.perSubject.put(Subject::METEOROLOGY, SubjectStats{1, 1});  // only in the base: dropped
    s.perSubject.put(Subject::NAVIGATION, SubjectStats{2, 2});
    auto r = GameStateRepository::rebase(s, b, l);
    EXPECT_FALSE(r.perSubject.contains(Subject::METEOROLOGY));
    // The server's subject comes first, followed by the one that only local has.
    EXPECT_EQ(r.perSubject.keys(), (std::vector<Subject>{Subject::NAVIGATION, Subject::AIR_LAW}));
}
