/*
 * Runs the community operations as jobs on the shared worker pool. A job copies the client pointer
 * and its arguments, tests input and sign-in, and then sends its requests through a CommunityRest
 * made on the spot. Procedure reads share procedureRows, and writes answered with yes or no share
 * accepted. The two operations with a result family instead search the text from fehlerText for
 * backend markers to pick the error case. Jobs share no state of the repository, so they may run
 * side by side and in any order.
 */
#include "core/data/community/CommunityRepository.h"

#include "core/data/community/CommunityRest.h"
#include "core/data/community/CommunityText.h"
#include "core/domain/Account.h"
#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::data::community {

namespace {

using Client = std::shared_ptr<auth::SupabaseClient>;

// The jobs passed in capture the client pointer by value and not `this`, so a job still waiting in
// the pool stays valid after the repository is gone. A new operation has to keep to that.
template <class F>
auto onPool(F fn) {
    return async::WorkerPool::shared().submit(std::move(fn));
}

// An account with an empty id counts as not signed in, because the id goes straight into row
// filters: "eq." with nothing behind it would no longer name the account. The result is the job's
// own copy, so its filters keep one id even if the account changes meanwhile.
std::optional<auth::SessionUser> signedIn(const Client& c) {
    auto user = c->currentUser();
    if (!user || user->id.empty()) return std::nullopt;
    return user;
}

// A missing name and one of blanks only are treated alike, so a true result also means the
// optional may be read.
bool hasName(const std::optional<std::string>& name) { return name && !isBlankText(*name); }

// The own profile row; failures are the caller's.
std::optional<MyProfile> eigenesProfil(const Client& c, const std::string& userId) {
    // "eq." is the equality operator of PostgREST filters: id "u1" is sent as id=eq.u1. Without
    // that filter the reply could hold another account's row, and with the limit of 1 that row
    // would be taken for the own one.
    Json reply = CommunityRest(c).select("profiles", {{"select", "*"}, {"id", "eq." + userId}, {"limit", "1"}});
    auto rows = rowsFromJson<MyProfile>(reply, "profiles");
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

// The procedure's reply is not read: the re-read row decides, so a name the
// backend gave although its reply was lost still counts.
std::optional<std::string> pilotNameZuweisen(const Client& c, const std::string& userId) {
    try {
        CommunityRest(c).rpc(CommunityRepository::GUEST_PILOT_NAME_RPC, std::nullopt);
    } catch (...) {
    }
    // A try block of its own, so that this read also runs after the call above threw. If the read
    // fails too, the result is none, which postComment reports as NEEDS_USERNAME.
    try {
        auto profile = eigenesProfil(c, userId);
        if (profile && hasName(profile->username)) return profile->username;
    } catch (...) {
    }
    return std::nullopt;
}

bool contains(const std::string& text, std::string_view marker) { return text.find(marker) != std::string::npos; }

// A whole list from one request, or empty on any failure.
template <class Row, class Request>
std::vector<Row> rowsOrEmpty(const char* where, Request request) {
    // The request is made inside the try, together with the decoding, so an exception from either
    // one ends as an empty list. `where` is the name passed to rowsFromJson for the list being
    // read.
    try {
        return rowsFromJson<Row>(request(), where);
    } catch (...) {
        return {};
    }
}

// A signed-in procedure call that returns rows; empty without a sign-in.
template <class Row>
std::vector<Row> procedureRows(const Client& c, const char* name, const std::optional<Json>& params) {
    // Without a sign-in nothing is sent. The lambda below may capture by reference because
    // rowsOrEmpty calls it before returning.
    if (!signedIn(c)) return {};
    return rowsOrEmpty<Row>(name, [&] { return CommunityRest(c).rpc(name, params); });
}

// True when the request went through.
template <class Request>
bool accepted(Request request) {
    // True says only that nothing was thrown; CommunityRest throws for any status outside 200 to
    // 299. The replies of writes are not looked at, so the result does not tell how many rows a
    // filter matched.
    try {
        request();
        return true;
    } catch (...) {
        return false;
    }
}

// A missing reason is sent as JSON null and not left out, so the procedure is called with the same
// set of arguments either way.
Json reasonJson(const std::optional<std::string>& reason) { return reason ? Json(*reason) : Json(nullptr); }

}  // namespace

// Compiled once, on the first call; the initialisation of a local static is thread-safe, so pool
// jobs may race to it. The object is never deleted, which keeps the reference valid for jobs still
// running while the program's statics are destroyed.
const std::regex& CommunityRepository::usernamePattern() {
    static const auto& pattern = *new std::regex(USERNAME_PATTERN);
    return pattern;
}

CommunityRepository::CommunityRepository(std::shared_ptr<auth::SupabaseClient> supabase)
    : supabase_(std::move(supabase)) {}

// Rethrows the stored exception to sort it by type. The RestReplyError handler has to stay first,
// since the first match wins and only that one adds the reply's members. For a PATCH of profiles
// refused with the message "name_blocked" and no details or hint, the text is "name_blocked
// name_blocked [patch /rest/v1/profiles]". A null pointer gives an empty text, in which no marker
// is found. Markers must be lower case to match.
std::string CommunityRepository::fehlerText(std::exception_ptr failure) {
    std::vector<std::string> parts;
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const RestReplyError& e) {
        if (e.message()) parts.push_back(*e.message());
        if (e.details()) parts.push_back(*e.details());
        else if (e.hint()) parts.push_back(*e.hint());
        parts.push_back(e.what());
    } catch (const std::exception& e) {
        parts.push_back(e.what());
    } catch (...) {
    }
    std::string text;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!text.empty()) text += ' ';
        text += p;
    }
    return asciiLower(text);
}

