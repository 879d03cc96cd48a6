/*
 * Checks what the queries on `t.q` return from a small database that each test builds for itself
 * through TestDb. Rows go in through the insert, upsert, unlock and record calls, and results come
 * back through executeAsList, executeAsOne or executeAsOneOrNull. No rows pass from one test to
 * the next, so expected values follow from the writes in the same test. Times are stored as text,
 * and several expectations rest on how that text sorts. Two tests also use SQL of their own: one
 * to delete a question behind its history, one to compute a reference result.
 */
#include <gtest/gtest.h>

#include "core/db/SqlError.h"
#include "tests/core/db/TestDb.h"

using namespace palomir::trainer;
using namespace palomir::trainer::db;
using storetest::TestDb;

namespace {

// Only the id, subject and licence list vary. The list is stored exactly as given, so a test can
// pass spaces, lower case or doubled commas and see how the query splits them.
QuestionEntity question(const std::string& id, const std::string& subject, const std::string& licenses) {
    return QuestionEntity{id, subject, R"({"DE":{"q":"?","options":["a","b","c","d"]}})", 0, licenses,
                          std::nullopt, "", 1, 1};
}

// Sorting makes the comparison independent of row order. A row returned twice would still show,
// since duplicates are kept.
std::vector<std::string> ids(const std::vector<QuestionEntity>& rows) {
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r.id);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(Queries, LicenceMembershipMatchesWholeCaseSensitiveElementsOnly) {
    TestDb t;
    t.q.insertQuestion(question("only", "AIR_LAW", "BZF_I"));
    t.q.insertQuestion(question("pair", "AIR_LAW", "PPL_A,BZF_I"));
    t.q.insertQuestion(question("other", "AIR_LAW", "BZF_II"));
    // The blank after the comma belongs to the element, so this row answers to " BZF_I" with its
    // leading space and not to "BZF_I".
    t.q.insertQuestion(question("blank", "AIR_LAW", "PPL_A, BZF_I"));
    t.q.insertQuestion(question("lower", "AIR_LAW", "bzf_i"));
    t.q.insertQuestion(question("empty", "AIR_LAW", ""));
    // The gap between the commas does not hide the elements around it: the row is still found
    // under PPL_A.
    t.q.insertQuestion(question("hole", "AIR_LAW", "PPL_A,,SPL"));
    struct Case {
        std::string license;
        std::vector<std::string> expected;
    };
    // "BZF" must find nothing although it begins both BZF_I and BZF_II, so a plain substring
    // search would fail here.
    for (const auto& c : std::vector<Case>{{"BZF_I", {"only", "pair"}},
                                           {"BZF", {}},
                                           {" BZF_I", {"blank"}},
                                           {"", {"empty", "hole"}},
                                           {"PPL_A", {"blank", "hole", "pair"}}}) {
        EXPECT_EQ(ids(t.q.questionsByLicense(c.license).executeAsList()), c.expected) << c.license;
        // The count is a separate query and has to follow the same matching rule as the list.
        EXPECT_EQ(t.q.countQuestionsForLicense(c.license).executeAsOne(), std::int64_t(c.expected.size())) << c.license;
    }
}

TEST(Queries, RecentlyAnsweredYieldsEachIdAtItsLatestAnswer) {
    TestDb t;
    t.q.recordAnswer("q1", 1, "2025-03-07T10:00:00Z");
    t.q.recordAnswer("q2", 1, "2025-03-07T10:00:01Z");
    // The second answer to q1 moves it ahead of q2, whose only answer is a second older, and q1 is
    // still listed once.
    t.q.recordAnswer("q1", 0, "2025-03-07T10:00:02Z");
    struct Case {
        std::int64_t limit;
        std::vector<std::string> expected;
    };
    // The limit counts distinct ids, not answers: with 1 only q1 comes back. A negative limit
    // means no limit, as in SQLite's LIMIT, and 0 gives no rows.
    for (const auto& c : std::vector<Case>{{10, {"q1", "q2"}}, {1, {"q1"}}, {0, {}}, {-1, {"q1", "q2"}}})
        EXPECT_EQ(t.q.recentlyAnsweredQuestionIds(c.limit).executeAsList(), c.expected) << c.limit;
}

TEST(Queries, IncorrectKeepsQuestionsWhoseLatestAnswerWasWrong) {
    TestDb t;
    t.q.recordAnswer("wrongThenRight", 0, "2025-03-07T10:00:00Z");
    t.q.recordAnswer("rightThenWrong", 1, "2025-03-07T10:00:01Z");
    t.q.recordAnswer("wrongThenRight", 1, "2025-03-07T10:00:02Z");
    t.q.recordAnswer("rightThenWrong", 0, "2025-03-07T10:00:03Z");
    t.q.recordAnswer("wrongOnce", 0, "2025-03-07T10:00:04Z");
    // The newest wrong answer comes first: wrongOnce at 10:00:04, then rightThenWrong at 10:00:03.
    // wrongThenRight is absent because its later answer was right, so one old mistake is not
    // enough. The limit of 1 below keeps the newest.
    EXPECT_EQ(t.q.incorrectQuestionIds(10).executeAsList(), (std::vector<std::string>{"wrongOnce", "rightThenWrong"}));
    EXPECT_EQ(t.q.incorrectQuestionIds(1).executeAsList(), (std::vector<std::string>{"wrongOnce"}));
}

TEST(Queries, LocalDayBucketsShiftTheAnswerButNotTheWindow) {
    TestDb t;
    // Two hours later this is 01:30 on 7 March, so the answer counts for the next local day.
    t.q.recordAnswer("a", 1, "2025-03-06T23:30:00Z");
    t.q.recordAnswer("b", 0, "2025-03-06T12:00:00Z");
    // With the shift this would be 01:59:59 on 6 March, inside the window. The lower bound is
    // compared with the stored time instead, so the row stays out; otherwise 6 March would show
    // two answers.
    t.q.recordAnswer("early", 1, "2025-03-05T23:59:59Z");
    auto rows = t.q.answersByDay("+120 minutes", "2025-03-06T00:00:00Z").executeAsList();
    EXPECT_EQ(rows, (std::vector<AnswersByDay>{{"2025-03-06", 1, 0}, {"2025-03-07", 1, 1}}));
    auto cells = t.q.answersByDowHourLocal("+120 minutes", "2025-03-06T00:00:00Z").executeAsList();
    // The sort key is the hour of the week, 4 * 24 + 14 = 110 against 5 * 24 + 1 = 121, so the
    // check does not depend on the order of the query.
    std::sort(cells.begin(), cells.end(), [](auto& a, auto& b) { return a.dow * 24 + a.hour < b.dow * 24 + b.hour; });
    // 2025-03-06 is a Thursday (4): 14:00 local; the late answer is Friday 01:00.
    EXPECT_EQ(cells, (std::vector<AnswersByDowHourLocal>{{4, 14, 1}, {5, 1, 1}}));
}

TEST(Queries, UnreadableAnswerTimeFailsTheDayQueryNamingIt) {
    TestDb t;
    // Recording takes any text as a time, so an unreadable one comes to light only when a query
    // has to turn it into a day.
    t.q.recordAnswer("a", 1, "yesterday-ish");
    try {
        t.q.answersByDay("+0 minutes", "").executeAsList();
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_NE(std::string(e.what()).find("PalomirDatabase:answersByDay"), std::string::npos) << e.what();
    }
}

TEST(Queries, BadgesByDateLeaveOutThemesInAnyCaseAndOrderTiesById) {
    TestDb t;
    t.q.unlockBadge("theme-stealth", "2025-03-08T00:00:00Z");
    t.q.unlockBadge("THEME-stealth", "2025-03-08T00:00:00Z");
    t.q.unlockBadge("b", "2025-03-07T00:00:00Z");
    t.q.unlockBadge("a", "2025-03-07T00:00:00Z");
    t.q.unlockBadge("newest", "2025-03-09T00:00:00Z");
    // The return value is the number of rows changed. Had the 2030 date been stored, "a" would
    // lead the list below.
    EXPECT_EQ(t.q.unlockBadge("a", "2030-01-01T00:00:00Z"), 0);  // the first unlock stays
    auto rows = t.q.unlockedBadgesByDate().executeAsList();
    // Newest date first. "a" and "b" share a date and fall back to their ids, although "b" was
    // unlocked first.
    EXPECT_EQ(rows, (std::vector<UnlockedBadgeEntity>{
                        {"newest", "2025-03-09T00:00:00Z"}, {"a", "2025-03-07T00:00:00Z"}, {"b", "2025-03-07T00:00:00Z"}}));
}

TEST(Queries, PruneKeepsTheRowAtTheCutoff) {
    TestDb t;
    t.q.recordAnswer("before", 1, "2025-03-06T23:59:59Z");
    // At the place where the texts differ, '.' sorts before 'Z', so this answer goes although it
    // was given half a second after the cutoff.
    t.q.recordAnswer("fraction", 1, "2025-03-07T00:00:00.5Z");
    t.q.recordAnswer("at", 1, "2025-03-07T00:00:00Z");
    // A fraction within the boundary second sorts before the cutoff text.
    EXPECT_EQ(t.q.pruneAnswerHistoryBefore("2025-03-07T00:00:00Z"), 2);
    EXPECT_EQ(t.q.recentlyAnsweredQuestionIds(10).executeAsList(), (std::vector<std::string>{"at"}));
}

TEST(Queries, ResetKeepsOwnedThemesWipeDeletesEveryBadge) {
    // Both calls start from the same rows, and the badge count is the one expectation that differs
    // between them.
    for (bool wipe : {false, true}) {
        TestDb t;
        t.q.upsertGameState(GameStateEntity{0, 100, 3, 2, 5, 2, 1, "2025-03-07", 10, 30, 1, 2, 1});
        t.q.upsertSubjectStats("AIR_LAW", 3, 2);
        t.q.unlockBadge("theme-stealth", "2025-03-07T00:00:00Z");
        t.q.unlockBadge("first-flight", "2025-03-07T00:00:00Z");
        t.q.recordAnswer("q1", 1, "2025-03-07T00:00:00Z");
        t.q.upsertSetting("sync_owner_uid", "u1");
        t.q.insertQuestion(question("1", "AIR_LAW", ""));
        if (wipe) t.q.wipeUserProgress();
        else t.q.resetGameState();
        EXPECT_FALSE(t.q.gameStateRow().executeAsOneOrNull());
        EXPECT_TRUE(t.q.allSubjectStats().executeAsList().empty());
        EXPECT_EQ(t.q.countAnswerHistory().executeAsOne(), 0);
        EXPECT_EQ(t.q.allUnlockedBadges().executeAsList().size(), wipe ? 0u : 1u);
        // Questions and settings are not progress: they outlast the reset and the wipe alike.
        EXPECT_EQ(t.q.countQuestions().executeAsOne(), 1);
        EXPECT_EQ(t.q.settingByKey("sync_owner_uid").executeAsOneOrNull(), std::optional<std::string>("u1"));
    }
}

TEST(Queries, HistoryOfDeletedQuestionsCountsOutsideThePerSubjectReads) {
    TestDb t;
    t.q.insertQuestion(question("kept", "AIR_LAW", "PPL_A"));
    t.q.insertQuestion(question("gone", "METEOROLOGY", "PPL_A"));
    t.q.recordAnswer("kept", 1, "2025-03-07T10:00:00Z");
    t.q.recordAnswer("gone", 0, "2025-03-07T10:00:01Z");
    t.q.recordAnswer("kept", 0, "2025-03-07T10:00:02Z");
    // Deleting a question leaves its answers in the history. Reads of the history alone still see
    // all three, while reads grouped by subject lose the one whose question is gone.
    t.exec("DELETE FROM QuestionEntity WHERE id = 'gone'");
    EXPECT_EQ(t.q.countAnswerHistory().executeAsOne(), 3);
    EXPECT_EQ(t.q.recentlyAnsweredQuestionIds(-1).executeAsList(), (std::vector<std::string>{"kept", "gone"}));
    EXPECT_EQ(t.q.incorrectQuestionIds(-1).executeAsList(), (std::vector<std::string>{"kept", "gone"}));
    EXPECT_EQ(t.q.answersByDay("+0 minutes", "2025-01-01T00:00:00Z").executeAsList().at(0).answered, 3);
    // Two answers to "kept" remain, one right and one wrong, and METEOROLOGY has no row at all.
    // The distinct count below is 1, since both answers belong to one question.
    EXPECT_EQ(t.q.answersBySubjectSince("2025-01-01T00:00:00Z").executeAsList(),
              (std::vector<AnswersBySubjectSince>{{"AIR_LAW", 2, 1}}));
    EXPECT_EQ(t.q.distinctAnsweredBySubject().executeAsList(),
              (std::vector<DistinctAnsweredBySubject>{{"AIR_LAW", 1}}));
    EXPECT_EQ(t.q.distinctAnsweredBySubjectForLicense("PPL_A").executeAsList(),
              (std::vector<DistinctAnsweredBySubjectForLicense>{{"AIR_LAW", 1}}));
    EXPECT_TRUE(t.q.distinctAnsweredBySubjectForLicense("SPL").executeAsList().empty());
}

TEST(Queries, OneRowReadsFailNamingTheQuery) {
    TestDb t;
    try {
        // A count yields a row even from an empty table, so this call succeeds and the error has
        // to come from the next one, as the exact message confirms.
        t.q.countQuestions().executeAsOne();
        t.q.questionById("none").executeAsOne();
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_EQ(std::string(e.what()), "ResultSet returned null for PalomirDatabase:questionById");
    }
    t.q.upsertSetting("a", "1");
    t.q.upsertSetting("b", "2");
    // executeAsOneOrNull accepts a missing row but not a second one.
    EXPECT_THROW(t.q.allSettings().executeAsOneOrNull(), SqlError);
    EXPECT_EQ(t.q.questionById("x").toString(), "PalomirDatabase:questionById");
}

TEST(Queries, GameStateRowIsAlwaysIdZeroAndCustomBuildersSeeTypedColumns) {
    TestDb t;
    // The ids 7 and 9 are ignored: both writes land in row 0, so the second replaces the first
    // instead of adding a row.
    t.q.upsertGameState(GameStateEntity{7, 1, 2, 3, 4, 5, 6, std::nullopt, 8, 9, 10, 11, 12});
    t.q.upsertGameState(GameStateEntity{9, 2, 2, 3, 4, 5, 6, "2025-03-07", 8, 9, 10, 11, 12});
    auto rows = t.q.gameStateRow().executeAsList();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 0);
    EXPECT_EQ(rows[0].totalXp, 2);
    // The builder receives the columns in table order. With id 0 the result is 0 * 100 + 2; a
    // stored id of 9 would give 902.
    auto xp = t.q.gameStateRow([](std::int64_t id, std::int64_t totalXp, auto&&... rest) { return id * 100 + totalXp; })
                  .executeAsOne();
    EXPECT_EQ(xp, 2);
    EXPECT_EQ(rows[0].toString(),
              "GameStateEntity(id=0, totalXp=2, totalAnswered=2, totalCorrect=3, gems=4, bestStreak=5, dailyStreak=6, "
              "lastPlayedDay=2025-03-07, todayXp=8, dailyGoalXp=9, powerUpFreeze=10, powerUpFifty=11, "
              "powerUpDoubleXp=12)");
    EXPECT_EQ((SettingEntity{"k", "v"}).toString(), "SettingEntity(key=k, value_=v)");
}

