/*
 * Checks how comments are listed, posted and moderated through CommunityRepository, with a Rig
 * standing in for the backend. A post passes through a fixed chain: the text rule, the session,
 * the profile read that looks for a name, for guests the procedure that creates one followed by a
 * second read, and last the insert. Each stage can end the post with its own CommentError, and the
 * tests compare both that result and the requests sent up to then. Listing turns failures into an
 * empty list, and moderation calls turn them into false.
 */
#include <gtest/gtest.h>

#include "tests/core/community/CommunityRig.h"

namespace palomir::trainer::communitytest {
namespace {

using data::community::CommentError;
using data::community::CommentPostResult;
using data::community::CommentRow;
namespace comment = data::community::comment;

using Query = std::vector<std::pair<std::string, std::string>>;

// Gives the error the full result type, so it can be compared with what postComment returns and
// stand in a conditional beside a success.
CommentPostResult failure(CommentError e) { return comment::Failure{e}; }

// A profile that already has a name. Answering the profile read with it lets a post go straight on
// to the insert.
const std::string kNamedRow = R"([{"id":")" + kUser + R"(","username":"Falke_7"}])";

TEST(CommunityComments, ListsInTheReadersLanguageInTheBackendsOrder) {
    Rig rig;
    // The first row has the optional fields filled; the second leaves out original_lang,
    // translated and score to show their defaults.
    rig.respond([](const Seen&) {
        return ok(R"([{"id":"c2","user_id":"u2","original_body":"Hallo","original_lang":"DE","display_body":"Hello",
                       "translated":true,"created_at":"2026-12-15T03:37:50.5+00:00","score":4},
                      {"id":"c1","parent_id":"c2","user_id":"u3","username":null,"original_body":"x",
                       "display_body":"x","created_at":"2026-12-15T03:30:00+00:00"}])");
    });
    auto rows = rig.repo->listComments("1000", "EN").get();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "c2");
    EXPECT_TRUE(rows[0].translated);
    // Comparing the whole row proves that no field slipped into its neighbour. The absent
    // translated flag reads as false, and score is not listed here, so it must equal the default
    // of CommentRow.
    EXPECT_EQ(rows[1], (CommentRow{"c1", "c2", "u3", std::nullopt, std::nullopt, "x", std::nullopt, "x", false,
                                   "2026-12-15T03:30:00+00:00"}));
    auto s = rig.sent();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].method, "POST");
    EXPECT_EQ(s[0].path, "/rest/v1/rpc/list_question_comments");
    EXPECT_TRUE(s[0].query.empty());
    EXPECT_EQ(s[0].body, R"({"p_question_id":"1000","p_lang":"EN"})");
}

TEST(CommunityComments, AnyFailureOfTheListGivesNoRows) {
    // One unusable row costs the whole list, and display_body may be neither absent nor null. An
    // object in place of the array and cut-off JSON count as failures too.
    for (auto reply : {ok(R"([{"id":"c1","user_id":"u","original_body":"x","created_at":"t"}])"),  // no display_body
                       ok(R"([{"id":"c1","user_id":"u","original_body":"x","display_body":null,"created_at":"t"}])"),
                       ok(R"({"rows":[]})"), ok("[1"), error(404, restError("PGRST202", "Could not find the function")),
                       error(500, "")}) {
        Rig rig;
        rig.respond([&](const Seen&) { return reply; });
        EXPECT_TRUE(rig.repo->listComments("1000", "DE").get().empty()) << reply.body;
    }
}