// ---- own profile and names ---------------------------------------------

async::Future<std::optional<MyProfile>> CommunityRepository::getMyProfile() {
    return onPool([c = supabase_]() -> std::optional<MyProfile> {
        auto user = signedIn(c);
        if (!user) return std::nullopt;
        try {
            return eigenesProfil(c, user->id);
        } catch (...) {
            return std::nullopt;
        }
    });
}

async::Future<UsernameResult> CommunityRepository::setUsername(std::string name) {
    return onPool([c = supabase_, name = std::move(name)]() -> UsernameResult {
        const std::string trimmed = trimUnicodeSpace(name);
        // The pattern admits ASCII only, so its 3 to 20 characters are also 3 to 20 bytes. " Ada_1
        // " is tested as "Ada_1" and passes; "ab" is refused before any request.
        if (!std::regex_match(trimmed, usernamePattern())) return username::Failure{UsernameError::INVALID};
        auto user = signedIn(c);
        if (!user) return username::Failure{UsernameError::AUTH_REQUIRED};
        try {
            // Stores the trimmed name, the very text that was tested, not the one given.
            CommunityRest(c).update("profiles", {{"id", "eq." + user->id}}, Json{{"username", trimmed}});
            return username::Success{};
        } catch (...) {
            const std::string text = fehlerText(std::current_exception());
            // The blocked marker is searched first, so a reply that fits both cases is reported as
            // BLOCKED. What fits neither becomes NETWORK, including refusals by the backend for
            // other reasons.
            if (contains(text, NAME_BLOCKED_MARKER)) return username::Failure{UsernameError::BLOCKED};
            // 23505 is PostgreSQL's code for a violated unique constraint. The code, the word or
            // the index name is enough by itself, since the text need not hold all three.
            if (contains(text, "23505") || contains(text, "duplicate") ||
                contains(text, "profiles_username_lower_uidx"))
                return username::Failure{UsernameError::TAKEN};
            return username::Failure{UsernameError::NETWORK};
        }
    });
}

async::Future<bool> CommunityRepository::setLeaderboardOptIn(bool optIn) {
    return onPool([c = supabase_, optIn] {
        auto user = signedIn(c);
        if (!user) return false;
        return accepted([&] {
            // Only this one column is sent, so a PATCH leaves the rest of the profile as it is.
            CommunityRest(c).update("profiles", {{"id", "eq." + user->id}}, Json{{"leaderboard_opt_in", optIn}});
        });
    });
}

async::Future<bool> CommunityRepository::setEmailOptIn(bool optIn) {
    return onPool([c = supabase_, optIn] {
        auto user = signedIn(c);
        if (!user) return false;
        return accepted([&] {
            CommunityRest(c).update("profiles", {{"id", "eq." + user->id}}, Json{{"email_opt_in", optIn}});
        });
    });
}

