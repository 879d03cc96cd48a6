/*
 * Checks how a database file is created, opened, refused and left alone when something is wrong
 * with it. Many tests prepare a file in a TempDir, often through plain sqlite3 calls, then open it
 * with the driver and compare rows, errors or raw bytes. Making a driver does not report a bad
 * file; the error comes from open() or from the first query. Tests that compare bytes drop the
 * driver first, so that anything written on closing would show as well.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/db/SqlError.h"
#include "tests/core/db/TestDb.h"

using namespace palomir::trainer;
using namespace palomir::trainer::db;
using storetest::TempDir;
using storetest::TestDb;

namespace {

// The filter hides tables that SQLite keeps for itself, such as sqlite_sequence. Sorting by name
// lets callers compare against a fixed list.
std::vector<std::string> names(SqliteDriver& d, const std::string& type) {
    std::vector<std::string> out;
    d.query(SqliteDriver::kNoCache, "names",
            "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name", {type},
            [&](const SqlRow& r) { out.push_back(r.text(0)); });
    return out;
}

// The table name is joined into the text because SQL parameters can stand for values but not for
// identifiers.
std::int64_t count(SqliteDriver& d, const std::string& table) {
    std::int64_t n = 0;
    d.query(SqliteDriver::kNoCache, "count", "SELECT COUNT(*) FROM " + table, {},
            [&](const SqlRow& r) { n = r.int64(0); });
    return n;
}

// Writes user_version straight into a fresh SQLite file, as another build would.
void stampVersion(const std::string& path, int version, const char* extraSql = nullptr) {
    // sqlite3_open creates the file if it is absent and otherwise opens it, so this also serves to
    // alter a file the driver has already made and closed.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // The extra SQL may hold several statements, as sqlite3_exec runs them one after another.
    if (extraSql) {
        ASSERT_EQ(sqlite3_exec(raw, extraSql, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ASSERT_EQ(sqlite3_exec(raw, ("PRAGMA user_version = " + std::to_string(version)).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
}

// Binary mode keeps each byte as it is. A file that cannot be opened yields an empty string, and a
// write-ahead log beside the database is not included.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(Schema, FreshFileHasSixEmptyTablesTheTalliesTheirIndexesAndVersionOne) {
    TestDb t;
    EXPECT_EQ(t.driver->userVersion(), 1);
    // The whole list is compared, so a table added to the schema fails here until it is listed,
    // and the same goes for the triggers and indexes below.
    EXPECT_EQ(names(*t.driver, "table"),
              (std::vector<std::string>{"AnswerHistoryEntity", "AnswerQuarterEntity", "AnswerQuarterSubjectEntity",
                                        "AnsweredQuestionEntity", "GameStateEntity", "QuestionEntity",
                                        "QuestionKeySnapshotEntity", "QuestionMovedEntity", "SettingEntity",
                                        "SubjectStatsEntity", "UnlockedBadgeEntity"}));
    EXPECT_EQ(names(*t.driver, "trigger"),
              (std::vector<std::string>{"AnswerHistoryEntity_tally_delete", "AnswerHistoryEntity_tally_insert",
                                        "AnswerHistoryEntity_tally_update", "QuestionEntity_keys_delete",
                                        "QuestionEntity_keys_insert", "QuestionEntity_keys_update",
                                        "QuestionEntity_tally_delete", "QuestionEntity_tally_insert",
                                        "QuestionEntity_tally_update"}));
    EXPECT_EQ(names(*t.driver, "index"),
              (std::vector<std::string>{"AnswerHistoryEntity_answeredAt_wasCorrect_questionId",
                                        "AnswerHistoryEntity_question", "QuestionEntity_id_subject_licenses",
                                        "QuestionEntity_subject", "QuestionEntity_subject_id_licenses"}));
    for (auto table : {"AnswerHistoryEntity", "AnswerQuarterEntity", "AnswerQuarterSubjectEntity",
                       "AnsweredQuestionEntity", "GameStateEntity", "QuestionEntity", "QuestionKeySnapshotEntity",
                       "QuestionMovedEntity", "SettingEntity", "SubjectStatsEntity", "UnlockedBadgeEntity"})
        EXPECT_EQ(count(*t.driver, table), 0) << table;
    std::string mode;
    t.driver->query(SqliteDriver::kNoCache, "mode", "PRAGMA journal_mode", {},
                    [&](const SqlRow& r) { mode = r.text(0); });
    EXPECT_EQ(mode, "wal");
}

TEST(Schema, SecondOpenKeepsRowsAndCreatesNothing) {
    TempDir dir;
    const auto path = dir.file("palomir.db");
    {
        // The block closes this driver before the second one opens, so the setting can only come
        // from the file.
        auto d = storetest::openDriver(path);
        PalomirDatabaseQueries(d).upsertSetting("k", "v");
    }
    auto d = storetest::openDriver(path);
    // Creating the tables again would have failed on the existing ones, so a readable row also
    // shows that the second open skipped creation.
    EXPECT_EQ(PalomirDatabaseQueries(d).settingByKey("k").executeAsOneOrNull(), std::optional<std::string>("v"));
    EXPECT_EQ(d->userVersion(), 1);
}

TEST(Schema, NewerVersionIsRefusedNamingFileAndVersionsAndLeftUntouched) {
    TempDir dir;
    const auto path = dir.file("palomir.db");
    stampVersion(path, 2, "CREATE TABLE Kept(x); INSERT INTO Kept VALUES (42);");
    const auto before = bytesOf(path);
    auto d = storetest::openDriver(path);
    // The second attempt uses the same driver: a refused open must not leave it half open, and it
    // has to give the same reason again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            PalomirDatabaseQueries(d).countQuestions().executeAsOne();
            FAIL() << "opened a newer file";
        } catch (const DatabaseOpenError& e) {
            EXPECT_EQ(e.reason(), "Database version 2 newer than config version 1");
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        }
    }
    // Closing comes before the comparison, so a change made while letting go of the file would be
    // caught too.
    d.reset();
    EXPECT_TRUE(bytesOf(path) == before);
}

TEST(Schema, NegativeVersionIsMigratedWithoutChangesAndStampedOne) {
    TempDir dir;
    const auto path = dir.file("palomir.db");
    // Only version 0 stands for a new file. At -3 the file counts as an existing one, so no tables
    // are created: Kept stays the only table and just the version changes.
    stampVersion(path, -3, "CREATE TABLE Kept(x);");
    auto d = storetest::openDriver(path);
    EXPECT_EQ(d->userVersion(), 1);
    EXPECT_EQ(names(*d, "table"), std::vector<std::string>{"Kept"});
}

TEST(Schema, CorruptOrForeignFileFailsClearlyAndIsNeverRewritten) {
    struct Case {
        const char* name;
        std::string content;
    };
    // The signature of an SQLite file is these 15 characters and a zero byte. The zero is appended
    // separately because the literal's own terminator does not become part of the string. The
    // second case thus looks like a database at first and breaks on what follows.
    std::string header = "SQLite format 3";
    header.push_back('\0');
    const Case cases[] = {
        {"text", std::string(8192, 'x')},
        {"torn header", header + std::string(4096, '\x7f')},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = dir.file("palomir.db");
        { std::ofstream(path, std::ios::binary) << c.content; }
        // Nothing is thrown here even for a file of plain text; the refusal is expected from
        // open() below.
        auto d = storetest::openDriver(path);
        try {
            d->open();
            FAIL() << c.name << ": opened";
        } catch (const DatabaseOpenError& e) {
            EXPECT_EQ(e.path(), path) << c.name;
            EXPECT_FALSE(e.reason().empty()) << c.name;
        }
        d.reset();
        EXPECT_TRUE(bytesOf(path) == c.content) << c.name;
    }
}

TEST(Schema, UnreachableFolderFailsNamingTheFile) {
    TempDir dir;
    // Neither folder exists, and open() has to report that rather than create them.
    const auto path = dir.file("missing/sub/palomir.db");
    auto d = storetest::openDriver(path);
    try {
        d->open();
        FAIL();
    } catch (const DatabaseOpenError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
}

TEST(Schema, CreateOnAnExistingTableFailsAndRollsBack) {
    TempDir dir;
    const auto path = dir.file("palomir.db");
    // Version 0 sends the driver down the path for a new file, where creating the tables runs into
    // this SettingEntity.
    stampVersion(path, 0, "CREATE TABLE SettingEntity(key TEXT);");
    auto d = storetest::openDriver(path);
    EXPECT_THROW(d->open(), DatabaseOpenError);
    d.reset();
    // The driver cannot open this file, so a plain connection looks at what the failed attempt
    // left behind.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // Starting at -1 keeps a query that never reached the callback from passing as a count.
    int tables = -1;
    sqlite3_exec(
        raw, "SELECT COUNT(*) FROM sqlite_master WHERE type='table'",
        [](void* out, int, char** v, char**) {
            *static_cast<int*>(out) = std::atoi(v[0]);
            // Any other value would make sqlite3_exec stop and report an abort.
            return 0;
        },
        &tables, nullptr);
    sqlite3_close(raw);
    EXPECT_EQ(tables, 1);  // QuestionEntity was created and rolled back
}

TEST(Schema, HistoryIdsAreNeverReusedAfterDeletingEverything) {
    TestDb t;
    t.q.recordAnswer("q1", 1, "2025-03-07T10:00:00Z");
    t.q.recordAnswer("q2", 0, "2025-03-07T10:00:01Z");
    // Ids 1 and 2 are used up. An ordinary SQLite row id would start again at 1 once the table is
    // empty, so the 3 expected below shows that the highest id is remembered.
    t.exec("DELETE FROM AnswerHistoryEntity");
    t.q.recordAnswer("q3", 1, "2025-03-07T10:00:02Z");
    std::int64_t id = 0;
    t.driver->query(SqliteDriver::kNoCache, "id", "SELECT id FROM AnswerHistoryEntity", {},
                    [&](const SqlRow& r) { id = r.int64(0); });
    EXPECT_EQ(id, 3);
}

TEST(Schema, ConstraintsAreEnforced) {
    TestDb t;
    QuestionEntity q{"1", "AIR_LAW", "{}", 0, "", std::nullopt, "", 1, 1};
    t.q.insertQuestion(q);
    // A plain insert refuses an id that is already there, while the upsert below replaces the row
    // and reports one change.
    EXPECT_THROW(t.q.insertQuestion(q), SqlError);
    q.subjectId = "METEOROLOGY";
    EXPECT_EQ(t.q.upsertQuestion(q), 1);
    EXPECT_EQ(t.q.questionById("1").executeAsOne().subjectId, "METEOROLOGY");
    EXPECT_THROW(t.exec("INSERT INTO SettingEntity(key, value) VALUES ('a', NULL)"), SqlError);
}

TEST(Schema, DamageFoundLaterFailsNamingTheFileAndChangesNothing) {
    TempDir dir;
    const auto path = dir.file("palomir.db");
    {
        auto d = storetest::openDriver(path);
        PalomirDatabaseQueries q(d);
        // One transaction for all 2000 answers means one commit instead of 2000.
        q.transaction([&] {
            for (int i = 0; i < 2000; ++i) q.recordAnswer("question-" + std::to_string(i), 1, "2025-03-07T00:00:00Z");
        });
        // The checkpoint moves the pages from the write-ahead log into the main file and empties
        // the log. Otherwise sound pages in the log could hide the damage done to the file.
        d->execute(SqliteDriver::kNoCache, "PRAGMA wal_checkpoint(TRUNCATE)", {});
    }
    std::string bytes = bytesOf(path);
    // There must be plenty of file beyond the first three blocks of 4096 bytes, which stay whole;
    // from there on every seventh byte is overwritten.
    ASSERT_GT(bytes.size(), 4096u * 8);
    // Scribble over the tail pages (table and index b-trees), keep the header page.
    for (std::size_t i = 4096 * 3; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(0xA5);
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
    auto d = storetest::openDriver(path);
    // Damage may be noticed while opening or only when a query reaches a broken page, so either
    // error is accepted as long as it names the file. The two reads take different ways through
    // the data, and one of them has to fail.
    try {
        PalomirDatabaseQueries(d).recentlyAnsweredQuestionIds(-1).executeAsList();
        PalomirDatabaseQueries(d).countAnswerHistory().executeAsOne();
        FAIL() << "damage went unnoticed";
    } catch (const DatabaseCorruptError& e) {
        EXPECT_EQ(e.path(), path);
    } catch (const DatabaseOpenError& e) {
        EXPECT_EQ(e.path(), path);
    }
    d.reset();
    EXPECT_TRUE(bytesOf(path) == bytes);
}

// Settling moved questions' tallies (each open does) commits only when some
// wait: with none, another connection sees no change, where emptying the
// empty list rewrote its page and every start synced a write of the log.
TEST(Schema, SettlingCommitsOnlyWhenMovedQuestionsWait) {
    for (const bool waiting : {false, true}) {
        TestDb t;
        // The row is added after TestDb has opened the file, since the settling done on opening
        // would already have removed it.
        if (waiting) t.exec("INSERT INTO QuestionMovedEntity(questionId) VALUES ('q1')");
        // data_version changes when some other connection commits and not for a connection's own
        // writes, so the watcher must be separate from the driver.
        sqlite3* watcher = nullptr;
        ASSERT_EQ(sqlite3_open(t.path.c_str(), &watcher), SQLITE_OK);
        auto dataVersion = [&] {
            // Preparing and finalizing on each call leaves no read open on the watcher between the
            // two measurements.
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(watcher, "PRAGMA data_version", -1, &st, nullptr);
            sqlite3_step(st);
            const auto v = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
            return v;
        };
        // The first write after the file was made starts the log afresh,
        // which the watcher counts as a change: an empty one takes that turn.
        t.driver->transaction([] {});
        const auto before = dataVersion();
        settleMovedQuestions(*t.driver);
        EXPECT_EQ(count(*t.driver, "QuestionMovedEntity"), 0) << waiting;
        // The version may differ only in the round with a waiting question. The list is empty
        // after both rounds, so the row count alone could not tell them apart.
        EXPECT_EQ(dataVersion() != before, waiting);
        sqlite3_close(watcher);
    }
}

// A file of the right version whose tables were changed outside the app (by
// hand, another program, an old copy): the check names what is missing and
// stops writes, where reads of the progress had failed one by one unexplained.
TEST(Schema, CheckNamesATableOrColumnMissingFromAVersionedFile) {
    struct Case {
        const char* name;
        const char* change;
        const char* named;
    };
    // The third case keeps the table but renames its column, so looking for table names alone
    // would find nothing wrong.
    const Case cases[] = {
        {"table dropped", "DROP TABLE GameStateEntity", "table GameStateEntity"},
        {"column dropped", "ALTER TABLE GameStateEntity DROP COLUMN powerUpDoubleXp", "GameStateEntity.powerUpDoubleXp"},
        {"table of another shape",
         "DROP TABLE SubjectStatsEntity; CREATE TABLE SubjectStatsEntity(subject TEXT, answered, correct)",
         "SubjectStatsEntity.subjectId"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = dir.file("palomir.db");
        { storetest::openDriver(path)->open(); }
        // The version is written again as 1, so the file still claims the current schema and
        // opening it gives no reason to create or migrate anything.
        stampVersion(path, 1, c.change);
        auto d = storetest::openDriver(path);
        // quickCheck returns a text when something is wrong and nullopt when it finds no problem.
        const auto problem = d->quickCheck();
        ASSERT_TRUE(problem) << c.name;
        EXPECT_NE(problem->find(c.named), std::string::npos) << c.name << ": " << *problem;
        EXPECT_NE(problem->find("missing"), std::string::npos) << c.name << ": " << *problem;
    }
    // A sound file: indexes and the tallies are the app's own to rebuild.
    TempDir dir;
    const auto path = dir.file("palomir.db");
    { storetest::openDriver(path)->open(); }
    stampVersion(path, 1, "DROP TABLE AnswerQuarterEntity; DROP INDEX QuestionEntity_subject");
    auto d = storetest::openDriver(path);
    EXPECT_EQ(d->quickCheck(), std::nullopt);
}

// A file the app cannot write (left read-only, owned by another user after a
// run with sudo, on a read-only disk) is refused at the start with that
// reason: it had opened, and every round then ended in a notice blaming a
// full disk, with nothing saved. Root writes past file modes, so as root the
// file lies on a tmpfs mounted read-only.
TEST(Schema, AFileThatCannotBeWrittenIsRefusedSayingSo) {
    TempDir dir;
    const auto folder = dir.path() / "data";
    std::filesystem::create_directory(folder);
    bool mounted = false;
    // The tmpfs is mounted before the database is made, so the file is created on it. Where
    // mounting is not permitted the test is skipped, with nothing to undo yet.
    if (::geteuid() == 0) {
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted = true;
    }
    // Locals are destroyed in reverse order: the driver made further down closes first, then this
    // unmounts, and only then does TempDir go. It also runs when a failed ASSERT leaves the test
    // early. The folder is held by reference and must therefore be declared before it.
    struct Unmount {
        const std::filesystem::path& folder;
        bool on;
        ~Unmount() {
            if (on) ::umount2(folder.c_str(), MNT_DETACH);
        }
    } unmount{folder, mounted};
    const auto path = (folder / "palomir.db").string();
    {
        auto d = storetest::openDriver(path);
        // A real write gives the file a complete schema and a row, so the missing write permission
        // is the only thing left to object to.
        PalomirDatabaseQueries(d).upsertSetting("displayLanguage", "DE");
    }
    // Remounting changes the flags and keeps the files. The first driver is closed by now; a file
    // still open for writing would make the remount fail.
    if (mounted) ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=8m"), 0);
    else ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::string before = bytesOf(path);
    auto d = storetest::openDriver(path);
    try {
        d->open();
        FAIL() << "opened a file it cannot write";
    } catch (const DatabaseOpenError& e) {
        EXPECT_EQ(e.path(), path);
        EXPECT_NE(e.reason().find("read-only"), std::string::npos) << e.reason();
    }
    d.reset();
    EXPECT_TRUE(bytesOf(path) == before);
}
