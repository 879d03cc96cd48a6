/*
 * Converts community rows between JSON objects and plain structs, and gives the row types a text
 * form and a hash. On the way in, fromJson wraps the object in a JsonObjectReader, pulls the
 * members through the small readers below into a local struct and returns it once the last one is
 * read, so a JsonError leaves no half-filled row behind. On the way out, toJson drops empty
 * optionals and, for some fields, default values. The two directions of a type therefore have to
 * agree on which keys may be absent. The insert types only go outward, and no state is kept
 * between calls.
 */
#include "core/data/community/CommunityRows.h"

#include "core/data/community/MyProfile.h"

namespace palomir::trainer::data::community {

namespace {

// Member readers with the community's presence rules.
std::string text(const JsonObjectReader& r, std::string_view k) { return json::toString(r.at(k), r.path(k)); }
std::optional<std::string> nullableText(const JsonObjectReader& r, std::string_view k) { return r.nullableString(k); }
// Goes through at(), so the member is required; path(k) is handed along so that a failure can name
// the member.
std::int64_t int64(const JsonObjectReader& r, std::string_view k) { return json::toInt64(r.at(k), r.path(k)); }
// A number outside -2147483648 to 2147483647 fails the row instead of wrapping: 3000000000 passes
// int64 but not this reader.
std::int32_t int32(const JsonObjectReader& r, std::string_view k) { return json::toInt32(r.at(k), r.path(k)); }
// Absent gives the default; null is a value of another kind and fails.
std::int64_t int64Or(const JsonObjectReader& r, std::string_view k, std::int64_t fallback) {
    const Json* v = r.find(k);
    return v ? json::toInt64(*v, r.path(k)) : fallback;
}
double number(const JsonObjectReader& r, std::string_view k) {
    const Json& v = r.at(k);
    // is_number accepts integers as well as fractions, so 1 reads as 1.0, while the string "0.5"
    // fails. Checking before get keeps the failure a JsonError with the member's path in it.
    if (!v.is_number()) throw JsonError(r.path(k) + ": expected a number, got " + describeJson(v));
    return v.get<double>();
}

void putOptional(Json& j, const char* key, const std::optional<std::string>& v) {
    // Tests presence, not content: an optional holding "" is still written, while an empty one
    // leaves no key at all rather than a null.
    if (v) j[key] = *v;
}

}  // namespace

// ---- MyProfile ---------------------------------------------------------

MyProfile MyProfile::fromJson(const Json& row) {
    JsonObjectReader r(row, "MyProfile");
    MyProfile p;
    p.id = text(r, "id");
    p.username = nullableText(r, "username");
    p.avatarUrl = nullableText(r, "avatar_url");
    // A profile without the key counts as not opted in. toJson relies on this default when it
    // leaves a false flag out.
    p.leaderboardOptIn = r.boolOr("leaderboard_opt_in", false);
    p.emailOptIn = r.boolOr("email_opt_in", false);
    return p;
}

Json MyProfile::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    putOptional(j, "username", username);
    putOptional(j, "avatar_url", avatarUrl);
    // Written only when true, because a missing flag reads back as false. The object describes a
    // whole profile: merged into an older copy as a partial update, it would not carry a change
    // from true to false.
    if (leaderboardOptIn) j["leaderboard_opt_in"] = true;
    if (emailOptIn) j["email_opt_in"] = true;
    return j;
}

// ---- CommentRow --------------------------------------------------------

CommentRow CommentRow::fromJson(const Json& row) {
    JsonObjectReader r(row, "CommentRow");
    CommentRow c;
    c.id = text(r, "id");
    c.parentId = nullableText(r, "parent_id");
    c.userId = text(r, "user_id");
    c.username = nullableText(r, "username");
    c.avatarUrl = nullableText(r, "avatar_url");
    // The original and the display text are both required, even when translated is false; of the
    // text members here only the language may be null.
    c.originalBody = text(r, "original_body");
    c.originalLang = nullableText(r, "original_lang");
    c.displayBody = text(r, "display_body");
    c.translated = r.boolOr("translated", false);
    // Kept as text and not parsed, so an odd time format does not fail the row and toJson gives
    // back the same characters.
    c.createdAt = text(r, "created_at");
    return c;
}