async::Future<std::optional<std::string>> CommunityRepository::ensureMyPilotName() {
    return onPool([c = supabase_]() -> std::optional<std::string> {
        auto user = signedIn(c);
        if (!user) return std::nullopt;
        std::optional<MyProfile> profile;
        // A failed read ends the operation, because it leaves open whether a name exists already.
        // A read that succeeds without finding a row goes on, and a guest is then given a name.
        try {
            profile = eigenesProfil(c, user->id);
        } catch (...) {
            return std::nullopt;
        }
        if (profile && hasName(profile->username)) return profile->username;
        // A registered account chooses its name itself in the username sheet.
        if (!domain::isAnonymousAccountEmail(user->email)) return std::nullopt;
        return pilotNameZuweisen(c, user->id);
    });
}

// ---- comments, blocks, reports -----------------------------------------

async::Future<std::vector<CommentRow>> CommunityRepository::listComments(std::string questionId, std::string lang) {
    return onPool([c = supabase_, questionId = std::move(questionId), lang = std::move(lang)] {
        // PostgREST matches these JSON keys to the procedure's argument names, so a key cannot be
        // renamed here alone.
        return procedureRows<CommentRow>(c, "list_question_comments",
                                         Json{{"p_question_id", questionId}, {"p_lang", lang}});
    });
}

async::Future<CommentPostResult> CommunityRepository::postComment(std::string questionId, std::string text,
                                                                  std::string lang,
                                                                  std::optional<std::string> parentId) {
    return onPool([c = supabase_, questionId = std::move(questionId), text = std::move(text), lang = std::move(lang),
                   parentId = std::move(parentId)]() -> CommentPostResult {
        std::string body = trimUnicodeSpace(text);
        // The limit applies to the trimmed text: 2000 units pass, 2001 do not. A character beyond
        // U+FFFF, such as most emoji, takes two units, so 1000 of them fit and 1001 (2002 units)
        // are refused.
        if (body.empty() || utf16Length(body) > MAX_COMMENT_LENGTH) return comment::Failure{CommentError::INVALID};
        auto user = signedIn(c);
        if (!user) return comment::Failure{CommentError::AUTH_REQUIRED};

        std::optional<MyProfile> profile;
        try {
            profile = eigenesProfil(c, user->id);
        } catch (...) {
            return comment::Failure{CommentError::NETWORK};
        }
        if (!profile || !hasName(profile->username)) {
            // The account is asked for anew after the profile exchange: whoever has signed out or
            // is no longer a guest by now gets NEEDS_USERNAME, and no guest name is requested. The
            // name and the comment still go to the id read at the start.
            auto again = c->currentUser();
            if (!again || !domain::isAnonymousAccountEmail(again->email))
                return comment::Failure{CommentError::NEEDS_USERNAME};
            if (!hasName(pilotNameZuweisen(c, user->id))) return comment::Failure{CommentError::NEEDS_USERNAME};
        }

        CommentInsert insert{questionId, user->id, lang, std::move(body), parentId};
        try {
            // The row travels as an array of one, and "columns" tells PostgREST which keys of it
            // to insert.
            CommunityRest(c).insert("question_comments", Json::array({insert.toJson()}),
                                    {{"columns", insert.columns()}});
            return comment::Success{};
        } catch (...) {
            const std::string error = fehlerText(std::current_exception());
            // Neither marker contains the other, so the order of these two tests does not matter.
            // Any other failure is reported as NETWORK.
            if (contains(error, COMMENT_BLOCKED_MARKER)) return comment::Failure{CommentError::BLOCKED};
            if (contains(error, COMMENT_RATE_LIMITED_MARKER)) return comment::Failure{CommentError::RATE_LIMITED};
            return comment::Failure{CommentError::NETWORK};
        }
    });
}

async::Future<bool> CommunityRepository::blockUser(std::string userId) {
    return onPool([c = supabase_, userId = std::move(userId)] {
        auto user = signedIn(c);
        // Blocking oneself is refused here, before a request is made.
        if (!user || userId == user->id) return false;
        UserBlockInsert block{user->id, userId};
        return accepted([&] {
            // Blocked before (on another visit, from another device): still blocked, not a failure.
            CommunityRest(c).insert("user_blocks", Json::array({block.toJson()}), {{"columns", "blocker_id,blocked_id"}},
                                    true);
        });
    });
}

