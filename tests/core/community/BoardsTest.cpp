/*
 * Drives the community reads of CommunityRepository against a Rig, which plays the backend:
 * respond() sets the reply and sent() returns the requests that were made. One table of procedures
 * feeds two tests, one for the request and the row count, one for failures. The later tests check
 * row values, query trimming, the own-comment list and the signed-out state. Cases build their own
 * Rig, so a count of sent requests never includes those of another case.
 */
#include <gtest/gtest.h>

#include "tests/core/community/CommunityRig.h"

namespace palomir::trainer::communitytest {
namespace {

using data::community::CommunityRepository;
using data::community::LeaderboardWrongRow;
using data::community::LeaderboardXpRow;
using data::community::MyCommentRow;
using data::community::PlayerRow;
using data::community::SubjectActivityRow;
using data::community::SubjectAverageRow;
using data::community::SubjectStatRow;

using Query = std::vector<std::pair<std::string, std::string>>;

// The number of rows one read returned; -1 when it returned none at all.
using Read = std::function<long(CommunityRepository&)>;
// Wraps a read so that boards with different row types fit one table: f waits for its future and
// returns a container, of which only the size is kept.
template <class F>
Read counted(F f) {
    return [f](CommunityRepository& r) { return static_cast<long>(f(r).size()); };
}

// One remote procedure with the call that should reach it. An empty body stands for a procedure
// without arguments. goodRows holds two acceptable rows, and badRows one row with a single field
// that is missing, null or out of range.
struct Board {
    const char* procedure;
    Read read;
    std::string body;  // what the procedure receives
    std::string goodRows;
    std::string badRows;
};

// The good rows also leave out optional fields or set them to null, and may carry an extra one
// such as rank. Among the bad rows, a total_xp of 2147483648 is one more than a signed 32-bit
// integer can hold. The search text "  fal ke\t" must arrive as "fal ke": the ends are trimmed,
// the inner space stays.
std::vector<Board> boards() {
    return {
        {"leaderboard_wrong_today", counted([](auto& r) { return r.leaderboardWrongToday().get(); }), "",
         R"([{"user_id":"u1","username":"A","wrong":9,"answered":20,"rank":1},{"user_id":"u2","wrong":1,"answered":2}])",
         R"([{"user_id":"u1","answered":20}])"},
        {"leaderboard_xp_alltime", counted([](auto& r) { return r.leaderboardXpAllTime().get(); }), "",
         R"([{"user_id":"u1","total_xp":300,"accuracy":0.8},{"user_id":"u2","total_xp":0,"accuracy":0}])",
         R"([{"user_id":"u1","total_xp":2147483648,"accuracy":0.8}])"},
        {"subject_stats_average", counted([](auto& r) { return r.subjectStatsAverage().get(); }), "",
         R"([{"subject_id":"AIR_LAW","avg_accuracy":0.7,"sample_users":3},{"subject_id":"GLIDING","avg_accuracy":1,"sample_users":1}])",
         R"([{"subject_id":"AIR_LAW","avg_accuracy":null,"sample_users":3}])"},
        {"subject_stats_of", counted([](auto& r) { return r.subjectStatsOf(kOther).get(); }),
         R"({"p_user_id":")" + kOther + "\"}",
         R"([{"subject_id":"AIR_LAW","answered":5,"correct":4},{"subject_id":"NAVIGATION","answered":1,"correct":0}])",
         R"([{"subject_id":"AIR_LAW","answered":5}])"},
        {"search_players", counted([](auto& r) { return r.searchPlayers("  fal ke\t").get(); }),
         R"({"p_query":"fal ke"})",
         R"([{"user_id":"u1","username":"Falke","total_xp":10},{"user_id":"u2","username":null,"total_xp":0}])",
         R"([{"user_id":"u1","username":"Falke"}])"},
        {"community_subject_activity", counted([](auto& r) { return r.subjectActivity().get(); }), "",
         R"([{"subject_id":"AIR_LAW","comments":3,"participants":2,"last_activity":"t"},{"subject_id":"X"}])",
         R"([{"subject_id":"AIR_LAW","comments":null}])"},
    };
}

TEST(CommunityBoards, EachReadIsOneProcedureCallWithItsArguments) {
    for (const auto& b : boards()) {
        SCOPED_TRACE(b.procedure);
        Rig rig;
        rig.respond([&](const Seen&) { return ok(b.goodRows); });
        // Both good rows must survive, the second of which is often the one with the missing or
        // null optional fields.
        EXPECT_EQ(b.read(*rig.repo), 2);
        auto s = rig.sent();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].method, "POST");
        EXPECT_EQ(s[0].path, std::string("/rest/v1/rpc/") + b.procedure);
        EXPECT_TRUE(s[0].query.empty());
        // The comparison is on the raw text, so a change in spacing or in a parameter name fails
        // here.
        EXPECT_EQ(s[0].body, b.body);
        EXPECT_EQ(s[0].headers["Authorization"], "Bearer acc-1");
    }
}