Json CommentRow::toJson() const {
    Json j = Json::object();
    // Required members are written even when they are empty strings, since fromJson fails on a
    // missing one.
    j["id"] = id;
    putOptional(j, "parent_id", parentId);
    j["user_id"] = userId;
    putOptional(j, "username", username);
    putOptional(j, "avatar_url", avatarUrl);
    j["original_body"] = originalBody;
    putOptional(j, "original_lang", originalLang);
    j["display_body"] = displayBody;
    if (translated) j["translated"] = true;
    j["created_at"] = createdAt;
    return j;
}

std::string CommentRow::toString() const {
    // The labels are the C++ field names, not the JSON keys: parentId here is "parent_id" in
    // toJson. Renaming a key on the wire leaves this text unchanged.
    return textform::Fields("CommentRow")
        .add("id", id)
        .add("parentId", parentId)
        .add("userId", userId)
        .add("username", username)
        .add("avatarUrl", avatarUrl)
        .add("originalBody", originalBody)
        .add("originalLang", originalLang)
        .add("displayBody", displayBody)
        .add("translated", translated)
        .add("createdAt", createdAt)
        .str();
}

std::size_t CommentRow::hash() const {
    // The field list is kept by hand, while the defaulted operator== picks up new fields by
    // itself. Hash only fields that equality compares, so that equal rows keep equal hashes; a
    // field left out here costs more collisions but does not break lookups.
    return hashing::all(id, parentId, userId, username, avatarUrl, originalBody, originalLang, displayBody, translated,
                        createdAt);
}

// ---- CommentInsert, UserBlockInsert ------------------------------------

Json CommentInsert::toJson() const {
    Json j = Json::object();
    j["question_id"] = questionId;
    j["user_id"] = userId;
    j["lang"] = lang;
    j["body"] = body;
    // The key appears under the same condition that columns() tests, so a change to one needs the
    // same change in the other.
    putOptional(j, "parent_id", parentId);
    return j;
}

std::string CommentInsert::columns() const {
    // The lists are literals in the order toJson() adds its keys. A reply with parentId "c1" has
    // five keys and gets the five-name list; a top-level comment has four and gets the shorter
    // one. A parentId holding "" counts as present in both places.
    return parentId ? "question_id,user_id,lang,body,parent_id" : "question_id,user_id,lang,body";
}

std::string CommentInsert::toString() const {
    return textform::Fields("CommentInsert")
        .add("questionId", questionId)
        .add("userId", userId)
        .add("lang", lang)
        .add("body", body)
        .add("parentId", parentId)
        .str();
}

std::size_t CommentInsert::hash() const { return hashing::all(questionId, userId, lang, body, parentId); }

Json UserBlockInsert::toJson() const {
    Json j = Json::object();
    // Direction matters: the first id is the one who blocks, the second the one being blocked.
    // Both are plain strings, so the compiler does not notice a swap.
    j["blocker_id"] = blockerId;
    j["blocked_id"] = blockedId;
    return j;
}

std::string UserBlockInsert::toString() const {
    return textform::Fields("UserBlockInsert").add("blockerId", blockerId).add("blockedId", blockedId).str();
}

std::size_t UserBlockInsert::hash() const { return hashing::all(blockerId, blockedId); }

// ---- leaderboards ------------------------------------------------------

LeaderboardWrongRow LeaderboardWrongRow::fromJson(const Json& row) {
    JsonObjectReader r(row, "LeaderboardWrongRow");
    LeaderboardWrongRow w;
    w.userId = text(r, "user_id");
    w.username = nullableText(r, "username");
    w.avatarUrl = nullableText(r, "avatar_url");
    // The two counts are read independently and not compared with each other, so code that relates
    // them should not assume wrong <= answered was checked here.
    w.wrong = int64(r, "wrong");
    w.answered = int64(r, "answered");
    return w;
}