async::Future<bool> CommunityRepository::unblockUser(std::string userId) {
    return onPool([c = supabase_, userId = std::move(userId)] {
        auto user = signedIn(c);
        if (!user) return false;
        return accepted([&] {
            // Both filters must hold for a row to be deleted; the first limits the delete to the
            // own blocks. Lifting a block that does not exist also gives true, as a delete
            // matching no row is not an error.
            CommunityRest(c).remove("user_blocks", {{"blocker_id", "eq." + user->id}, {"blocked_id", "eq." + userId}});
        });
    });
}

async::Future<bool> CommunityRepository::reportComment(std::string commentId, std::optional<std::string> reason) {
    return onPool([c = supabase_, commentId = std::move(commentId), reason = std::move(reason)] {
        // The sign-in is only tested; the reporting account's id is not among the procedure's
        // parameters.
        if (!signedIn(c)) return false;
        return accepted([&] {
            CommunityRest(c).rpc("report_comment", Json{{"p_comment_id", commentId}, {"p_reason", reasonJson(reason)}});
        });
    });
}

async::Future<bool> CommunityRepository::reportUser(std::string userId, std::optional<std::string> reason) {
    return onPool([c = supabase_, userId = std::move(userId), reason = std::move(reason)] {
        auto user = signedIn(c);
        if (!user || userId == user->id) return false;
        return accepted([&] {
            CommunityRest(c).rpc("report_user", Json{{"p_user_id", userId}, {"p_reason", reasonJson(reason)}});
        });
    });
}

// ---- boards, statistics, search ----------------------------------------

async::Future<std::vector<LeaderboardWrongRow>> CommunityRepository::leaderboardWrongToday() {
    return onPool([c = supabase_] {
        // The procedure takes no parameters. As with the other lists, an empty result may mean no
        // entries, no sign-in or a failed request.
        return procedureRows<LeaderboardWrongRow>(c, "leaderboard_wrong_today", std::nullopt);
    });
}

async::Future<std::vector<LeaderboardXpRow>> CommunityRepository::leaderboardXpAllTime() {
    return onPool([c = supabase_] {
        return procedureRows<LeaderboardXpRow>(c, "leaderboard_xp_alltime", std::nullopt);
    });
}

async::Future<std::vector<SubjectAverageRow>> CommunityRepository::subjectStatsAverage() {
    return onPool([c = supabase_] {
        return procedureRows<SubjectAverageRow>(c, "subject_stats_average", std::nullopt);
    });
}

async::Future<std::vector<SubjectStatRow>> CommunityRepository::subjectStatsOf(std::string opponentUserId) {
    return onPool([c = supabase_, id = std::move(opponentUserId)] {
        return procedureRows<SubjectStatRow>(c, "subject_stats_of", Json{{"p_user_id", id}});
    });
}

async::Future<std::vector<PlayerRow>> CommunityRepository::searchPlayers(std::string query) {
    return onPool([c = supabase_, query = std::move(query)] {
        std::string trimmed = trimUnicodeSpace(query);
        // The type is spelled out because a lambda without a declared return type needs the same
        // type from each return; a bare {} would not compile.
        if (trimmed.empty()) return std::vector<PlayerRow>{};
        return procedureRows<PlayerRow>(c, "search_players", Json{{"p_query", trimmed}});
    });
}

// ---- own activity ------------------------------------------------------

async::Future<std::vector<MyCommentRow>> CommunityRepository::listMyComments(std::int32_t limit) {
    return onPool([c = supabase_, limit] {
        auto user = signedIn(c);
        if (!user) return std::vector<MyCommentRow>{};
        return rowsOrEmpty<MyCommentRow>("question_comments", [&] {
            // Reads the table directly, so the user_id filter is what narrows the list to the own
            // comments. The backend sorts before it cuts: a limit of 20 gives the 20 newest, and
            // rows without a date come last.
            return CommunityRest(c).select("question_comments", {{"select", "id,question_id,body,created_at"},
                                                                 {"user_id", "eq." + user->id},
                                                                 {"deleted", "eq.false"},
                                                                 {"order", "created_at.desc.nullslast"},
                                                                 {"limit", std::to_string(limit)}});
        });
    });
}

async::Future<std::vector<SubjectActivityRow>> CommunityRepository::subjectActivity() {
    return onPool([c = supabase_] {
        return procedureRows<SubjectActivityRow>(c, "community_subject_activity", std::nullopt);
    });
}

}  // namespace palomir::trainer::data::community