// The limit is 2000 UTF-16 units, counted after trimming. U+1F6E9 takes two units, so 1998 letters
// plus the symbol make 2000 and pass, while 1999 make 2001 and fail. In UTF-8 the symbol takes
// four bytes, so counting bytes would give 2002 for the first of these and refuse it wrongly.
TEST(CommunityComments, TextRuleComesFirstAndCountsUtf16) {
    const std::string at2000(2000, 'a');
    struct Case {
        std::string text;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {" \n\t\u00A0 ", false},
        {"", false},
        {at2000, true},
        {"  \n" + at2000 + "\n  ", true},  // space around does not count
        {at2000 + "a", false},
        {std::string(1998, 'a') + "\U0001F6E9", true},   // 2000 units
        {std::string(1999, 'a') + "\U0001F6E9", false},  // 2001 units
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        // Signed out, an acceptable text gets as far as AUTH_REQUIRED, but a bad one is already
        // INVALID. This is what shows that the text is checked before the session.
        Rig nobody(std::nullopt);
        auto r = nobody.repo->postComment("1000", c.text, "DE").get();
        EXPECT_EQ(r, failure(c.accepted ? CommentError::AUTH_REQUIRED : CommentError::INVALID));
        EXPECT_TRUE(nobody.sent().empty());

        Rig rig;
        rig.respond([](const Seen& s) { return s.method == "GET" ? ok(kNamedRow) : http::HttpResponse{201, ""}; });
        EXPECT_EQ(rig.repo->postComment("1000", c.text, "DE").get(),
                  c.accepted ? CommentPostResult{comment::Success{}} : failure(CommentError::INVALID));
        // An accepted post costs two requests, the profile read and the insert; a refused text
        // costs none.
        EXPECT_EQ(rig.sent().size(), c.accepted ? 2u : 0u);
    }
}

TEST(CommunityComments, PostsOneTrimmedCommentAsTheOwnAccount) {
    // The same post is made once as a top-level comment and once as a reply to "c0".
    for (std::optional<std::string> parent : {std::optional<std::string>(), std::optional<std::string>("c0")}) {
        Rig rig;
        rig.respond([](const Seen& s) { return s.method == "GET" ? ok(kNamedRow) : http::HttpResponse{201, ""}; });
        EXPECT_EQ(rig.repo->postComment("1517", "  Gute Frage!\n", "DE", parent).get(),
                  CommentPostResult{comment::Success{}});
        auto s = rig.sent();
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0].path, "/rest/v1/profiles");
        EXPECT_EQ(s[0].query, (Query{{"select", "*"}, {"id", "eq." + kUser}, {"limit", "1"}}));
        EXPECT_EQ(s[1].method, "POST");
        EXPECT_EQ(s[1].path, "/rest/v1/question_comments");
        Json expected = Json::array({{{"question_id", "1517"}, {"user_id", kUser}, {"lang", "DE"}, {"body", "Gute Frage!"}}});
        // Without a parent the key is left out altogether, not sent as null, and the columns
        // parameter below must name exactly the keys that the row carries.
        if (parent) expected[0]["parent_id"] = *parent;
        EXPECT_EQ(s[1].body, dumpJson(expected));
        EXPECT_EQ(s[1].query, (Query{{"columns", parent ? "question_id,user_id,lang,body,parent_id"
                                                        : "question_id,user_id,lang,body"}}));
    }
}