TEST(CommunityBoards, EveryFailureGivesAnEmptyList) {
    for (const auto& b : boards()) {
        SCOPED_TRACE(b.procedure);
        // The replies cover a row that breaks the schema, an object where an array is expected,
        // broken JSON, and three HTTP errors, one of them with an empty body. The readers see the
        // same empty list for each, so callers can't tell a failure from a board without rows.
        for (auto reply : {ok(b.badRows), ok("{}"), ok("[{]"), error(404, restError("PGRST202", "missing")),
                           error(401, restError("PGRST301", "JWT expired")), error(500, "")}) {
            Rig rig;
            rig.respond([&](const Seen&) { return reply; });
            EXPECT_EQ(b.read(*rig.repo), 0) << reply.body;
        }
        Rig offline;
        offline.http->set(nullptr);
        EXPECT_EQ(b.read(*offline.repo), 0);
        // Without a session the read must stop before the network, so the empty request list
        // matters as much as the empty result.
        Rig nobody(std::nullopt);
        EXPECT_EQ(b.read(*nobody.repo), 0);
        EXPECT_TRUE(nobody.sent().empty());
    }
}

TEST(CommunityBoards, RowsComeBackAsSentWithTheirValues) {
    Rig rig;
    // One handler serves all five reads by the end of the path; whatever matches no branch gets
    // the player row for the search.
    rig.respond([](const Seen& s) {
        if (s.path.ends_with("leaderboard_wrong_today"))
            return ok(R"([{"user_id":"u2","username":null,"wrong":3,"answered":5},{"user_id":"u1","wrong":9,"answered":9}])");
        if (s.path.ends_with("leaderboard_xp_alltime"))
            return ok(R"([{"user_id":"u1","avatar_url":"https://x/a.png","total_xp":2147483647,"accuracy":0.5}])");
        if (s.path.ends_with("subject_stats_average"))
            return ok(R"([{"subject_id":"UNKNOWN","avg_accuracy":0.25,"sample_users":4}])");
        if (s.path.ends_with("subject_stats_of")) return ok(R"([{"subject_id":"AIR_LAW","answered":5,"correct":4}])");
        return ok(R"([{"user_id":"u1","username":"F","total_xp":7}])");
    });
    // The row with 3 wrong answers stays ahead of the one with 9: the repository keeps the
    // backend's order and does not sort. A null username and an absent one both become nullopt.
    EXPECT_EQ(rig.repo->leaderboardWrongToday().get(),
              (std::vector<LeaderboardWrongRow>{{"u2", std::nullopt, std::nullopt, 3, 5}, {"u1", {}, {}, 9, 9}}));
    // 2147483647 is the largest signed 32-bit value and must still be accepted.
    EXPECT_EQ(rig.repo->leaderboardXpAllTime().get(),
              (std::vector<LeaderboardXpRow>{{"u1", std::nullopt, "https://x/a.png", 2147483647, 0.5}}));
    EXPECT_EQ(rig.repo->subjectStatsAverage().get(), (std::vector<SubjectAverageRow>{{"UNKNOWN", 0.25, 4}}));
    // An empty user id is not filtered out on the client; it is sent as it is, which the next
    // check confirms.
    EXPECT_EQ(rig.repo->subjectStatsOf("").get(), (std::vector<SubjectStatRow>{{"AIR_LAW", 5, 4}}));
    EXPECT_EQ(rig.sent().back().body, R"({"p_user_id":""})");
    EXPECT_EQ(rig.repo->searchPlayers("F").get(), (std::vector<PlayerRow>{{"u1", "F", std::nullopt, 7}}));
}

TEST(CommunitySearch, BlankQueriesSendNothingEvenSignedIn) {
    // The last query consists of a no-break space and an ideographic space, so trimming has to
    // know Unicode white space and not just the ASCII kind.
    for (const char* q : {"", "   ", "\t\n", "\u00A0\u3000"}) {
        Rig rig;
        EXPECT_TRUE(rig.repo->searchPlayers(q).get().empty());
        EXPECT_TRUE(rig.sent().empty()) << q;
    }
    Rig rig;
    rig.repo->searchPlayers(" x ").get();
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0].body, R"({"p_query":"x"})");
    // Percent sign, underscore and quotes must reach the backend unchanged. The body is parsed
    // before comparing, so the JSON escaping of the quotes plays no part.
    rig.repo->searchPlayers("50%_\"off\"").get();
    EXPECT_EQ(parseJson(rig.sent().back().body)["p_query"], "50%_\"off\"");
}

