#include "tests/backend/TestSupport.h"

using namespace brevanto::testing;

namespace {

// The acting user comes from the verified token, never from the request:
// writes naming another account change nothing of it.
TEST(CommunityStandIn, ActingUserIsTheTokensUser) {
  Account a = signUp();
  Account b = signUp();
  auto sql = backend().sql();
  ASSERT_EQ(a.api.patch("/rest/v1/profiles?id=" + eq(a.id), {{"leaderboard_opt_in", false}}).status, 204);
  // b tries a's opt-in and name: no row of a's is reachable.
  EXPECT_EQ(b.api.patch("/rest/v1/profiles?id=" + eq(a.id), {{"leaderboard_opt_in", true}}).status, 204);
  EXPECT_EQ(b.api.patch("/rest/v1/profiles?id=" + eq(a.id), {{"username", "Taken_over"}}).status, 204);
  EXPECT_EQ(sql->value("SELECT leaderboard_opt_in::text FROM public.profiles WHERE id = $1::uuid", {a.id}), "false");
  EXPECT_EQ(sql->value("SELECT coalesce(username, '') FROM public.profiles WHERE id = $1::uuid", {a.id}), "");
  // A comment or a block in a's name is refused.
  EXPECT_EQ(b.api.post("/rest/v1/question_comments?columns=question_id,user_id,lang,body",
                       json::array({{{"question_id", "1000"}, {"user_id", a.id}, {"lang", "de"}, {"body", "not mine"}}}))
                .status, 403);
  EXPECT_EQ(b.api.post("/rest/v1/user_blocks?columns=blocker_id,blocked_id",
                       json::array({{{"blocker_id", a.id}, {"blocked_id", b.id}}})).status, 403);
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.question_comments WHERE user_id = $1::uuid", {a.id}), 0);
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.user_blocks WHERE blocker_id = $1::uuid", {a.id}), 0);
  // A report is filed under the caller.
  EXPECT_EQ(b.api.post("/rest/v1/rpc/report_user", {{"p_user_id", a.id}, {"p_reason", nullptr}}).status, 204);
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.user_reports WHERE reporter_id = $1::uuid AND reported_user_id = $2::uuid",
                       {b.id, a.id}), 1);
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.user_reports WHERE reporter_id = $1::uuid", {a.id}), 0);
}

// Search takes its text literally, wildcards included, and caps its rows.
TEST(CommunityStandIn, SearchEscapesWildcardsAndCapsRows) {
  Account finder = signUp();
  const std::string tag = uniqueSuffix().substr(0, 8);
  Account slash = signUp();
  ASSERT_EQ(slash.api.patch("/rest/v1/profiles?id=" + eq(slash.id),
                            {{"leaderboard_opt_in", true}, {"username", "bs_q" + tag}}).status, 204);
  Reply literal = finder.api.post("/rest/v1/rpc/search_players", {{"p_query", "s_q" + tag}});
  ASSERT_EQ(literal.status, 200) << literal.text;
  ASSERT_EQ(literal.body.size(), 1u);
  EXPECT_EQ(literal.body[0]["user_id"], slash.id);
  for (const std::string q : {"\\" + tag, "%" + tag, "_" + tag, "sxq" + tag, "q" + tag + "\\"}) {
    Reply r = finder.api.post("/rest/v1/rpc/search_players", {{"p_query", q}});
    EXPECT_EQ(r.status, 200) << q << ": " << r.text;
    EXPECT_EQ(r.body, json::array()) << q;
  }

  for (int i = 0; i < 51; ++i) {
    Account p = signUp();
    ASSERT_EQ(p.api.patch("/rest/v1/profiles?id=" + eq(p.id),
                          {{"leaderboard_opt_in", true}, {"username", "cap" + tag + std::to_string(i)}}).status, 204);
  }
  Reply capped = finder.api.post("/rest/v1/rpc/search_players", {{"p_query", "cap" + tag}});
  ASSERT_EQ(capped.status, 200) << capped.text;
  EXPECT_EQ(capped.body.size(), 50u);
}

}  // namespace