TEST(Queries, IncorrectIdsMatchTheGroupedDefinitionOnARandomHistory) {
    TestDb t;
    // A fixed start and wrapping unsigned arithmetic give the same numbers in each run. The shift
    // by 8 drops the low bits, which repeat quickly in this kind of generator.
    std::uint32_t x = 12345;
    auto next = [&] { return x = x * 1103515245u + 12345u; };
    t.q.transaction([&] {
        for (int i = 0; i < 3000; ++i)
            t.q.recordAnswer("q" + std::to_string((next() >> 8) % 60), (next() >> 8) % 3 ? 1 : 0, "2025-03-07T00:00:00Z");
    });
    // The reference takes a question when its highest wrong id is also its highest id. With wrong
    // answer 4 and right answer 9, 4 differs from 9 and the question is left out. All answers
    // share one timestamp, so only the ids can tell which is latest.
    std::vector<std::string> grouped;
    t.driver->query(SqliteDriver::kNoCache, "grouped",
                    "SELECT questionId FROM AnswerHistoryEntity GROUP BY questionId "
                    "HAVING MAX(CASE WHEN wasCorrect = 0 THEN id END) = MAX(id) ORDER BY MAX(id) DESC",
                    {}, [&](const SqlRow& r) { grouped.push_back(r.text(0)); });
    ASSERT_FALSE(grouped.empty());
    EXPECT_EQ(t.q.incorrectQuestionIds(-1).executeAsList(), grouped);
    EXPECT_EQ(t.q.incorrectQuestionIds(5).executeAsList(), std::vector<std::string>(grouped.begin(), grouped.begin() + 5));
}