Json LeaderboardWrongRow::toJson() const {
    Json j = Json::object();
    j["user_id"] = userId;
    putOptional(j, "username", username);
    putOptional(j, "avatar_url", avatarUrl);
    // Zero is written too: fromJson requires both counts, so a row with wrong 0 could not be read
    // back if the key were dropped.
    j["wrong"] = wrong;
    j["answered"] = answered;
    return j;
}

std::string LeaderboardWrongRow::toString() const {
    return textform::Fields("LeaderboardWrongRow")
        .add("userId", userId)
        .add("username", username)
        .add("avatarUrl", avatarUrl)
        .add("wrong", wrong)
        .add("answered", answered)
        .str();
}

std::size_t LeaderboardWrongRow::hash() const { return hashing::all(userId, username, avatarUrl, wrong, answered); }

LeaderboardXpRow LeaderboardXpRow::fromJson(const Json& row) {
    JsonObjectReader r(row, "LeaderboardXpRow");
    LeaderboardXpRow x;
    x.userId = text(r, "user_id");
    x.username = nullableText(r, "username");
    x.avatarUrl = nullableText(r, "avatar_url");
    // Required and 32 bits wide, unlike the 64-bit counts of LeaderboardWrongRow; a total above
    // 2147483647 fails the row.
    x.totalXp = int32(r, "total_xp");
    x.accuracy = number(r, "accuracy");
    return x;
}

Json LeaderboardXpRow::toJson() const {
    Json j = Json::object();
    j["user_id"] = userId;
    putOptional(j, "username", username);
    putOptional(j, "avatar_url", avatarUrl);
    j["total_xp"] = totalXp;
    j["accuracy"] = accuracy;
    return j;
}

std::string LeaderboardXpRow::toString() const {
    return textform::Fields("LeaderboardXpRow")
        .add("userId", userId)
        .add("username", username)
        .add("avatarUrl", avatarUrl)
        .add("totalXp", totalXp)
        .add("accuracy", accuracy)
        .str();
}

// accuracy takes part in equality and hash with its exact double value, without tolerance, so two
// rows that differ only in its last digit are different rows.
std::size_t LeaderboardXpRow::hash() const { return hashing::all(userId, username, avatarUrl, totalXp, accuracy); }

// ---- subject statistics ------------------------------------------------

SubjectAverageRow SubjectAverageRow::fromJson(const Json& row) {
    JsonObjectReader r(row, "SubjectAverageRow");
    SubjectAverageRow a;
    a.subjectId = text(r, "subject_id");
    // Taken as sent, with no clamping or scaling: 0.75 stays 0.75, and a value outside the
    // expected range would not be rejected.
    a.avgAccuracy = number(r, "avg_accuracy");
    a.sampleUsers = int64(r, "sample_users");
    return a;
}

Json SubjectAverageRow::toJson() const {
    Json j = Json::object();
    j["subject_id"] = subjectId;
    j["avg_accuracy"] = avgAccuracy;
    j["sample_users"] = sampleUsers;
    return j;
}

std::string SubjectAverageRow::toString() const {
    return textform::Fields("SubjectAverageRow")
        .add("subjectId", subjectId)
        .add("avgAccuracy", avgAccuracy)
        .add("sampleUsers", sampleUsers)
        .str();
}

std::size_t SubjectAverageRow::hash() const { return hashing::all(subjectId, avgAccuracy, sampleUsers); }

SubjectStatRow SubjectStatRow::fromJson(const Json& row) {
    JsonObjectReader r(row, "SubjectStatRow");
    SubjectStatRow s;
    s.subjectId = text(r, "subject_id");
    // Counts are stored, not a ratio. answered may be 0, so whoever divides correct by it has to
    // handle that case first.
    s.answered = int32(r, "answered");
    s.correct = int32(r, "correct");
    return s;
}

