/*
 * Breaks off database writes in forked child processes and checks from the parent what the file
 * holds afterwards. Each child opens its own driver on a path in a temp directory; the parent
 * waits for it to die, opens the same file again, runs SQLite's integrity check and reads the data
 * through the repositories. What it reads must be one whole commit, never a mixture of two. The
 * file is the meeting point of both processes, with a one-byte pipe added where the parent has to
 * know that writes are under way.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "core/data/GameStateRepository.h"
#include "core/data/QuestionRepository.h"
#include "core/usecase/SeedDecoder.h"
#include "tests/core/db/TestDb.h"

using namespace palomir::trainer;
using namespace palomir::trainer::data;
using domain::GameState;
using domain::Subject;
using domain::SubjectStats;

namespace {

// Every state the child writes keeps these in step: xp = n, the subject's
// answered = n, and badges b1..bn.
GameState stateFor(int n) {
    GameState s;
    s.totalXp = n;
    s.totalAnswered = n;
    s.perSubject.put(Subject::AIR_LAW, SubjectStats{n, n});
    for (int i = 1; i <= n; ++i) s.unlockedBadgeIds.insert("b" + std::to_string(i));
    return s;
}

// Rebuilds the state from its own totalXp and compares the whole, so a badge or counter from
// another commit shows as a mismatch. With totalXp 3 it must equal stateFor(3): AIR_LAW at {3, 3}
// and badges b1 to b3. Zero is a separate case because stateFor(0) would put an AIR_LAW entry that
// the default state lacks.
bool consistent(const GameState& s) {
    if (s.totalXp == 0) return s == GameState{};
    return s == stateFor(s.totalXp);
}

std::string integrity(const std::string& path) {
    auto d = storetest::openDriver(path);
    std::string out;
    // SQLite answers with the single row "ok" for a sound file and with rows of problem text
    // otherwise. Joining the rows makes any such text fail the callers' comparison with "ok".
    d->query(db::SqliteDriver::kNoCache, "integrity", "PRAGMA integrity_check", {},
             [&](const db::SqlRow& r) { out += r.text(0); });
    return out;
}

// Runs `body` in a child process on its own worker pool; the child never returns.
template <class F>
pid_t spawn(F body) {
    // Only the calling thread lives on in the child, and a SQLite connection must not be carried
    // across a fork, so callers let go of their driver and pool first and the body opens its own.
    pid_t pid = fork();
    if (pid == 0) {
        body();
        // Skips the destructors of objects copied from the parent and the flushing of its buffered
        // output, and keeps the child from running on into the rest of the tests.
        _exit(0);
    }
    return pid;
}

}  // namespace

TEST(Crash, ChildExitingInsideAProgressWriteLeavesTheOldState) {
    storetest::TempDir dir;
    const auto path = dir.file("palomir.db");
    {
        // Driver and pool end with this block, before the fork, and get() has waited for state 3,
        // the baseline that must survive.
        auto d = storetest::openDriver(path);
        async::WorkerPool pool(1);
        GameStateRepository(db::PalomirDatabase::invoke(d), Clock::system(), pool).save(stateFor(3)).get();
    }
    pid_t pid = spawn([&] {
        auto d = storetest::openDriver(path);
        auto database = db::PalomirDatabase::invoke(d);
        auto& q = database->palomirDatabaseQueries();
        q.transaction([&] {
            // These two rows belong to state 4 but badge b4 is still to come, so any part that
            // leaked out would make the final comparison with state 3 fail.
            q.upsertGameState(db::GameStateEntity{0, 4, 4, 0, 0, 0, 1, std::nullopt, 0, 30, 1, 2, 1});
            q.upsertSubjectStats("AIR_LAW", 4, 4);
            _exit(3);  // dies before the badge and the commit
        });
    });
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Code 3 shows that the child died inside the transaction; a body that returned would give 0.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    EXPECT_EQ(integrity(path), "ok");
    async::WorkerPool pool(1);
    auto d = storetest::openDriver(path);
    EXPECT_EQ(GameStateRepository(db::PalomirDatabase::invoke(d), Clock::system(), pool).snapshot().get(), stateFor(3));
}

TEST(Crash, SigkillDuringUpdatesLeavesOldOrNewStateAndAnIntactFile) {
    // The fixed seed repeats the same delays on every run, though where in a write the kill lands
    // still depends on scheduling.
    std::mt19937 rng(7);
    for (int round = 0; round < 6; ++round) {
        storetest::TempDir dir;
        const auto path = dir.file("palomir.db");
        int pipeFd[2];
        ASSERT_EQ(pipe(pipeFd), 0);
        pid_t pid = spawn([&] {
            close(pipeFd[0]);
            async::WorkerPool pool(2);
            GameStateRepository repo(db::PalomirDatabase::invoke(storetest::openDriver(path)), Clock::system(), pool);
            // Only the signal ends this loop. Each get() waits for its update, so state 2 is
            // finished before the byte goes out.
            for (int n = 1;; ++n) {
                repo.update([n](const GameState&) { return stateFor(n); }).get();
                if (n == 2) (void)!write(pipeFd[1], "x", 1);  // running: the parent may start its clock
            }
        });
        // With the parent's copy of the write end closed, a child that dies early makes the read
        // return 0 and the assertion fail, instead of blocking the test for ever.
        close(pipeFd[1]);
        char c;
        ASSERT_EQ(read(pipeFd[0], &c, 1), 1);
        close(pipeFd[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 120)(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));

        async::WorkerPool pool(1);
        auto d = storetest::openDriver(path);
        GameState s = GameStateRepository(db::PalomirDatabase::invoke(d), Clock::system(), pool).snapshot().get();
        // State 2 was finished before the byte was sent, so a lower total would mean a lost
        // commit.
        EXPECT_GE(s.totalXp, 2) << "round " << round;
        EXPECT_TRUE(consistent(s)) << "round " << round << ": " << s.toString();
        d.reset();
        EXPECT_EQ(integrity(path), "ok") << "round " << round;
    }
}

// A first start killed while the seed's transaction is open, its pages
// already spilling to the log: the next open finds the old catalogue whole.
TEST(Crash, SeedKilledBeforeItsCommitLeavesTheOldCatalogue) {
    storetest::TempDir dir;
    const auto path = dir.file("palomir.db");
    std::string seed = "[";
    for (int i = 0; i < 3000; ++i) {
        seed += std::string(i ? "," : "") + R"({"id":"n)" + std::to_string(i) +
                R"(","subject":"AIR_LAW","correctIndex":0,"translations":{"EN":{"q":")" + std::string(2000, 'q') +
                R"(","options":["a","b","c","d"]}}})";
    }
    seed += "]";
    {
        auto driver = storetest::openDriver(path);
        auto database = db::PalomirDatabase::invoke(driver);
        async::WorkerPool pool(1);
        QuestionRepository(database, JsonModule::json(), pool)
            .replaceAll({domain::Question("old", Subject::AIR_LAW, 0,
                                          [] {
                                              domain::Translations t;
                                              t.put("EN", domain::QuestionText{"?", {"a", "b", "c", "d"}});
                                              return t;
                                          }())},
                        "full")
            .get();
        // The last row never gets stored: its insert counts a table against itself, endlessly.
        driver->execute(db::SqliteDriver::kNoCache, "CREATE TABLE Filler(x)", {});
        // Ten filler rows per stored question: with the one old question that makes 10 rows, and
        // the trigger's join of eleven copies has 10^11 combinations to count.
        driver->execute(db::SqliteDriver::kNoCache,
                        "INSERT INTO Filler(x) SELECT 1 FROM QuestionEntity a, (SELECT 1 UNION ALL SELECT 2 UNION ALL "
                        "SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL "
                        "SELECT 8 UNION ALL SELECT 9 UNION ALL SELECT 10)",
                        {});
        // Fires only for the last id the seed loop builds (i = 2999), so the import cannot get
        // past that row to its commit.
        driver->execute(db::SqliteDriver::kNoCache,
                        "CREATE TRIGGER stall BEFORE INSERT ON QuestionEntity WHEN NEW.id = 'n2999' BEGIN "
                        "SELECT count(*) FROM Filler a, Filler b, Filler c, Filler d, Filler e, Filler f, Filler g, "
                        "Filler h, Filler i, Filler j, Filler k; END",
                        {});
    }
    const pid_t child = spawn([&] {
        auto driver = storetest::openDriver(path);
        auto database = db::PalomirDatabase::invoke(driver);
        async::WorkerPool pool(1);
        auto catalogue = std::make_shared<SeedCatalogue>(usecase::SeedDecoder::decodeStored(seed));
        QuestionRepository(database, JsonModule::json(), pool).replaceAll(catalogue, "full").get();
    });
    // A failed fork gives -1, and kill with -1 would signal every process this user may signal, so
    // the test has to stop here first.
    ASSERT_GT(child, 0);
    // Killed once the uncommitted rows fill the log well past the writer's cache.
    std::error_code ec;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::filesystem::file_size(path + "-wal", ec) < (2u << 20) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(std::filesystem::file_size(path + "-wal", ec), 2u << 20);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Had the import finished, the child would have left through _exit and this would fail.
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(integrity(path), "ok");
    auto driver = storetest::openDriver(path);
    auto database = db::PalomirDatabase::invoke(driver);
    async::WorkerPool pool(1);
    QuestionRepository repo(database, JsonModule::json(), pool);
    const auto stored = repo.all().get();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id(), "old");
    // Both imports pass the marker "full", so it is the id above that tells which catalogue is
    // stored.
    EXPECT_EQ(repo.seedRecord().get(), std::optional<std::string>("full"));
}
