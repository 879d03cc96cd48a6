#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>

#include "core/db/SqlError.h"
#include "tests/core/db/TestDb.h"

using namespace palomir::trainer;
using namespace palomir::trainer::db;
using storetest::TempDir;
using storetest::TestDb;

namespace {

std::vector<std::string> names(SqliteDriver& d, const std::string& type) {
    std::vector<std::string> out;
    d.query(SqliteDriver::kNoCache, "names",
            "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name", {type},
            [&](const SqlRow& r) { out.push_back(r.text(0)); });
    return out;
}

std::int64_t count(SqliteDriver& d, const std::string& table) {
    std::int64_t n = 0;
    d.query(SqliteDriver::kNoCache, "count", "SELECT COUNT(*) FROM " + table, {},
            [&](const SqlRow& r) { n = r.int64(0); });
    return n;
}

// Writes user_version straight into a fresh SQLite file, as another build would.
void stampVersion(const std::string& path, int version, const char* extraSql = nullptr) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    if (extraSql) ASSERT_EQ(sqlite3_exec(raw, extraSql, nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, ("PRAGMA user_version = " + std::to_string(version)).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(Schema, FreshFileHasSixEmptyTablesTheTalliesTheirIndexesAndVersionOne) {
    TestDb t;
    EXPECT_EQ(t.driver->userVersion(), 1);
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
        auto d = storetest::openDriver(path);
        PalomirDatabaseQueries(d).upsertSetting("k", "v");
    }
    auto d = storetest::openDriver(path);
    EXPECT_EQ(PalomirDatabaseQueries(d).settingByKey("k").executeAsOneOrNull(), std::optional<std::string>("v"));
    EXPECT_EQ(d->userVersion(), 1);
}

TEST(Schema, NewerVersionIsRefusedNamingFileAndVersionsAndLeftUntouched) {
    TempDir dir;
    const auto path = dir.file("palomir.db");
    stampVersion(path, 2, "CREATE TABLE Kept(x); INSERT INTO Kept VALUES (42);");
    const auto before = bytesOf(path);
    auto d = storetest::openDriver(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            PalomirDatabaseQueries(d).countQuestions().executeAsOne();
            FAIL() << "opened a newer file";
        } catch (const DatabaseOpenError& e) {
            EXPECT_EQ(e.reason(), "Database version 2 newer than config version 1");
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        }
    }
    d.reset();
    EXPECT_TRUE(bytesOf(path) == before);
}

TEST(Schema, NegativeVersionIsMigratedWithoutChangesAndStampedOne) {
    TempDir dir;
    const auto path = dir.file("palomir.db");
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
    stampVersion(path, 0, "CREATE TABLE SettingEntity(key TEXT);");
    auto d = storetest::openDriver(path);
    EXPECT_THROW(d->open(), DatabaseOpenError);
    d.reset();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    int tables = -1;
    sqlite3_exec(
        raw, "SELECT COUNT(*) FROM sqlite_master WHERE type='table'",
        [](void* out, int, char** v, char**) {
            *static_cast<int*>(out) = std::atoi(v[0]);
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
        q.transaction([&] {
            for (int i = 0; i < 2000; ++i) q.recordAnswer("question-" + std::to_string(i), 1, "2025-03-07T00:00:00Z");
        });
        d->execute(SqliteDriver::kNoCache, "PRAGMA wal_checkpoint(TRUNCATE)", {});
    }
    std::string bytes = bytesOf(path);
    ASSERT_GT(bytes.size(), 4096u * 8);
    // Scribble over the tail pages (table and index b-trees), keep the header page.
    for (std::size_t i = 4096 * 3; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(0xA5);
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
    auto d = storetest::openDriver(path);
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
