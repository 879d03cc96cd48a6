#pragma once
// The core's one client of the community part of the backend: the own
// profile and username, comments, blocks and reports, leaderboards, subject
// statistics, player search and the own activity. It keeps nothing between
// calls; every operation is one short exchange (at most three for
// ensureMyPilotName) run on the worker pool.
//
// No operation fails towards its caller: a missing sign-in, a failed request
// or an unreadable reply gives none, false, an empty list or a case of a
// result family.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/data/auth/SupabaseClient.h"
#include "core/data/community/CommunityResults.h"
#include "core/data/community/CommunityRows.h"
#include "core/data/community/MyProfile.h"
#include "core/util/async/Future.h"

namespace palomir::trainer::data::community {

class CommunityRepository {
public:
    static constexpr const char* USERNAME_PATTERN = "^[A-Za-z0-9_]{3,20}$";
    static constexpr const char* GUEST_PILOT_NAME_RPC = "ensure_guest_pilot_name";
    static constexpr const char* COMMENT_RATE_LIMITED_MARKER = "comment_rate_limited";
    static constexpr const char* COMMENT_BLOCKED_MARKER = "comment_blocked";
    static constexpr const char* NAME_BLOCKED_MARKER = "name_blocked";
    // Longest comment after trimming, in UTF-16 code units.
    static constexpr std::size_t MAX_COMMENT_LENGTH = 2000;
    // Matched against the whole trimmed name.
    static const std::regex& usernamePattern();

    // The backend client is shared with the rest of the core, not owned.
    explicit CommunityRepository(std::shared_ptr<auth::SupabaseClient> supabase);
    virtual ~CommunityRepository() = default;

    // ---- own profile and names ----
    // None without a sign-in, without a profiles row or on any failure.
    virtual async::Future<std::optional<MyProfile>> getMyProfile();
    // The trimmed name must match the pattern (checked before the sign-in).
    virtual async::Future<UsernameResult> setUsername(std::string name);
    virtual async::Future<bool> setLeaderboardOptIn(bool optIn);
    // Writes the signed-in account's e-mail opt-in; false when not stored.
    virtual async::Future<bool> setEmailOptIn(bool optIn);
    // The account's username afterwards; a guest without one gets one from
    // the backend, a registered account chooses its own.
    virtual async::Future<std::optional<std::string>> ensureMyPilotName();

    // ---- comments, blocks, reports ----
    virtual async::Future<std::vector<CommentRow>> listComments(std::string questionId, std::string lang);
    virtual async::Future<CommentPostResult> postComment(std::string questionId, std::string text, std::string lang,
                                                         std::optional<std::string> parentId = std::nullopt);
    virtual async::Future<bool> blockUser(std::string userId);
    virtual async::Future<bool> unblockUser(std::string userId);
    virtual async::Future<bool> reportComment(std::string commentId, std::optional<std::string> reason = std::nullopt);
    virtual async::Future<bool> reportUser(std::string userId, std::optional<std::string> reason = std::nullopt);

    // ---- boards, statistics, search ----
    virtual async::Future<std::vector<LeaderboardWrongRow>> leaderboardWrongToday();
    virtual async::Future<std::vector<LeaderboardXpRow>> leaderboardXpAllTime();
    virtual async::Future<std::vector<SubjectAverageRow>> subjectStatsAverage();
    virtual async::Future<std::vector<SubjectStatRow>> subjectStatsOf(std::string opponentUserId);
    // A blank query gives an empty list without a request.
    virtual async::Future<std::vector<PlayerRow>> searchPlayers(std::string query);

    // ---- own activity ----
    // Newest first; `limit` is sent as given.
    virtual async::Future<std::vector<MyCommentRow>> listMyComments(std::int32_t limit);
    virtual async::Future<std::vector<SubjectActivityRow>> subjectActivity();

    // The lower-cased text in which backend markers are searched: the reply's
    // "message", its "details" (else its "hint"), then the failure's own text.
    static std::string fehlerText(std::exception_ptr failure);

    const std::shared_ptr<auth::SupabaseClient>& client() const { return supabase_; }

private:
    std::shared_ptr<auth::SupabaseClient> supabase_;
};

}  // namespace palomir::trainer::data::community