// Only guests are given a name by the backend; an e-mail account without one is sent back with
// NEEDS_USERNAME after a single read. A name made of white space counts as no name. A failed or
// unreadable profile read is NETWORK instead, so that the user is not asked for a name that may
// already exist.
TEST(CommunityComments, AccountsWithoutANameAndGuests) {
    const std::string read = "/rest/v1/profiles", rpc = "/rest/v1/rpc/ensure_guest_pilot_name",
                      insert = "/rest/v1/question_comments";
    // The name is inserted as raw JSON: callers pass null, or a string together with its own
    // quotes.
    const auto row = [](const std::string& name) { return ok(R"([{"id":")" + kUser + R"(","username":)" + name + "}]"); };
    struct Case {
        const char* what;
        std::string email;
        // Replies to successive profile reads, in order; the last one repeats if there are more
        // reads than replies.
        std::vector<http::HttpResponse> reads;
        CommentPostResult expected;
        // The complete sequence of requests, so a surplus read or a premature insert fails the
        // case.
        std::vector<std::string> paths;
    };
    const std::vector<Case> cases = {
        {"e-mail account without a row", "pilot@example.org", {ok("[]")}, failure(CommentError::NEEDS_USERNAME), {read}},
        {"e-mail account with a null name", "pilot@example.org", {row("null")}, failure(CommentError::NEEDS_USERNAME),
         {read}},
        {"e-mail account with a blank name", "pilot@example.org", {row("\" \\t\"")},
         failure(CommentError::NEEDS_USERNAME), {read}},
        {"guest gets a pilot name, then posts", guestEmail(), {row("null"), row("\"Pilot_7\"")},
         CommentPostResult{comment::Success{}}, {read, rpc, read, insert}},
        {"guest whose name stays blank", guestEmail(), {row("null"), row("\"  \"")},
         failure(CommentError::NEEDS_USERNAME), {read, rpc, read}},
        {"profile read fails", "pilot@example.org", {error(503, restError("57P01", "terminating connection"))},
         failure(CommentError::NETWORK), {read}},
        {"profile unreadable", guestEmail(), {ok(R"([{"username":"x"}])")}, failure(CommentError::NETWORK), {read}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.email);
        // The handler captures this pointer by value, so copies of it still advance one common
        // counter.
        auto next = std::make_shared<std::size_t>(0);
        rig.respond([&, next](const Seen& s) {
            if (s.path == rpc) return ok();
            if (s.path == insert) return http::HttpResponse{201, ""};
            // For the guest who gets a name, read 0 returns null and read 1 "Pilot_7". Clamping
            // the index to the last reply keeps a third read from running past the vector.
            std::size_t i = (*next)++;
            return c.reads[std::min(i, c.reads.size() - 1)];
        });
        EXPECT_EQ(rig.repo->postComment("1000", "Hallo", "DE").get(), c.expected);
        std::vector<std::string> paths;
        for (const auto& s : rig.sent()) paths.push_back(s.path);
        EXPECT_EQ(paths, c.paths);
    }
}

TEST(CommunityComments, RefusedInsertsMapByMarker) {
    struct Case {
        http::HttpResponse reply;
        CommentError expected;
    };
    // The marker text decides, not the HTTP status or the error code. It is matched without regard
    // to case, may stand outside the message, as in the 429 reply, and comment_blocked wins when
    // both markers are present. Whatever carries no marker falls back to NETWORK.
    const std::vector<Case> cases = {
        {error(400, restError("P0001", "comment_blocked", "The comment contains a blocked word or a link")),
         CommentError::BLOCKED},
        {error(400, restError("P0001", "comment_rate_limited comment_blocked")), CommentError::BLOCKED},
        {error(400, restError("P0001", "COMMENT_RATE_LIMITED")), CommentError::RATE_LIMITED},
        {error(429, restError("P0001", "slow down", std::nullopt, "comment_rate_limited")), CommentError::RATE_LIMITED},
        {error(400, restError("23514", "new row violates check constraint")), CommentError::NETWORK},
        {error(403, restError("42501", "new row violates row-level security policy")), CommentError::NETWORK},
        {error(500, ""), CommentError::NETWORK},
    };
    for (const auto& c : cases) {
        Rig rig;
        // The profile read must succeed, otherwise the post would end there and the insert's reply
        // would never be looked at.
        rig.respond([&](const Seen& s) { return s.method == "GET" ? ok(kNamedRow) : c.reply; });
        EXPECT_EQ(rig.repo->postComment("1000", "Hallo", "DE").get(), failure(c.expected)) << c.reply.body;
    }
    // The connection breaks during the insert only. The exception must come back as a NETWORK
    // result, because an escape through get() would end the test.
    Rig dropped;
    dropped.respond([](const Seen& s) {
        if (s.method == "GET") return ok(kNamedRow);
        throw http::TransportError("POST /rest/v1/question_comments: Timeout was reached");
        return ok();
    });
    EXPECT_EQ(dropped.repo->postComment("1000", "Hallo", "DE").get(), failure(CommentError::NETWORK));
}

