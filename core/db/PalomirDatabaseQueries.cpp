/*
 * Runs the core's fixed SQL statements: it finds each text by name among the embedded files and
 * passes it to the shared driver with its parameters and the tables it concerns. The reads here
 * build a typed Query through make, which the header defines, while the writes go through write
 * and return a row count. Both get their text from sqlText, whose cache serves the whole process
 * and is guarded by a lock. The two progress resets group their statements in one driver
 * transaction, in a fixed order.
 */
#include "core/db/PalomirDatabaseQueries.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "core/db/EmbeddedSql.h"

namespace palomir::trainer::db {

namespace {
// Never destroyed: a write may still run while the process exits.
const std::vector<std::string>& progressTables() {
    // A local static is built once, on the first call, even when several threads arrive together.
    // Each step of a reset names this whole list, whichever table that step changes.
    static const auto& tables = *new std::vector<std::string>{"AnswerHistoryEntity", "GameStateEntity", "SubjectStatsEntity",
                                                  "UnlockedBadgeEntity"};
    return tables;
}

// Nine values in the order in which columns::question reads them back. insertQuestion and
// upsertQuestion both bind this list, so their two SQL texts must number their parameters alike.
SqlParams questionParams(const QuestionEntity& q) {
    return {q.id, q.subjectId, q.translations, q.correctIndex, q.licenses, sqlOptText(q.imageRef), q.explanation,
            q.difficulty, q.isFree};
}
// The same nine values in the same order, with the text fields wrapped in SqlTextRef. Both forms
// feed the one insertQuestion statement, so a column added to one must be added to the other.
SqlParams questionParams(const QuestionEntityView& q) {
    SqlParams p;
    // Nine is the number of values pushed below; a new column raises both.
    p.reserve(9);
    // Elements of an initializer list are const and cannot be moved out, so the loop takes copies.
    for (SqlValue v : {SqlValue(SqlTextRef{q.id}), SqlValue(SqlTextRef{q.subjectId}), SqlValue(SqlTextRef{q.translations}),
                       SqlValue(q.correctIndex), SqlValue(SqlTextRef{q.licenses}), sqlOptTextRef(q.imageRef),
                       SqlValue(SqlTextRef{q.explanation}), SqlValue(q.difficulty), SqlValue(q.isFree)})
        p.push_back(v);
    return p;
}
}  // namespace

// Turns a statement name into its file name and returns the text: "resetGameState_1" is looked up
// as "PalomirDatabase_resetGameState_1.sql". Reads and writes both call it before they reach the
// driver, so a misspelt name shows as a logic_error on first use of that statement, not at start.
std::string_view PalomirDatabaseQueries::sqlText(std::string_view name) {
    // Never destroyed: a job still running at exit may look a text up.
    static auto& mutex = *new std::mutex();
    // std::less<> lets find take the string_view as it is, so a hit allocates no string. The
    // values are views too: the embedded text must stay in place for as long as the process runs.
    static auto& cache = *new std::map<std::string, std::string_view, std::less<>>();
    // Held through the lookup and the insertion, so two threads that miss the same name at once
    // cannot change the map together.
    std::lock_guard lock(mutex);
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    const std::string file = "PalomirDatabase_" + std::string(name) + ".sql";
    auto text = embeddedSql(file);
    // Thrown before anything is stored, so a failed name is not remembered and the next call looks
    // it up again.
    if (!text) throw std::logic_error("Missing embedded SQL " + file);
    return cache.emplace(std::string(name), *text).first->second;
}

// make unpacks a tuple into the row builder, so even a single column is wrapped in one; the second
// function then returns the bare number.
Query<std::int64_t> PalomirDatabaseQueries::countQuestions() const {
    return make(Stmt::countQuestions, "countQuestions", {}, {"QuestionEntity"},
                [](const SqlRow& r) { return std::make_tuple(r.int64(0)); }, [](std::int64_t v) { return v; });
}
Query<std::int64_t> PalomirDatabaseQueries::countQuestionsForLicense(const std::string& license) const {
    return make(Stmt::countQuestionsForLicense, "countQuestionsForLicense", {license}, {"QuestionEntity"},
                [](const SqlRow& r) { return std::make_tuple(r.int64(0)); }, [](std::int64_t v) { return v; });
}
Query<std::string> PalomirDatabaseQueries::settingByKey(const std::string& key) const {
    return make(Stmt::settingByKey, "settingByKey", {key}, {"SettingEntity"},
                [](const SqlRow& r) { return std::make_tuple(r.text(0)); }, [](std::string v) { return v; });
}
// The limit is bound as a parameter: the SQL caps the rows, not this code.
Query<std::string> PalomirDatabaseQueries::recentlyAnsweredQuestionIds(std::int64_t limit) const {
    return make(Stmt::recentlyAnsweredQuestionIds, "recentlyAnsweredQuestionIds", {limit}, {"AnswerHistoryEntity"},
                [](const SqlRow& r) { return std::make_tuple(r.text(0)); }, [](std::string v) { return v; });
}
Query<std::string> PalomirDatabaseQueries::incorrectQuestionIds(std::int64_t limit) const {
    return make(Stmt::incorrectQuestionIds, "incorrectQuestionIds", {limit}, {"AnswerHistoryEntity"},
                [](const SqlRow& r) { return std::make_tuple(r.text(0)); }, [](std::string v) { return v; });
}
Query<std::int64_t> PalomirDatabaseQueries::countAnswerHistory() const {
    return make(Stmt::countAnswerHistory, "countAnswerHistory", {}, {"AnswerHistoryEntity"},
                [](const SqlRow& r) { return std::make_tuple(r.int64(0)); }, [](std::int64_t v) { return v; });
}

// The id and the name must stay paired. The prepared statement is kept under the id, so giving one
// id to two texts would mix them up.
std::int64_t PalomirDatabaseQueries::write(Stmt id, const char* name, const SqlParams& params,
                                           std::vector<std::string> tables) const {
    return driver_->execute(static_cast<int>(id), sqlText(name), params, tables);
}

std::int64_t PalomirDatabaseQueries::clearQuestions() const {
    return write(Stmt::clearQuestions, "clearQuestions", {}, {"QuestionEntity"});
}
std::int64_t PalomirDatabaseQueries::insertQuestion(const QuestionEntity& q) const {
    return write(Stmt::insertQuestion, "insertQuestion", questionParams(q), {"QuestionEntity"});
}
std::int64_t PalomirDatabaseQueries::insertQuestion(const QuestionEntityView& q) const {
    return write(Stmt::insertQuestion, "insertQuestion", questionParams(q), {"QuestionEntity"});
}
std::int64_t PalomirDatabaseQueries::upsertQuestion(const QuestionEntity& q) const {
    return write(Stmt::upsertQuestion, "upsertQuestion", questionParams(q), {"QuestionEntity"});
}
std::int64_t PalomirDatabaseQueries::deleteNonFreeQuestions() const {
    return write(Stmt::deleteNonFreeQuestions, "deleteNonFreeQuestions", {}, {"QuestionEntity"});
}
std::int64_t PalomirDatabaseQueries::upsertSetting(const std::string& key, const std::string& value) const {
    return write(Stmt::upsertSetting, "upsertSetting", {key, value}, {"SettingEntity"});
}
std::int64_t PalomirDatabaseQueries::deleteSetting(const std::string& key) const {
    return write(Stmt::deleteSetting, "deleteSetting", {key}, {"SettingEntity"});
}
std::int64_t PalomirDatabaseQueries::upsertSubjectStats(const std::string& subjectId, std::int64_t answered,
                                                        std::int64_t correct) const {
    return write(Stmt::upsertSubjectStats, "upsertSubjectStats", {subjectId, answered, correct}, {"SubjectStatsEntity"});
}
std::int64_t PalomirDatabaseQueries::unlockBadge(const std::string& badgeId, const std::string& unlockedAt) const {
    return write(Stmt::unlockBadge, "unlockBadge", {badgeId, unlockedAt}, {"UnlockedBadgeEntity"});
}
std::int64_t PalomirDatabaseQueries::recordAnswer(const std::string& questionId, std::int64_t wasCorrect,
                                                  const std::string& answeredAt) const {
    return write(Stmt::recordAnswer, "recordAnswer", {questionId, wasCorrect, answeredAt}, {"AnswerHistoryEntity"});
}
std::int64_t PalomirDatabaseQueries::pruneAnswerHistoryBefore(const std::string& cutoffIso) const {
    return write(Stmt::pruneAnswerHistoryBefore, "pruneAnswerHistoryBefore", {cutoffIso}, {"AnswerHistoryEntity"});
}
// The count returned lets a caller loop: with a limit of 500 and 1200 rows to delete, three calls
// return 500, 500 and 200, and a count below the limit means that none were left.
std::int64_t PalomirDatabaseQueries::pruneAnswerHistoryBatch(const std::string& cutoffIso, std::int64_t limit) const {
    return write(Stmt::pruneAnswerHistoryBatch, "pruneAnswerHistoryBatch", {cutoffIso, limit}, {"AnswerHistoryEntity"});
}
// Binds every field but the id, so whatever id the record carries is ignored.
std::int64_t PalomirDatabaseQueries::upsertGameState(const GameStateEntity& g) const {
    return driver_->transactionWithResult([&] {
        return write(Stmt::upsertGameState, "upsertGameState",
                     {g.totalXp, g.totalAnswered, g.totalCorrect, g.gems, g.bestStreak, g.dailyStreak,
                      sqlOptText(g.lastPlayedDay), g.todayXp, g.dailyGoalXp, g.powerUpFreeze, g.powerUpFifty,
                      g.powerUpDoubleXp},
                     {"GameStateEntity"});
    });
}
// The transaction makes the four steps take effect together. If one throws, the later ones do not
// run, and the count returned is that of the fourth alone.
std::int64_t PalomirDatabaseQueries::resetGameState() const {
    return driver_->transactionWithResult([&] {
        write(Stmt::resetGameState1, "resetGameState_1", {}, progressTables());
        write(Stmt::resetGameState2, "resetGameState_2", {}, progressTables());
        write(Stmt::resetGameState3, "resetGameState_3", {}, progressTables());
        return write(Stmt::resetGameState4, "resetGameState_4", {}, progressTables());
    });
}
// Differs from resetGameState only in the third step. The other three use the same ids and texts,
// so an edit to one of those SQL files changes both operations.
std::int64_t PalomirDatabaseQueries::wipeUserProgress() const {
    return driver_->transactionWithResult([&] {
        write(Stmt::resetGameState1, "resetGameState_1", {}, progressTables());
        write(Stmt::resetGameState2, "resetGameState_2", {}, progressTables());
        write(Stmt::wipeUserProgress3, "wipeUserProgress_3", {}, progressTables());
        return write(Stmt::resetGameState4, "resetGameState_4", {}, progressTables());
    });
}

}  // namespace palomir::trainer::db
