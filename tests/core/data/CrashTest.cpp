#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "core/data/GameStateRepository.h"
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

bool consistent(const GameState& s) {
    if (s.totalXp == 0) return s == GameState{};
    return s == stateFor(s.totalXp);
}

std::string integrity(const std::string& path) {
    auto d = storetest::openDriver(path);
    std::string out;
    d->query(db::SqliteDriver::kNoCache, "integrity", "PRAGMA integrity_check", {},
             [&](const db::SqlRow& r) { out += r.text(0); });
    return out;
}

// Runs `body` in a child process on its own worker pool; the child never returns.
template <class F>
pid_t spawn(F body) {
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    return pid;
}

}  // namespace

TEST(Crash, ChildExitingInsideAProgressWriteLeavesTheOldState) {
    storetest::TempDir dir;
    const auto path = dir.file("palomir.db");
    {
        auto d = storetest::openDriver(path);
        async::WorkerPool pool(1);
        GameStateRepository(db::PalomirDatabase::invoke(d), Clock::system(), pool).save(stateFor(3)).get();
    }
    pid_t pid = spawn([&] {
        auto d = storetest::openDriver(path);
        auto database = db::PalomirDatabase::invoke(d);
        auto& q = database->palomirDatabaseQueries();
        q.transaction([&] {
            q.upsertGameState(db::GameStateEntity{0, 4, 4, 0, 0, 0, 1, std::nullopt, 0, 30, 1, 2, 1});
            q.upsertSubjectStats("AIR_LAW", 4, 4);
            _exit(3);  // dies before the badge and the commit
        });
    });
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    EXPECT_EQ(integrity(path), "ok");
    async::WorkerPool pool(1);
    auto d = storetest::openDriver(path);
    EXPECT_EQ(GameStateRepository(db::PalomirDatabase::invoke(d), Clock::system(), pool).snapshot().get(), stateFor(3));
}

TEST(Crash, SigkillDuringUpdatesLeavesOldOrNewStateAndAnIntactFile) {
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
            for (int n = 1;; ++n) {
                repo.update([n](const GameState&) { return stateFor(n); }).get();
                if (n == 2) (void)!write(pipeFd[1], "x", 1);  // running: the parent may start its clock
            }
        });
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
        EXPECT_GE(s.totalXp, 2) << "round " << round;
        EXPECT_TRUE(consistent(s)) << "round " << round << ": " << s.toString();
        d.reset();
        EXPECT_EQ(integrity(path), "ok") << "round " << round;
    }
}
