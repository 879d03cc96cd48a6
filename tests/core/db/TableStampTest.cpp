// A table's stamp moves with every write that may change its rows, whoever
// writes, and stays put for reads and for writes to other tables.
#include <gtest/gtest.h>

#include <functional>

#include "tests/core/db/TestDb.h"

using namespace palomir::trainer;
using db::SqliteDriver;

// Each case compares the stamp before and after one step on a database of its own, so the fixed id
// 'x' never collides with an earlier insert.
TEST(TableStamp, MovesWithWritesToTheTableOnly) {
    struct Case {
        const char* what;
        std::function<void(storetest::TestDb&)> step;
        // True means the stamp has to change, even where no row did, as with the update that
        // matches nothing.
        bool moves;
    };
    const std::string insert =
        "INSERT INTO QuestionEntity(id, subjectId, translations, correctIndex) VALUES ('x', 'NAVIGATION', '{}', 0)";
    const std::vector<Case> cases{
        {"insert", [&](storetest::TestDb& t) { t.exec(insert); }, true},
        {"update of no row", [](storetest::TestDb& t) { t.exec("UPDATE QuestionEntity SET licenses = '' WHERE 0"); },
         true},
        {"delete of every row", [](storetest::TestDb& t) { t.exec("DELETE FROM QuestionEntity"); }, true},
        {"cached statement run again",
         [](storetest::TestDb& t) { t.q.clearQuestions(); }, true},
        {"script", [&](storetest::TestDb& t) { t.driver->executeScript(insert + ";"); }, true},
        {"transaction", [&](storetest::TestDb& t) { t.driver->transaction([&] { t.exec(insert); }); }, true},
        {"rolled-back transaction",
         [&](storetest::TestDb& t) {
             // The exception undoes the insert and leaves transaction(), yet the stamp must still
             // move: a needless change is accepted, a missed one is not.
             EXPECT_ANY_THROW(t.driver->transaction([&] {
                 t.exec(insert);
                 throw std::runtime_error("stop");
             }));
         },
         true},
        {"another connection",
         [&](storetest::TestDb& t) { storetest::openDriver(t.path)->execute(SqliteDriver::kNoCache, insert, {}); },
         true},
        {"read", [](storetest::TestDb& t) { t.q.allQuestions().executeAsList(); }, false},
        {"answer", [](storetest::TestDb& t) { t.q.recordAnswer("x", 1, "2025-01-01T00:00:00Z"); }, false},
        {"setting in a transaction",
         [](storetest::TestDb& t) { t.driver->transaction([&] { t.q.upsertSetting("k", "v"); }); }, false},
        {"index", [](storetest::TestDb& t) { t.exec("CREATE INDEX IF NOT EXISTS t_lic ON QuestionEntity(licenses)"); },
         false},
    };
    for (const auto& c : cases) {
        storetest::TestDb t;
        t.q.clearQuestions();  // the cached statement is prepared before
        const auto before = t.driver->tableStamp("QuestionEntity");
        // Two absent stamps would compare equal and pass as "not moved", so there must be one to
        // begin with.
        ASSERT_TRUE(before);
        c.step(t);
        const auto after = t.driver->tableStamp("QuestionEntity");
        EXPECT_EQ(after != before, c.moves) << c.what;
        // Table names are matched without regard to case, as in SQLite, and nothing is written
        // between the two reads.
        EXPECT_EQ(t.driver->tableStamp("questionentity"), after) << c.what;
    }
}

TEST(TableStamp, NoneInsideAWriteTransaction) {
    storetest::TestDb t;
    // The stamp is withheld while the transaction is open, even though it writes nothing, and is
    // available again once it ends.
    t.driver->transaction([&] { EXPECT_FALSE(t.driver->tableStamp("QuestionEntity")); });
    EXPECT_TRUE(t.driver->tableStamp("QuestionEntity"));
}