TEST(CommunityModeration, BlocksAndReports) {
    using Op = std::function<bool(data::community::CommunityRepository&)>;
    struct Case {
        const char* what;
        Op op;
        std::optional<std::tuple<std::string, std::string, Query, std::string>> request;  // none: nothing sent
    };
    // Blocking or reporting oneself is refused before anything is sent, but unblocking oneself
    // still goes out as a DELETE. A report without a reason carries an explicit null for p_reason.
    const std::vector<Case> cases = {
        {"block", [](auto& r) { return r.blockUser(kOther).get(); },
         std::make_tuple("POST", "/rest/v1/user_blocks", Query{{"columns", "blocker_id,blocked_id"}},
                         dumpJson(Json::array({{{"blocker_id", kUser}, {"blocked_id", kOther}}})))},
        {"block self", [](auto& r) { return r.blockUser(kUser).get(); }, std::nullopt},
        {"unblock", [](auto& r) { return r.unblockUser(kOther).get(); },
         std::make_tuple("DELETE", "/rest/v1/user_blocks",
                         Query{{"blocker_id", "eq." + kUser}, {"blocked_id", "eq." + kOther}}, std::string())},
        {"unblock self still asks", [](auto& r) { return r.unblockUser(kUser).get(); },
         std::make_tuple("DELETE", "/rest/v1/user_blocks",
                         Query{{"blocker_id", "eq." + kUser}, {"blocked_id", "eq." + kUser}}, std::string())},
        {"report comment", [](auto& r) { return r.reportComment("c1").get(); },
         std::make_tuple("POST", "/rest/v1/rpc/report_comment", Query{},
                         std::string(R"({"p_comment_id":"c1","p_reason":null})"))},
        {"report comment with reason", [](auto& r) { return r.reportComment("c1", "spam").get(); },
         std::make_tuple("POST", "/rest/v1/rpc/report_comment", Query{},
                         std::string(R"({"p_comment_id":"c1","p_reason":"spam"})"))},
        {"report user", [](auto& r) { return r.reportUser(kOther).get(); },
         std::make_tuple("POST", "/rest/v1/rpc/report_user", Query{},
                         R"({"p_user_id":")" + kOther + R"(","p_reason":null})")},
        {"report self", [](auto& r) { return r.reportUser(kUser, "x").get(); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        // Inserting a block is answered with 201 and an empty body, the other calls with the
        // default ok(), and both have to count as success.
        rig.respond([](const Seen& s) { return s.method == "POST" && s.path == "/rest/v1/user_blocks"
                                                   ? http::HttpResponse{201, ""} : ok(); });
        // The result is true exactly when the case expects a request.
        EXPECT_EQ(c.op(*rig.repo), c.request.has_value());
        auto s = rig.sent();
        // For the self cases the work ends here, as no reply could change a call that never leaves
        // the client.
        if (!c.request) {
            EXPECT_TRUE(s.empty());
            continue;
        }
        ASSERT_EQ(s.size(), 1u);
        const auto& [method, path, query, body] = *c.request;
        EXPECT_EQ(s[0].method, method);
        EXPECT_EQ(s[0].path, path);
        EXPECT_EQ(s[0].query, query);
        EXPECT_EQ(s[0].body, body);

        // Even a duplicate key, which for a block means that the row already exists, is reported
        // as false and not treated as done.
        Rig refused;
        refused.respond([](const Seen&) { return error(409, restError("23505", "duplicate key")); });
        EXPECT_FALSE(c.op(*refused.repo));
        Rig nobody(std::nullopt);
        EXPECT_FALSE(c.op(*nobody.repo));
        EXPECT_TRUE(nobody.sent().empty());
    }
}

}  // namespace
}  // namespace palomir::trainer::communitytest
