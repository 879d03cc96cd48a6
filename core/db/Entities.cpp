/*
 * Writes the database records as text of the form Name(field=value, ...). Each toString creates a
 * temporary Text, chains one f call per field in declaration order and ends with done(), which
 * closes the bracket and returns the string. Values are written without quotes or escapes, so the
 * text is for reading and cannot be parsed back reliably.
 */
#include "core/db/Entities.h"

#include <sstream>

namespace palomir::trainer::db {

namespace {

// For a setting with key "a" and value "b" the calls give "SettingEntity(key=a, value_=b)". done()
// adds the closing bracket to the stream itself, so it is meant to be called once, at the end.
class Text {
public:
    explicit Text(const char* name) { out_ << name << '('; }
    Text& f(const char* name, const std::string& v) { sep(name); out_ << v; return *this; }
    Text& f(const char* name, std::int64_t v) { sep(name); out_ << v; return *this; }
    template <class T>
    Text& f(const char* name, const std::optional<T>& v) {
        // Passes a held value on to the string or integer overload, which writes the name too; sep
        // is therefore called here only for an empty optional.
        if (v) return f(name, *v);
        sep(name);
        out_ << "null";
        return *this;
    }
    std::string done() { out_ << ')'; return out_.str(); }

private:
    // Writes the comma before each field but the first, so none trails at the end.
    void sep(const char* name) {
        if (!first_) out_ << ", ";
        first_ = false;
        out_ << name << '=';
    }
    std::ostringstream out_;
    bool first_ = true;
};

}  // namespace

std::string QuestionEntity::toString() const {
    return Text("QuestionEntity").f("id", id).f("subjectId", subjectId).f("translations", translations)
        .f("correctIndex", correctIndex).f("licenses", licenses).f("imageRef", imageRef)
        .f("explanation", explanation).f("difficulty", difficulty).f("isFree", isFree).done();
}
std::string SettingEntity::toString() const {
    return Text("SettingEntity").f("key", key).f("value_", value_).done();
}
// An empty lastPlayedDay appears as "lastPlayedDay=null".
std::string GameStateEntity::toString() const {
    return Text("GameStateEntity").f("id", id).f("totalXp", totalXp).f("totalAnswered", totalAnswered)
        .f("totalCorrect", totalCorrect).f("gems", gems).f("bestStreak", bestStreak).f("dailyStreak", dailyStreak)
        .f("lastPlayedDay", lastPlayedDay).f("todayXp", todayXp).f("dailyGoalXp", dailyGoalXp)
        .f("powerUpFreeze", powerUpFreeze).f("powerUpFifty", powerUpFifty).f("powerUpDoubleXp", powerUpDoubleXp)
        .done();
}
std::string SubjectStatsEntity::toString() const {
    return Text("SubjectStatsEntity").f("subjectId", subjectId).f("answered", answered).f("correct", correct).done();
}
std::string UnlockedBadgeEntity::toString() const {
    return Text("UnlockedBadgeEntity").f("badgeId", badgeId).f("unlockedAt", unlockedAt).done();
}
std::string AnswerHistoryEntity::toString() const {
    return Text("AnswerHistoryEntity").f("id", id).f("questionId", questionId).f("wasCorrect", wasCorrect)
        .f("answeredAt", answeredAt).done();
}
// `correct` is optional here, so a missing count reads "null" and stays distinct from 0.
std::string AnswersByDay::toString() const {
    return Text("AnswersByDay").f("day", day).f("answered", answered).f("correct", correct).done();
}
std::string AnswersBySubjectSince::toString() const {
    return Text("AnswersBySubjectSince").f("subjectId", subjectId).f("answered", answered).f("correct", correct).done();
}
std::string AnswersByDowHourLocal::toString() const {
    return Text("AnswersByDowHourLocal").f("dow", dow).f("hour", hour).f("answered", answered).done();
}
std::string DistinctAnsweredBySubject::toString() const {
    return Text("DistinctAnsweredBySubject").f("subjectId", subjectId).f("answered", answered).done();
}
std::string DistinctAnsweredBySubjectForLicense::toString() const {
    return Text("DistinctAnsweredBySubjectForLicense").f("subjectId", subjectId).f("answered", answered).done();
}
std::string QuestionCountBySubject::toString() const {
    return Text("QuestionCountBySubject").f("subjectId", subjectId).f("total", total).done();
}
// Prints the same fields as QuestionCountBySubject; only the leading type name tells the two texts
// apart.
std::string QuestionCountBySubjectForLicense::toString() const {
    return Text("QuestionCountBySubjectForLicense").f("subjectId", subjectId).f("total", total).done();
}

}  // namespace palomir::trainer::db
