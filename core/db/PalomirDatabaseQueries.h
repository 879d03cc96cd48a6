/*
 * Gives typed access to the local database by tying together a statement id, an embedded SQL text,
 * a reader for the row's columns and a builder for the result. Reads pass through make, which
 * deduces the row type of the Query from what the builder returns. Record reads come in two forms,
 * and the plain one calls the other with columns::Build, so both run the same statement. Writes
 * share one private helper and report a row count. The SQL texts, the column readers and the
 * record fields must agree on order, as values are matched by position.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/db/Entities.h"
#include "core/db/Query.h"
#include "core/db/SqliteDriver.h"

namespace palomir::trainer::db {

// Typed column values of each record, in column order; the second form of
// every record read hands these to the caller's own row builder.
namespace columns {
// Nine values by position: the SELECT of each question read must list its columns in this order.
// Column 5, the image reference, is the one that may be NULL, so a builder must accept an optional
// there.
inline auto question(const SqlRow& r) {
    return std::make_tuple(r.text(0), r.text(1), r.text(2), r.int64(3), r.text(4), r.optText(5), r.text(6),
                           r.int64(7), r.int64(8));
}
inline auto setting(const SqlRow& r) { return std::make_tuple(r.text(0), r.text(1)); }
// Thirteen values: the id at 0, then the twelve that upsertGameState binds. Column 7 is therefore
// its seventh parameter, lastPlayedDay, and the only one here that may be NULL.
inline auto gameState(const SqlRow& r) {
    return std::make_tuple(r.int64(0), r.int64(1), r.int64(2), r.int64(3), r.int64(4), r.int64(5), r.int64(6),
                           r.optText(7), r.int64(8), r.int64(9), r.int64(10), r.int64(11), r.int64(12));
}
// Shared by the four per-subject counts, with and without a license.
inline auto textInt(const SqlRow& r) { return std::make_tuple(r.text(0), r.int64(1)); }
// The third column may be NULL, so builders given to answersByDay and answersBySubjectSince must
// take an optional there, unlike those that go with textIntInt.
inline auto textIntOptInt(const SqlRow& r) { return std::make_tuple(r.text(0), r.int64(1), r.optInt64(2)); }
inline auto textIntInt(const SqlRow& r) { return std::make_tuple(r.text(0), r.int64(1), r.int64(2)); }
inline auto textText(const SqlRow& r) { return std::make_tuple(r.text(0), r.text(1)); }
inline auto intIntInt(const SqlRow& r) { return std::make_tuple(r.int64(0), r.int64(1), r.int64(2)); }

// The default row builder: the record itself.
template <class R>
struct Build {
    // Fills the record with braces, so the values land in the order of its fields. Braces also
    // refuse narrowing: a 64-bit column that meets an int field fails to compile instead of being
    // cut short. The values arrive from a temporary tuple, so strings can be moved into the
    // record.
    template <class... V>
    R operator()(V&&... v) const { return R{std::forward<V>(v)...}; }
};
}  // namespace columns

// Statement ids: the driver caches each prepared statement under its id.
enum class Stmt : int {
    // Reads count up from 1 and end at 22, unlockedBadgesByDate. A name inserted in the middle
    // shifts those after it, which is harmless as long as code uses the names and not the numbers.
    allQuestions = 1, questionsBySubject, countQuestions, questionById, questionsByLicense, countQuestionsForLicense,
    allSettings, settingByKey, gameStateRow, allSubjectStats, allUnlockedBadges, recentlyAnsweredQuestionIds,
    incorrectQuestionIds, answersByDay, answersBySubjectSince, answersByDowHourLocal, countAnswerHistory,
    distinctAnsweredBySubject, distinctAnsweredBySubjectForLicense, questionCountBySubject,
    questionCountBySubjectForLicense, unlockedBadgesByDate,
    // Writes start at 100, which leaves room for more reads below. Two names with one number would
    // share a prepared statement, so the ranges must not meet.
    clearQuestions = 100, insertQuestion, upsertQuestion, deleteNonFreeQuestions, upsertSetting, deleteSetting,
    upsertSubjectStats, unlockBadge, recordAnswer, pruneAnswerHistoryBefore, upsertGameState,
    // Only the third step of wipeUserProgress has an id of its own, 115, because its other steps
    // run under the resetGameState ids.
    resetGameState1, resetGameState2, resetGameState3, resetGameState4, wipeUserProgress3, pruneAnswerHistoryBatch,
    // The round start's light reads, run on every start.
    questionKeysOpenSnapshot = 200, questionKeysAnswersBefore, questionKeysRowidOf,
    // A part of the stored round-start keys: thousands per catalogue write.
    questionKeysStorePart,
};

// The one object through which the core reads and writes the local database.
// Holds the driver and nothing else; transactions opened here and on the
// database object are the same transaction.
class PalomirDatabaseQueries {
public:
    // The driver must not be null: the methods below use it without a test.
    explicit PalomirDatabaseQueries(std::shared_ptr<SqliteDriver> driver) : driver_(std::move(driver)) {}

    // Const covers this object, not the database: the driver comes back writable, and the write
    // methods are const as well. The reference holds only while some owner keeps the driver alive.
    SqliteDriver& driver() const { return *driver_; }
    // Calls made on this object inside the body run on the same driver, so several writes can be
    // grouped here.
    void transaction(const std::function<void()>& body, bool noEnclosing = false) const {
        driver_->transaction(body, noEnclosing);
    }
    // The plain auto return type drops references, so a body that returns one hands the caller a
    // copy.
    template <class F>
    auto transactionWithResult(F body, bool noEnclosing = false) const {
        return driver_->transactionWithResult(std::move(body), noEnclosing);
    }

    // ---- reads --------------------------------------------------------------
    Query<QuestionEntity> allQuestions() const;
    // The builder receives all nine columns, even if it keeps only one. Its return type becomes
    // the row type: a builder that returns the id yields a query of ids.
    template <class F> auto allQuestions(F f) const {
        return make(Stmt::allQuestions, "allQuestions", {}, {"QuestionEntity"}, &columns::question, std::move(f));
    }
    Query<QuestionEntity> questionsBySubject(const std::string& subjectId) const;
    // The id, label and table list here serve the plain form too, so a change to this call reaches
    // both.
    template <class F> auto questionsBySubject(const std::string& subjectId, F f) const {
        return make(Stmt::questionsBySubject, "questionsBySubject", {subjectId}, {"QuestionEntity"}, &columns::question,
                    std::move(f));
    }
    Query<std::int64_t> countQuestions() const;
    Query<QuestionEntity> questionById(const std::string& id) const;
    template <class F> auto questionById(const std::string& id, F f) const {
        return make(Stmt::questionById, "questionById", {id}, {"QuestionEntity"}, &columns::question, std::move(f));
    }
    Query<QuestionEntity> questionsByLicense(const std::string& license) const;
    template <class F> auto questionsByLicense(const std::string& license, F f) const {
        return make(Stmt::questionsByLicense, "questionsByLicense", {license}, {"QuestionEntity"}, &columns::question,
                    std::move(f));
    }
    Query<std::int64_t> countQuestionsForLicense(const std::string& license) const;
    Query<SettingEntity> allSettings() const;
    template <class F> auto allSettings(F f) const {
        return make(Stmt::allSettings, "allSettings", {}, {"SettingEntity"}, &columns::setting, std::move(f));
    }
    Query<std::string> settingByKey(const std::string& key) const;
    Query<GameStateEntity> gameStateRow() const;
    // The builder takes thirteen arguments, the id first, though upsertGameState writes only
    // twelve.
    template <class F> auto gameStateRow(F f) const {
        return make(Stmt::gameStateRow, "gameStateRow", {}, {"GameStateEntity"}, &columns::gameState, std::move(f));
    }
    Query<SubjectStatsEntity> allSubjectStats() const;
    template <class F> auto allSubjectStats(F f) const {
        return make(Stmt::allSubjectStats, "allSubjectStats", {}, {"SubjectStatsEntity"}, &columns::textIntInt,
                    std::move(f));
    }
    Query<UnlockedBadgeEntity> allUnlockedBadges() const;
    template <class F> auto allUnlockedBadges(F f) const {
        return make(Stmt::allUnlockedBadges, "allUnlockedBadges", {}, {"UnlockedBadgeEntity"}, &columns::textText,
                    std::move(f));
    }
    Query<std::string> recentlyAnsweredQuestionIds(std::int64_t limit) const;
    Query<std::string> incorrectQuestionIds(std::int64_t limit) const;
    Query<AnswersByDay> answersByDay(const std::string& tzModifier, const std::string& sinceIso) const;
    // Both arguments are strings, so swapping them compiles. The time zone modifier is bound first
    // and the start of the period second, the order the SQL must use.
    template <class F> auto answersByDay(const std::string& tzModifier, const std::string& sinceIso, F f) const {
        return make(Stmt::answersByDay, "answersByDay", {tzModifier, sinceIso}, {"AnswerHistoryEntity"},
                    &columns::textIntOptInt, std::move(f));
    }
    Query<AnswersBySubjectSince> answersBySubjectSince(const std::string& sinceIso) const;
    // Names two tables because an answer is stored with its question's id but no subject (see
    // recordAnswer); the subject comes from the question. A change to either table can alter the
    // result.
    template <class F> auto answersBySubjectSince(const std::string& sinceIso, F f) const {
        return make(Stmt::answersBySubjectSince, "answersBySubjectSince", {sinceIso},
                    {"QuestionEntity", "AnswerHistoryEntity"}, &columns::textIntOptInt, std::move(f));
    }
    Query<AnswersByDowHourLocal> answersByDowHourLocal(const std::string& tzModifier, const std::string& sinceIso) const;
    // Binds its two strings in the same order as answersByDay, but its columns are three integers,
    // none of them optional.
    template <class F> auto answersByDowHourLocal(const std::string& tzModifier, const std::string& sinceIso, F f) const {
        return make(Stmt::answersByDowHourLocal, "answersByDowHourLocal", {tzModifier, sinceIso},
                    {"AnswerHistoryEntity"}, &columns::intIntInt, std::move(f));
    }
    Query<std::int64_t> countAnswerHistory() const;
    Query<DistinctAnsweredBySubject> distinctAnsweredBySubject() const;
    // Depends on both tables for the same reason as answersBySubjectSince, whereas
    // questionCountBySubject needs the questions alone.
    template <class F> auto distinctAnsweredBySubject(F f) const {
        return make(Stmt::distinctAnsweredBySubject, "distinctAnsweredBySubject", {},
                    {"QuestionEntity", "AnswerHistoryEntity"}, &columns::textInt, std::move(f));
    }
    Query<DistinctAnsweredBySubjectForLicense> distinctAnsweredBySubjectForLicense(const std::string& license) const;
    template <class F> auto distinctAnsweredBySubjectForLicense(const std::string& license, F f) const {
        return make(Stmt::distinctAnsweredBySubjectForLicense, "distinctAnsweredBySubjectForLicense", {license},
                    {"QuestionEntity", "AnswerHistoryEntity"}, &columns::textInt, std::move(f));
    }
    Query<QuestionCountBySubject> questionCountBySubject() const;
    template <class F> auto questionCountBySubject(F f) const {
        return make(Stmt::questionCountBySubject, "questionCountBySubject", {}, {"QuestionEntity"}, &columns::textInt,
                    std::move(f));
    }
    Query<QuestionCountBySubjectForLicense> questionCountBySubjectForLicense(const std::string& license) const;
    template <class F> auto questionCountBySubjectForLicense(const std::string& license, F f) const {
        return make(Stmt::questionCountBySubjectForLicense, "questionCountBySubjectForLicense", {license},
                    {"QuestionEntity"}, &columns::textInt, std::move(f));
    }
    Query<UnlockedBadgeEntity> unlockedBadgesByDate() const;
    // Same columns, table and record as allUnlockedBadges; only the id and the SQL text differ.
    template <class F> auto unlockedBadgesByDate(F f) const {
        return make(Stmt::unlockedBadgesByDate, "unlockedBadgesByDate", {}, {"UnlockedBadgeEntity"},
                    &columns::textText, std::move(f));
    }

    // ---- writes: each returns the rows its (last) statement changed ----------
    std::int64_t clearQuestions() const;
    // The two overloads run one statement and differ only in how the text is handed over.
    // upsertQuestion takes the full record only.
    std::int64_t insertQuestion(const QuestionEntity& q) const;
    std::int64_t insertQuestion(const QuestionEntityView& q) const;
    std::int64_t upsertQuestion(const QuestionEntity& q) const;
    std::int64_t deleteNonFreeQuestions() const;
    std::int64_t upsertSetting(const std::string& key, const std::string& value) const;
    std::int64_t deleteSetting(const std::string& key) const;
    std::int64_t upsertSubjectStats(const std::string& subjectId, std::int64_t answered, std::int64_t correct) const;
    std::int64_t unlockBadge(const std::string& badgeId, const std::string& unlockedAt) const;
    std::int64_t recordAnswer(const std::string& questionId, std::int64_t wasCorrect, const std::string& answeredAt) const;
    std::int64_t pruneAnswerHistoryBefore(const std::string& cutoffIso) const;
    // The same deletion, at most `limit` rows per call, so a long prune can
    // leave the write connection to others between calls.
    std::int64_t pruneAnswerHistoryBatch(const std::string& cutoffIso, std::int64_t limit) const;
    // The row's twelve values; its id is always 0.
    std::int64_t upsertGameState(const GameStateEntity& row) const;
    // Zero means only that the fourth statement changed no row; the first three may still have
    // changed some.
    std::int64_t resetGameState() const;
    std::int64_t wipeUserProgress() const;

private:
    // The label is both the name given to the Query and the key of its SQL file. Tuple is what the
    // column reader yields and R what the builder makes of it: for countQuestions a tuple of one
    // int64 and a plain int64, for allSettings two strings and a SettingEntity.
    template <class Cols, class F>
    auto make(Stmt id, const char* label, SqlParams params, std::vector<std::string> tables, Cols cols, F f) const {
        using Tuple = std::invoke_result_t<Cols, const SqlRow&>;
        using R = decltype(std::apply(f, std::declval<Tuple>()));
        // The text is fetched here, so a missing file throws from the read method itself, before a
        // Query exists. The reader and the builder are captured by copy, since the Query is
        // returned and outlives this call. For that reason a builder must be copyable, and it must
        // be callable when const: a mutable lambda does not compile.
        return Query<R>(driver_, static_cast<int>(id), label, sqlText(label), std::move(params), std::move(tables),
                        [cols, f](const SqlRow& row) { return std::apply(f, cols(row)); });
    }
    // The embedded text of a statement, by its name.
    static std::string_view sqlText(std::string_view name);
    // Where all the public writes end. The name is that of the SQL file, which can differ from the
    // id's: resetGameState1 goes with "resetGameState_1".
    std::int64_t write(Stmt id, const char* name, const SqlParams& params, std::vector<std::string> tables) const;

    // PalomirDatabaseImpl passes its own pointer here, so both objects work over one driver and
    // either keeps it alive.
    std::shared_ptr<SqliteDriver> driver_;
};

// The extra argument selects the template overload above. These definitions sit outside the class
// in a header, so they need inline: without it, each source file that includes them would define
// them again and linking would fail.
inline Query<QuestionEntity> PalomirDatabaseQueries::allQuestions() const { return allQuestions(columns::Build<QuestionEntity>{}); }
inline Query<QuestionEntity> PalomirDatabaseQueries::questionsBySubject(const std::string& subjectId) const { return questionsBySubject(subjectId, columns::Build<QuestionEntity>{}); }
inline Query<QuestionEntity> PalomirDatabaseQueries::questionById(const std::string& id) const { return questionById(id, columns::Build<QuestionEntity>{}); }
inline Query<QuestionEntity> PalomirDatabaseQueries::questionsByLicense(const std::string& license) const { return questionsByLicense(license, columns::Build<QuestionEntity>{}); }
inline Query<SettingEntity> PalomirDatabaseQueries::allSettings() const { return allSettings(columns::Build<SettingEntity>{}); }
// The record read back carries the stored id, which upsertGameState then leaves out when the
// record is saved again.
inline Query<GameStateEntity> PalomirDatabaseQueries::gameStateRow() const { return gameStateRow(columns::Build<GameStateEntity>{}); }
inline Query<SubjectStatsEntity> PalomirDatabaseQueries::allSubjectStats() const { return allSubjectStats(columns::Build<SubjectStatsEntity>{}); }
inline Query<UnlockedBadgeEntity> PalomirDatabaseQueries::allUnlockedBadges() const { return allUnlockedBadges(columns::Build<UnlockedBadgeEntity>{}); }
// The third field of AnswersByDay has to accept an optional, as the column reader passes one on
// for NULL.
inline Query<AnswersByDay> PalomirDatabaseQueries::answersByDay(const std::string& tzModifier, const std::string& sinceIso) const { return answersByDay(tzModifier, sinceIso, columns::Build<AnswersByDay>{}); }
inline Query<AnswersBySubjectSince> PalomirDatabaseQueries::answersBySubjectSince(const std::string& sinceIso) const { return answersBySubjectSince(sinceIso, columns::Build<AnswersBySubjectSince>{}); }
inline Query<AnswersByDowHourLocal> PalomirDatabaseQueries::answersByDowHourLocal(const std::string& tzModifier, const std::string& sinceIso) const { return answersByDowHourLocal(tzModifier, sinceIso, columns::Build<AnswersByDowHourLocal>{}); }
inline Query<DistinctAnsweredBySubject> PalomirDatabaseQueries::distinctAnsweredBySubject() const { return distinctAnsweredBySubject(columns::Build<DistinctAnsweredBySubject>{}); }
// The license form has its own record type, although both forms read a text and an integer, so the
// two results cannot be mixed up by accident.
inline Query<DistinctAnsweredBySubjectForLicense> PalomirDatabaseQueries::distinctAnsweredBySubjectForLicense(const std::string& license) const { return distinctAnsweredBySubjectForLicense(license, columns::Build<DistinctAnsweredBySubjectForLicense>{}); }
inline Query<QuestionCountBySubject> PalomirDatabaseQueries::questionCountBySubject() const { return questionCountBySubject(columns::Build<QuestionCountBySubject>{}); }
inline Query<QuestionCountBySubjectForLicense> PalomirDatabaseQueries::questionCountBySubjectForLicense(const std::string& license) const { return questionCountBySubjectForLicense(license, columns::Build<QuestionCountBySubjectForLicense>{}); }
// Reuses the record of allUnlockedBadges, so callers can switch between the two reads without
// changing the code that handles the rows.
inline Query<UnlockedBadgeEntity> PalomirDatabaseQueries::unlockedBadgesByDate() const { return unlockedBadgesByDate(columns::Build<UnlockedBadgeEntity>{}); }

}  // namespace palomir::trainer::db
