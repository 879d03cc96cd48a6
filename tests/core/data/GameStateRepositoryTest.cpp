/*
 * Exercises the game state repository against a test database: storing and reading the state, the
 * daily goal, answer history, reset and the observer stream. Each test builds a Fixture with a
 * fixed clock, so stored timestamps can be compared exactly, and uses its t member to reach the
 * same tables directly, to plant bad cells or failing triggers and to check rows. Repository calls
 * return futures, and get() waits for the result or rethrows the error. Observer callbacks hand
 * their states to the test thread through a mutex or atomics.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/data/GameStateRepository.h"
#include "core/util/IsoTime.h"
#include "tests/core/db/TestDb.h"

using namespace palomir::trainer;
using namespace palomir::trainer::data;
using domain::GameState;
using domain::Subject;
using domain::SubjectStats;
using namespace std::chrono;

namespace {

const auto kNow = sys_days{year{2025} / March / 7} + hours{10};

struct Fixture {
    storetest::TestDb t;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(kNow);
    // Declared last because it is built from the two members above; members are initialised in
    // this order and destroyed in reverse, so the repository goes before its database.
    GameStateRepository repo{t.database, clock};
};

GameState withXp(GameState s, int xp) {
    s.totalXp = xp;
    return s;
}

}  // namespace

TEST(GameStateRepository, EmptyDatabaseReadsAsTheDefaultRecordAndIdentityUpdateCreatesTheRow) {
    Fixture f;
    EXPECT_EQ(f.repo.snapshot().get(), GameState{});
    // The read above gave defaults without writing them; the row comes only with the first update,
    // even one that returns its input unchanged.
    EXPECT_FALSE(f.t.q.gameStateRow().executeAsOneOrNull());
    EXPECT_EQ(f.repo.update([](const GameState& s) { return s; }).get(), GameState{});
    auto row = f.t.q.gameStateRow().executeAsOne();
    EXPECT_EQ(row, (db::GameStateEntity{0, 0, 0, 0, 0, 0, 1, std::nullopt, 0, 30, 1, 2, 1}));
}

TEST(GameStateRepository, StateRoundTripsThroughTheTables) {
    Fixture f;
    GameState s;
    s.totalXp = 1200;
    s.totalAnswered = 40;
    s.totalCorrect = 31;
    s.gems = 7;
    s.bestStreak = 9;
    s.dailyStreak = 4;
    // One day before the clock's date, so the check below shows that the stored day comes from the
    // state and not from the clock.
    s.lastPlayedDay = year{2025} / March / 6;
    s.todayXp = 25;
    s.dailyGoalXp = 45;
    s.freeze = 0;
    s.fifty = 5;
    s.doubleXp = 3;
    s.perSubject.put(Subject::METEOROLOGY, SubjectStats{10, 8});
    s.perSubject.put(Subject::AIR_LAW, SubjectStats{30, 23});
    s.unlockedBadgeIds.insert("first-flight");
    s.unlockedBadgeIds.insert("theme-stealth");
    f.repo.save(s).get();
    EXPECT_EQ(f.repo.dbSnapshot().get(), s);
    EXPECT_EQ(f.t.q.gameStateRow().executeAsOne().lastPlayedDay, std::optional<std::string>("2025-03-06"));
    // The state holds only badge ids; the unlock time is taken from the clock when the badge is
    // written.
    EXPECT_EQ(f.t.q.allUnlockedBadges().executeAsList().at(0).unlockedAt, "2025-03-07T10:00:00Z");
}

TEST(GameStateRepository, SetDailyGoalClampsToFiveTo240) {
    Fixture f;
    // Pairs of given and stored values: 3 is raised to 5, 500 is cut to 240, and both limits pass
    // unchanged. The returned state and the stored cell must agree.
    for (auto [given, stored] : {std::pair{3, 5}, {500, 240}, {45, 45}, {5, 5}, {240, 240}}) {
        EXPECT_EQ(f.repo.setDailyGoal(given).get().dailyGoalXp, stored) << given;
        EXPECT_EQ(f.t.q.gameStateRow().executeAsOne().dailyGoalXp, stored) << given;
    }
}

TEST(GameStateRepository, WritesAddBadgesAndSubjectsButNeverRemoveThem) {
    Fixture f;
    GameState s;
    s.unlockedBadgeIds.insert("a");
    s.perSubject.put(Subject::NAVIGATION, SubjectStats{2, 1});
    f.repo.save(s).get();
    // The second save happens at 11:00, so badge a still showing 10:00 proves that saving it again
    // leaves its row alone.
    f.clock->advance(hours{1});
    GameState other;
    other.unlockedBadgeIds.insert("b");
    other.unlockedBadgeIds.insert("a");
    f.repo.save(other).get();
    auto read = f.repo.snapshot().get();
    EXPECT_TRUE(read.unlockedBadgeIds.contains("a"));
    EXPECT_TRUE(read.unlockedBadgeIds.contains("b"));
    // The fallback {-1, -1} differs from the stored {2, 1}, so a missing entry cannot pass for the
    // stored one.
    EXPECT_EQ(read.perSubject.getOr(Subject::NAVIGATION, SubjectStats{-1, -1}), (SubjectStats{2, 1}));
    for (auto& b : f.t.q.allUnlockedBadges().executeAsList())
        EXPECT_EQ(b.unlockedAt, b.badgeId == "a" ? "2025-03-07T10:00:00Z" : "2025-03-07T11:00:00Z");
}

TEST(GameStateRepository, BadCellsAreSkippedAndTheRestOfTheStateIsKept) {
    Fixture f;
    f.repo.update([](GameState s) { return withXp(s, 77); }).get();
    f.t.exec("INSERT INTO SubjectStatsEntity VALUES ('GLIDING_MAGIC', 5, 5)");
    // The first text is in the wrong notation and 2025-02-30 has the right form but is no calendar
    // day; both read as no day while totalXp stays 77.
    for (const char* bad : {"07.03.2025", "2025-02-30", ""}) {
        f.t.exec(std::string("UPDATE GameStateEntity SET lastPlayedDay = '") + bad + "'");
        auto s = f.repo.snapshot().get();
        EXPECT_FALSE(s.lastPlayedDay) << bad;
        EXPECT_EQ(s.totalXp, 77) << bad;
        EXPECT_TRUE(s.perSubject.empty()) << bad;
    }
    // The row with the unknown subject is left out of the state but stays in the table.
    EXPECT_EQ(f.t.q.allSubjectStats().executeAsList().size(), 1u);
    // The next write repairs the cell.
    f.repo.update([](GameState s) {
        s.lastPlayedDay = year{2025} / March / 7;
        return s;
    }).get();
    EXPECT_EQ(f.t.q.gameStateRow().executeAsOne().lastPlayedDay, std::optional<std::string>("2025-03-07"));
}

TEST(GameStateRepository, FailingTransformOrWriteChangesNothingAndReleasesTheMutex) {
    Fixture f;
    f.repo.update([](GameState s) { return withXp(s, 10); }).get();
    EXPECT_THROW(f.repo.update([](const GameState&) -> GameState { throw std::runtime_error("rule"); }).get(),
                 std::runtime_error);
    // Makes the badge insert fail, so the update has to give up its other changes too: totalXp
    // must read 10 afterwards, not 99.
    f.t.exec("CREATE TRIGGER no_badges BEFORE INSERT ON UnlockedBadgeEntity BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(f.repo.update([](GameState s) {
                     s.unlockedBadgeIds.insert("x");
                     return withXp(s, 99);
                 }).get(),
                 db::SqlError);
    EXPECT_EQ(f.repo.snapshot().get().totalXp, 10);
    // Would wait for ever if one of the failed updates still held the mutex.
    EXPECT_EQ(f.repo.update([](GameState s) { return withXp(s, 11); }).get().totalXp, 11);
}

TEST(GameStateRepository, ConcurrentUpdatesAllTakeEffectInOrder) {
    Fixture f;
    std::vector<async::Future<GameState>> futures;
    // All fifty updates are queued before the first result is awaited, so they compete for the
    // same state.
    for (int i = 0; i < 50; ++i)
        futures.push_back(f.repo.update([](GameState s) {
            s.totalXp += 1;
            s.gems += s.totalXp;  // order-sensitive
            return s;
        }));
    // Future i holds a total of i + 1 only if the updates ran one after another in the order of
    // the calls.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(futures[i].get().totalXp, i + 1);
    auto s = f.repo.snapshot().get();
    EXPECT_EQ(s.totalXp, 50);
    // Each update adds its new totalXp to gems, giving 1 + 2 + ... + 50 = 1275; an update working
    // on a stale state would break the sum.
    EXPECT_EQ(s.gems, 50 * 51 / 2);
}

TEST(GameStateRepository, ResetKeepsOwnedThemesStoredAndSyncKeys) {
    Fixture f;
    GameState s;
    s.totalXp = 500;
    s.unlockedBadgeIds.insert("theme-stealth");
    s.unlockedBadgeIds.insert("first-flight");
    s.perSubject.put(Subject::AIR_LAW, SubjectStats{3, 3});
    f.repo.save(s).get();
    f.repo.recordAnswer("q1", true).get();
    f.repo.setSyncBase(s).get();
    f.repo.reset().get();
    // Reads as the default although the theme badge is still stored: with no game state row, the
    // snapshot leaves the badges out.
    EXPECT_EQ(f.repo.snapshot().get(), GameState{});
    EXPECT_TRUE(f.repo.recentlyAnsweredIds(10).get().empty());
    EXPECT_EQ(f.repo.syncBase().get(), std::optional<GameState>(s));
    // Writes the row again, which brings the kept theme back into view; first-flight was deleted
    // by the reset.
    f.repo.update([](const GameState& g) { return g; }).get();
    auto after = f.repo.snapshot().get();
    EXPECT_EQ(std::vector<std::string>(after.unlockedBadgeIds.begin(), after.unlockedBadgeIds.end()),
              std::vector<std::string>{"theme-stealth"});
}

TEST(GameStateRepository, HistoryReadsGiveLatestAnswersNewestFirst) {
    Fixture f;
    // q1 is answered wrongly and then correctly, and the clock moves on a second after each answer
    // so that newest first is well defined.
    for (auto [id, ok] : {std::pair{"q1", false}, {"q2", true}, {"q1", true}, {"q3", false}}) {
        f.repo.recordAnswer(id, ok);  // not awaited: the reads below wait for queued writes
        f.clock->advance(seconds{1});
    }
    // Only the latest answer to a question counts, so q1's later success takes it off the list.
    EXPECT_EQ(f.repo.recentIncorrectIds(20).get(), std::vector<std::string>{"q3"});
    EXPECT_EQ(f.repo.recentlyAnsweredIds(20).get(), (std::vector<std::string>{"q3", "q1", "q2"}));
    EXPECT_EQ(f.repo.recentlyAnsweredIds(2).get(), (std::vector<std::string>{"q3", "q1"}));
    EXPECT_TRUE(f.repo.recentIncorrectIds(0).get().empty());
    // A limit of zero is valid and gives an empty list; a negative one is an error.
    EXPECT_THROW(f.repo.recentIncorrectIds(-1).get(), std::invalid_argument);
    EXPECT_THROW(f.repo.recentlyAnsweredIds(-1).get(), std::invalid_argument);
    auto rows = f.t.q.answersByDay("+0 minutes", "2025-01-01T00:00:00Z").executeAsList();
    // The daily count takes every answer, both for q1 included: four in all, two of them correct.
    EXPECT_EQ(rows, (std::vector<db::AnswersByDay>{{"2025-03-07", 4, 2}}));
}

TEST(GameStateRepository, ObserveEmitsTheDefaultFirstThenOneConsistentStatePerCommit) {
    Fixture f;
    std::mutex m;
    std::condition_variable cv;
    std::vector<GameState> seen;
    auto sub = f.repo.observe().collect([&](const GameState& s) {
        std::lock_guard lock(m);
        seen.push_back(s);
        cv.notify_all();
    });
    auto waitFor = [&](std::size_t n) {
        std::unique_lock lock(m);
        // Gives up after 60 seconds instead of hanging. The predicate looks at the stored states,
        // so an emission that came before the wait still counts.
        return cv.wait_for(lock, seconds(60), [&] { return seen.size() >= n; });
    };
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(seen[0], GameState{});
    GameState s;
    s.totalXp = 5;
    s.unlockedBadgeIds.insert("b");
    s.perSubject.put(Subject::AIR_LAW, SubjectStats{1, 1});
    f.repo.save(s).get();
    ASSERT_TRUE(waitFor(2));
    // Leaves time for a surplus emission to arrive, since its absence cannot be waited for
    // directly.
    std::this_thread::sleep_for(milliseconds(100));
    {
        std::lock_guard lock(m);
        EXPECT_EQ(seen.size(), 2u);  // one commit over three tables wakes the observer once
        EXPECT_EQ(seen[1], s);
    }
    f.repo.recordAnswer("q", true).get();  // history is not part of the state
    f.t.q.upsertSetting("x", "y");
    std::this_thread::sleep_for(milliseconds(100));
    {
        std::lock_guard lock(m);
        EXPECT_EQ(seen.size(), 2u);
    }
    sub.cancel();
    // This save would have emitted before the cancel; the count must now stay at 2.
    f.repo.save(withXp(s, 6)).get();
    std::this_thread::sleep_for(milliseconds(100));
    std::lock_guard lock(m);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(GameStateRepository, ObserverNeverSeesAHalfWrittenState) {
    Fixture f;
    std::atomic<bool> mixed{false};
    std::atomic<int> emissions{0}, lastXp{-1};
    auto sub = f.repo.observe().collect([&](const GameState& s) {
        ++emissions;
        lastXp = s.totalXp;
        // Every write below keeps these three in step.
        const auto* st = s.perSubject.find(Subject::AIR_LAW);
        const int answered = st ? st->answered : 0;
        // The flag is set and never cleared, so one mixed state among all emissions is enough to
        // fail the test.
        if (answered != s.totalXp || static_cast<int>(s.unlockedBadgeIds.size()) != s.totalXp) mixed = true;
    });
    for (int i = 1; i <= 40; ++i) {
        f.repo.update([i](GameState s) {
            s.totalXp = i;
            s.perSubject.put(Subject::AIR_LAW, SubjectStats{i, i});
            s.unlockedBadgeIds.insert("b" + std::to_string(i));
            return s;
        }).get();
    }
    // The last write's state comes last, however long the observer takes.
    for (int i = 0; i < 60000 && lastXp != 40; ++i) std::this_thread::sleep_for(milliseconds(1));
    sub.cancel();
    EXPECT_EQ(lastXp, 40);
    EXPECT_FALSE(mixed);
    // Asks for just two emissions from forty writes, leaving the observer free to skip states in
    // between.
    EXPECT_GE(emissions, 2);
}

TEST(GameStateRepository, AFailingReadEndsTheStreamWithItsError) {
    Fixture f;
    std::mutex m;
    std::condition_variable cv;
    int values = 0;
    std::exception_ptr failure;
    auto sub = f.repo.observe().collect(
        [&](const GameState&) {
            std::lock_guard lock(m);
            ++values;
            cv.notify_all();
        },
        [&](std::exception_ptr e) {
            std::lock_guard lock(m);
            failure = e;
            cv.notify_all();
        });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, seconds(60), [&] { return values == 1; }));
    }
    f.t.exec("DROP TABLE UnlockedBadgeEntity");
    // The write to the state table wakes the observer, whose new read then fails on the dropped
    // badge table and ends up in the error callback.
    f.t.q.upsertGameState(db::GameStateEntity{});
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, seconds(60), [&] { return failure != nullptr; }));
    EXPECT_THROW(std::rethrow_exception(failure), db::SqlError);
    // The callbacks take the same mutex, so it is released while the next write has its chance to
    // wake them.
    lock.unlock();
    f.t.q.upsertGameState(db::GameStateEntity{});
    std::this_thread::sleep_for(milliseconds(100));
    lock.lock();
    // Still the one value from before the failure: a later write does not restart a stream that
    // ended with an error.
    EXPECT_EQ(values, 1);
}