Json SubjectStatRow::toJson() const {
    Json j = Json::object();
    j["subject_id"] = subjectId;
    // Both counts go out even at 0, because int32 in fromJson has no fallback for a missing key.
    j["answered"] = answered;
    j["correct"] = correct;
    return j;
}

std::string SubjectStatRow::toString() const {
    return textform::Fields("SubjectStatRow")
        .add("subjectId", subjectId)
        .add("answered", answered)
        .add("correct", correct)
        .str();
}

std::size_t SubjectStatRow::hash() const { return hashing::all(subjectId, answered, correct); }

// ---- player search -----------------------------------------------------

PlayerRow PlayerRow::fromJson(const Json& row) {
    JsonObjectReader r(row, "PlayerRow");
    PlayerRow p;
    // userId is the required identity of a hit; a player whose username and avatar are null still
    // decodes.
    p.userId = text(r, "user_id");
    p.username = nullableText(r, "username");
    p.avatarUrl = nullableText(r, "avatar_url");
    p.totalXp = int32(r, "total_xp");
    return p;
}

Json PlayerRow::toJson() const {
    Json j = Json::object();
    j["user_id"] = userId;
    putOptional(j, "username", username);
    putOptional(j, "avatar_url", avatarUrl);
    j["total_xp"] = totalXp;
    return j;
}

std::string PlayerRow::toString() const {
    return textform::Fields("PlayerRow")
        .add("userId", userId)
        .add("username", username)
        .add("avatarUrl", avatarUrl)
        .add("totalXp", totalXp)
        .str();
}

std::size_t PlayerRow::hash() const { return hashing::all(userId, username, avatarUrl, totalXp); }

// ---- own comments and activity -----------------------------------------

MyCommentRow MyCommentRow::fromJson(const Json& row) {
    JsonObjectReader r(row, "MyCommentRow");
    MyCommentRow c;
    c.id = text(r, "id");
    // This id ties the comment to its question: the profile feed groups comments by it and looks
    // up each distinct value once.
    c.questionId = text(r, "question_id");
    c.body = text(r, "body");
    c.createdAt = text(r, "created_at");
    return c;
}

Json MyCommentRow::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["question_id"] = questionId;
    j["body"] = body;
    j["created_at"] = createdAt;
    return j;
}

std::string MyCommentRow::toString() const {
    return textform::Fields("MyCommentRow")
        .add("id", id)
        .add("questionId", questionId)
        .add("body", body)
        .add("createdAt", createdAt)
        .str();
}

std::size_t MyCommentRow::hash() const { return hashing::all(id, questionId, body, createdAt); }

SubjectActivityRow SubjectActivityRow::fromJson(const Json& row) {
    JsonObjectReader r(row, "SubjectActivityRow");
    SubjectActivityRow a;
    a.subjectId = text(r, "subject_id");
    // Both counts may be missing and then read as 0, unlike those of the leaderboard and
    // statistics rows. A null or a string in their place still fails the row.
    a.comments = int64Or(r, "comments", 0);
    a.participants = int64Or(r, "participants", 0);
    a.lastActivity = nullableText(r, "last_activity");
    return a;
}

Json SubjectActivityRow::toJson() const {
    Json j = Json::object();
    j["subject_id"] = subjectId;
    // The counterpart of int64Or: a zero is left out and comes back as 0. With 3 comments and 0
    // participants only "comments" is written. Changing the fallback in fromJson would change what
    // an omitted key means.
    if (comments != 0) j["comments"] = comments;
    if (participants != 0) j["participants"] = participants;
    putOptional(j, "last_activity", lastActivity);
    return j;
}

std::string SubjectActivityRow::toString() const {
    return textform::Fields("SubjectActivityRow")
        .add("subjectId", subjectId)
        .add("comments", comments)
        .add("participants", participants)
        .add("lastActivity", lastActivity)
        .str();
}

// lastActivity is hashed as the text received, so two spellings of the same moment count as
// different rows.
std::size_t SubjectActivityRow::hash() const { return hashing::all(subjectId, comments, participants, lastActivity); }

}  // namespace palomir::trainer::data::community
