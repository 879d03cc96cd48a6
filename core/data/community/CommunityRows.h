#pragma once
// Rows the community procedures and tables send back, and the bodies the
// repository writes. Decoding ignores unknown members and fails whole
// (JsonError) on a missing or null required member, a value of another kind
// or a number that does not fit its field.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/util/Hash.h"
#include "core/util/Json.h"
#include "core/util/TextForm.h"

namespace palomir::trainer::data::community {

// One comment of "list_question_comments".
struct CommentRow {
    std::string id{};
    std::optional<std::string> parentId{};
    std::string userId{};
    std::optional<std::string> username{};
    std::optional<std::string> avatarUrl{};
    std::string originalBody{};
    std::optional<std::string> originalLang{};
    std::string displayBody{};
    bool translated = false;
    std::string createdAt{};  // ISO-8601 as the backend sent it

    bool operator==(const CommentRow&) const = default;
    std::string toString() const;
    std::size_t hash() const;
    static CommentRow fromJson(const Json& row);
    Json toJson() const;
};

// Body of a new comment; "parent_id" only when there is one.
struct CommentInsert {
    std::string questionId{};
    std::string userId{};
    std::string lang{};
    std::string body{};
    std::optional<std::string> parentId{};

    bool operator==(const CommentInsert&) const = default;
    std::string toString() const;
    std::size_t hash() const;
    Json toJson() const;
    // The keys of toJson() joined by "," for the insert's "columns".
    std::string columns() const;
};

struct UserBlockInsert {
    std::string blockerId{};
    std::string blockedId{};

    bool operator==(const UserBlockInsert&) const = default;
    std::string toString() const;
    std::size_t hash() const;
    Json toJson() const;
};

// Today's wrong answers of one player ("leaderboard_wrong_today").
struct LeaderboardWrongRow {
    std::string userId{};
    std::optional<std::string> username{};
    std::optional<std::string> avatarUrl{};
    std::int64_t wrong = 0;
    std::int64_t answered = 0;

    bool operator==(const LeaderboardWrongRow&) const = default;
    std::string toString() const;
    std::size_t hash() const;
    static LeaderboardWrongRow fromJson(const Json& row);
    Json toJson() const;
};

// All-time flight time of one player ("leaderboard_xp_alltime").
struct LeaderboardXpRow {
    std::string userId{};
    std::optional<std::string> username{};
    std::optional<std::string> avatarUrl{};
    std::int32_t totalXp = 0;
    double accuracy = 0;

    bool operator==(const LeaderboardXpRow&) const = default;
    std::string toString() const;
    std::size_t hash() const;
    static LeaderboardXpRow fromJson(const Json& row);
    Json toJson() const;
};

// The community's average accuracy in one subject, 0..1.
struct SubjectAverageRow {
    std::string subjectId{};
    double avgAccuracy = 0;
    std::int64_t sampleUsers = 0;

    bool operator==(const SubjectAverageRow&) const = default;
    std::string toString() const;
    std::size_t hash() const;
    static SubjectAverageRow fromJson(const Json& row);
    Json toJson() const;
};

// One player's counts in one subject ("subject_stats_of").
struct SubjectStatRow {
    std::string subjectId{};
    std::int32_t answered = 0;
    std::int32_t correct = 0;

    bool operator==(const SubjectStatRow&) const = default;
    std::string toString() const;
    std::size_t hash() const;
    static SubjectStatRow fromJson(const Json& row);
    Json toJson() const;
};

// One hit of "search_players".
struct PlayerRow {
    std::string userId{};
    std::optional<std::string> username{};
    std::optional<std::string> avatarUrl{};
    std::int32_t totalXp = 0;

    bool operator==(const PlayerRow&) const = default;
    std::string toString() const;
    std::size_t hash() const;
    static PlayerRow fromJson(const Json& row);
    Json toJson() const;
};

// One of the student's own comments.
struct MyCommentRow {
    std::string id{};
    std::string questionId{};
    std::string body{};
    std::string createdAt{};

    bool operator==(const MyCommentRow&) const = default;
    std::string toString() const;
    std::size_t hash() const;
    static MyCommentRow fromJson(const Json& row);
    Json toJson() const;
};

// Comment activity in one subject ("community_subject_activity").
struct SubjectActivityRow {
    std::string subjectId{};
    std::int64_t comments = 0;
    std::int64_t participants = 0;
    std::optional<std::string> lastActivity{};

    bool operator==(const SubjectActivityRow&) const = default;
    std::string toString() const;
    std::size_t hash() const;
    static SubjectActivityRow fromJson(const Json& row);
    Json toJson() const;
};

// A whole reply: a JSON array of rows of `Row`; fails whole on any bad row.
template <class Row>
std::vector<Row> rowsFromJson(const Json& reply, std::string_view where) {
    const Json& rows = json::expectArray(reply, where);
    std::vector<Row> out;
    out.reserve(rows.size());
    for (const Json& row : rows) out.push_back(Row::fromJson(row));
    return out;
}

}  // namespace palomir::trainer::data::community

#define BREVANTO_COMMUNITY_HASH(Type)                                                                \
    template <>                                                                                      \
    struct std::hash<palomir::trainer::data::community::Type> {                                      \
        std::size_t operator()(const palomir::trainer::data::community::Type& v) const { return v.hash(); } \
    };
BREVANTO_COMMUNITY_HASH(CommentRow)
BREVANTO_COMMUNITY_HASH(CommentInsert)
BREVANTO_COMMUNITY_HASH(UserBlockInsert)
BREVANTO_COMMUNITY_HASH(LeaderboardWrongRow)
BREVANTO_COMMUNITY_HASH(LeaderboardXpRow)
BREVANTO_COMMUNITY_HASH(SubjectAverageRow)
BREVANTO_COMMUNITY_HASH(SubjectStatRow)
BREVANTO_COMMUNITY_HASH(PlayerRow)
BREVANTO_COMMUNITY_HASH(MyCommentRow)
BREVANTO_COMMUNITY_HASH(SubjectActivityRow)
#undef BREVANTO_COMMUNITY_HASH