TEST(CommunityActivity, OwnCommentsNewestFirstWithTheLimitAsGiven) {
    // Zero and negative limits go into the query unchanged: -5 is sent as "-5", not raised to a
    // minimum.
    for (std::int32_t limit : {60, 0, -5}) {
        Rig rig;
        rig.respond([](const Seen&) {
            return ok(R"([{"id":"c2","question_id":"1517","body":"b","created_at":"2026-12-15T04:00:00+00:00"},
                          {"id":"c1","question_id":"1000","body":"a","created_at":"2026-12-15T03:00:00+00:00"}])");
        });
        EXPECT_EQ(rig.repo->listMyComments(limit).get(),
                  (std::vector<MyCommentRow>{{"c2", "1517", "b", "2026-12-15T04:00:00+00:00"},
                                             {"c1", "1000", "a", "2026-12-15T03:00:00+00:00"}}));
        auto s = rig.sent();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].method, "GET");
        EXPECT_EQ(s[0].path, "/rest/v1/question_comments");
        // Query is a vector of pairs, so the order of the parameters is checked along with their
        // values. The user_id filter restricts the list to the signed-in account, and deleted rows
        // are excluded by the request itself.
        EXPECT_EQ(s[0].query, (Query{{"select", "id,question_id,body,created_at"},
                                     {"user_id", "eq." + kUser},
                                     {"deleted", "eq.false"},
                                     {"order", "created_at.desc.nullslast"},
                                     {"limit", std::to_string(limit)}}));
    }
    // A null body or a missing created_at discards the list, just as a server error does.
    for (auto reply : {ok(R"([{"id":"c","question_id":"q","body":null,"created_at":"t"}])"),
                       ok(R"([{"id":"c","question_id":"q","body":"b"}])"), error(500, "")}) {
        Rig rig;
        rig.respond([&](const Seen&) { return reply; });
        EXPECT_TRUE(rig.repo->listMyComments(60).get().empty()) << reply.body;
    }
    Rig nobody(std::nullopt);
    EXPECT_TRUE(nobody.repo->listMyComments(60).get().empty());
    EXPECT_TRUE(nobody.sent().empty());
}

TEST(CommunityActivity, ActivityRowsTakeTheirDefaults) {
    Rig rig;
    // Missing counts become 0, while an explicit null count makes the whole list fail, as the
    // table of boards shows. A null last_activity is allowed and becomes nullopt. Subject ids are
    // compared by exact case, so "air_law" stays a row of its own.
    rig.respond([](const Seen&) {
        return ok(R"([{"subject_id":"AIR_LAW"},{"subject_id":"NAVIGATION","comments":2,"participants":1,
                       "last_activity":null},{"subject_id":"air_law","comments":1,"participants":1,"last_activity":"t"}])");
    });
    EXPECT_EQ(rig.repo->subjectActivity().get(),
              (std::vector<SubjectActivityRow>{{"AIR_LAW", 0, 0, std::nullopt},
                                               {"NAVIGATION", 2, 1, std::nullopt},
                                               {"air_law", 1, 1, "t"}}));
}

// Calls that read and calls that change something share this rule: each gives its empty or false
// result, and the single check at the end proves that none of them reached the network.
TEST(CommunityRepositoryFrame, NobodySignedInSendsNothing) {
    Rig nobody(std::nullopt);
    auto& r = *nobody.repo;
    EXPECT_EQ(r.getMyProfile().get(), std::nullopt);
    EXPECT_EQ(r.ensureMyPilotName().get(), std::nullopt);
    EXPECT_FALSE(r.setLeaderboardOptIn(false).get());
    EXPECT_TRUE(r.listComments("1000", "DE").get().empty());
    EXPECT_FALSE(r.blockUser(kOther).get());
    EXPECT_FALSE(r.unblockUser(kOther).get());
    EXPECT_FALSE(r.reportComment("c1").get());
    EXPECT_FALSE(r.reportUser(kOther).get());
    EXPECT_TRUE(r.searchPlayers("Falke").get().empty());
    EXPECT_TRUE(r.subjectActivity().get().empty());
    EXPECT_TRUE(nobody.sent().empty());
}

}  // namespace
}  // namespace palomir::trainer::communitytest
