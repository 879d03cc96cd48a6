/*
 * Checks what a transaction promises to listeners, to nested calls, to other threads and to a
 * second driver on the same file. Each test opens its own TestDb, writes through the query object
 * and then reads back values or counts notifications. The threaded tests use promises to fix the
 * order of steps, so a write is known to be pending or committed when the other side looks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "core/db/SqlError.h"
#include "tests/core/db/TestDb.h"

using namespace palomir::trainer;
using namespace palomir::trainer::db;
using storetest::TestDb;

namespace {

struct Counter : QueryListener {
    std::atomic<int> told{0};
    void queryResultsChanged() override { ++told; }
};

// Only the xp differs between rows. It is read back as totalXp, which tells which write survived.
GameStateEntity row(std::int64_t xp) { return GameStateEntity{0, xp, 0, 0, 0, 0, 1, std::nullopt, 0, 30, 1, 2, 1}; }

}  // namespace

TEST(Transactions, ListenersAreToldOnceAfterTheOutermostCommitAndNeverAfterRollback) {
    TestDb t;
    auto game = std::make_shared<Counter>();
    auto settings = std::make_shared<Counter>();
    // Listeners attach to the tables a query reads, not to this query object: later calls build
    // new ones and the listener is still told.
    t.q.gameStateRow().addListener(game);
    t.q.allSettings().addListener(settings);

    // A write outside any explicit transaction commits by itself, so it notifies at once.
    t.q.upsertGameState(row(1));
    EXPECT_EQ(game->told, 1);

    t.q.transaction([&] {
        t.q.upsertGameState(row(2));
        // The nested call goes through the database and not the query object, yet it joins the
        // same transaction. Its end is not a commit, so the count is still 1 after it.
        t.database->transaction([&] { t.q.upsertGameState(row(3)); });
        t.q.upsertGameState(row(4));
        EXPECT_EQ(game->told, 1);
    });
    // Three writes and one commit: the count goes from 1 to 2, not to 4.
    EXPECT_EQ(game->told, 2);

    EXPECT_THROW(t.q.transaction([&] {
        t.q.upsertGameState(row(5));
        throw std::runtime_error("boom");
    }),
                 std::runtime_error);
    EXPECT_EQ(game->told, 2);
    // Row 4 was the last one committed. Row 5 was written before the throw and went away with the
    // rollback.
    EXPECT_EQ(t.q.gameStateRow().executeAsOne().totalXp, 4);
    EXPECT_EQ(settings->told, 0);

    t.q.gameStateRow().removeListener(game);
    // This write does commit, so an unchanged count of 2 shows that removal took effect.
    t.q.upsertGameState(row(6));
    EXPECT_EQ(game->told, 2);
}

TEST(Transactions, AListenerOnSeveralTablesIsToldOncePerCommit) {
    TestDb t;
    auto l = std::make_shared<Counter>();
    t.q.answersBySubjectSince("").addListener(l);  // QuestionEntity and AnswerHistoryEntity
    // Both statements touch a table the listener observes, so one notification per table would
    // give 2 here.
    t.q.transaction([&] {
        t.q.recordAnswer("q", 1, "2025-03-07T00:00:00Z");
        t.q.clearQuestions();
    });
    EXPECT_EQ(l->told, 1);
    t.q.resetGameState();  // four tables, one of them observed
    EXPECT_EQ(l->told, 2);
}

TEST(Transactions, AJoinedFailureRollsBackTheWholeTransactionEvenWhenCaught) {
    TestDb t;
    auto l = std::make_shared<Counter>();
    t.q.allSettings().addListener(l);
    // The inner exception is swallowed, so the outer body returns normally. The commit is still
    // refused with a logic_error, because half of the joined work has failed. Neither "a" nor "b"
    // is kept and no listener is told.
    EXPECT_THROW(t.q.transaction([&] {
        t.q.upsertSetting("a", "1");
        try {
            t.q.transaction([&] {
                t.q.upsertSetting("b", "2");
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error&) {
        }
    }),
                 std::logic_error);
    EXPECT_TRUE(t.q.allSettings().executeAsList().empty());
    EXPECT_EQ(l->told, 0);
    // The flag on the inner call rejects being nested. Its body is empty, so the logic_error can
    // only come from the call itself.
    EXPECT_THROW(t.q.transaction([&] { t.q.transaction([] {}, true); }), std::logic_error);
}

TEST(Transactions, ReadsInsideSeeTheTransactionOthersSeeOnlyCommittedDataWithoutWaiting) {
    TestDb t;
    t.q.upsertSetting("k", "old");
    // written says the uncommitted value is in place; checked lets the writer go on to commit.
    // Without the pair, the read of "old" could run before the write or after the commit.
    std::promise<void> written, checked;
    std::thread writer([&] {
        t.q.transaction([&] {
            t.q.upsertSetting("k", "new");
            EXPECT_EQ(t.q.settingByKey("k").executeAsOne(), "new");
            written.set_value();
            checked.get_future().wait();
        });
    });
    written.get_future().wait();
    // The writer holds its transaction until this read is checked: a read
    // that waited for it would run into the busy time-out and throw.
    EXPECT_EQ(t.q.settingByKey("k").executeAsOne(), "old");
    checked.set_value();
    writer.join();
    EXPECT_EQ(t.q.settingByKey("k").executeAsOne(), "new");
}

TEST(Transactions, ASecondWriterWaitsForTheFirstTransaction) {
    TestDb t;
    std::promise<void> inside, release;
    std::atomic<bool> secondDone{false};
    std::thread first([&] {
        t.q.transaction([&] {
            // The write comes before the signal, so the write lock is already held when the second
            // thread starts.
            t.q.upsertSetting("order", "first");
            inside.set_value();
            release.get_future().wait();
        });
    });
    inside.get_future().wait();
    std::thread second([&] {
        t.q.upsertSetting("order", "second");
        secondDone = true;
    });
    // The pause gives the second writer time to finish if nothing held it back. A slow thread
    // start also leaves the flag false, so timing alone cannot make the check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(secondDone);
    release.set_value();
    first.join();
    second.join();
    // "second" must win: its write could only start after "first" was committed.
    EXPECT_EQ(t.q.settingByKey("order").executeAsOne(), "second");
}

TEST(Transactions, ReadTransactionSeesOneSnapshot) {
    TestDb t;
    t.q.upsertSetting("k", "1");
    std::vector<std::string> seen;
    t.driver->readTransaction([&] {
        seen.push_back(t.q.settingByKey("k").executeAsOne());
        // Joining at once means "2" is committed before the next read. That read still returns
        // "1", because the snapshot was fixed earlier. The write has its own thread to stay
        // outside this thread's read transaction.
        std::thread([&] { t.q.upsertSetting("k", "2"); }).join();
        seen.push_back(t.q.settingByKey("k").executeAsOne());
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(t.q.settingByKey("k").executeAsOne(), "2");
}

// Snapshots take their pages mapped or copied as asked, a nested one as its
// outer one does, and each sees every write before it either way.
TEST(Transactions, ReadTransactionsSeeEveryWriteWithPagesMappedOrCopied) {
    TestDb t;
    using Pages = SqliteDriver::ReadPages;
    auto mapping = [&] {
        // Starts at -1 so that a missing result row differs from 0, which SQLite reports when
        // memory mapping is off.
        std::int64_t bytes = -1;
        t.driver->query(SqliteDriver::kNoCache, "mmap", "PRAGMA mmap_size", {},
                        [&](const SqlRow& r) { bytes = r.int64(0); });
        return bytes;
    };
    int written = 0;
    // The order covers each change between rounds: copied to mapped, mapped to mapped, mapped to
    // copied, and back to mapped. A setting left over from the round before would show up.
    for (Pages pages : {Pages::Copied, Pages::Mapped, Pages::Mapped, Pages::Copied, Pages::Mapped}) {
        // The round before left "later" in the row, so reading the new number proves that this
        // write is seen.
        t.q.upsertSetting("k", std::to_string(++written));
        t.driver->readTransaction(
            [&] {
                EXPECT_EQ(pages == Pages::Mapped, mapping() > 0) << written;
                EXPECT_EQ(t.q.settingByKey("k").executeAsOne(), std::to_string(written));
                std::thread([&] { t.q.upsertSetting("k", "later"); }).join();
                // Asks for the opposite kind of pages on purpose. The checks inside still expect
                // the outer kind, and the old value despite the "later" just committed.
                t.driver->readTransaction(
                    [&] {
                        EXPECT_EQ(pages == Pages::Mapped, mapping() > 0) << written;
                        EXPECT_EQ(t.q.settingByKey("k").executeAsOne(), std::to_string(written));
                    },
                    pages == Pages::Mapped ? Pages::Copied : Pages::Mapped);
            },
            pages);
        EXPECT_EQ(t.q.settingByKey("k").executeAsOne(), "later");
    }
}

TEST(Transactions, AnotherProcessHoldingTheWriteLockIsWaitedFor) {
    TestDb t;
    t.q.upsertSetting("k", "1");
    // A second driver on the same file shares no state with the first in memory, so the two can
    // only meet at SQLite's file lock, as two processes would.
    auto other = storetest::openDriver(t.path);
    std::promise<void> inside;
    std::thread holder([&] {
        other->transaction([&] {
            other->execute(SqliteDriver::kNoCache, "UPDATE SettingEntity SET value = 'other'", {});
            inside.set_value();
            // Must stay well below the driver's busy timeout, or the waiting write would throw.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
    });
    inside.get_future().wait();
    EXPECT_NO_THROW(t.q.upsertSetting("k", "mine"));  // waits within the busy timeout
    holder.join();
    // The other driver's update is committed first, then overwritten, so "mine" is the final
    // value.
    EXPECT_EQ(t.q.settingByKey("k").executeAsOne(), "mine");
}
