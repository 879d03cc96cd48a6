/*
 * Runs guest accounts through their life over HTTP: creation, a generated pilot name, and
 * conversion into an account with the user's own address and password. Most checks sign in again
 * afterwards, because which credentials still work shows whether a change was really made.
 * Refusals, rate limits and a lost reply are produced by gateways started with changed settings,
 * and some tests read the database or the gateway's log directly.
 */
#include "tests/backend/TestSupport.h"

#include <regex>

using namespace brevanto::testing;

namespace {

std::string domain() { return backend().config()["anon_email_domain"]; }

TEST(GuestAccount, CreateThenSignIn) {
  Api anon = backend().api();
  Reply r = anon.post("/functions/v1/create-anon-account", {{"purpose", "community"}});
  ASSERT_EQ(r.status, 200) << r.text;
  std::string email = r.body["email"], password = r.body["password"];
  // The length check demands at least one character in front of the @.
  EXPECT_TRUE(email.size() > domain().size() + 1 && email.ends_with("@" + domain())) << email;
  EXPECT_GE(password.size(), 20u);
  EXPECT_FALSE(r.body["account_number"].get<std::string>().empty());
  EXPECT_EQ(r.body["recovered"], false);

  // The same request again has to create a separate account, not hand back the first.
  Reply again = anon.post("/functions/v1/create-anon-account", {{"purpose", "community"}});
  ASSERT_EQ(again.status, 200);
  EXPECT_NE(again.body["email"], email);
  EXPECT_NE(again.body["account_number"], r.body["account_number"]);

  Reply s = passwordGrant(anon, email, password);
  ASSERT_EQ(s.status, 200) << s.text;
  EXPECT_EQ(s.body["user"]["app_metadata"]["provider"], "email");
  ASSERT_EQ(s.body["user"]["identities"].size(), 1u);
  EXPECT_EQ(s.body["user"]["identities"][0]["provider"], "email");
  EXPECT_EQ(s.body["user"]["identities"][0]["identity_data"]["email"], email);
  // The generated password is not stored in the clear.
  EXPECT_EQ(backend().sql()->count("SELECT count(*) FROM auth.users WHERE encrypted_password LIKE $1",
                                   {"%" + password + "%"}), 0);
}

TEST(GuestAccount, PilotNameForGuestsOnly) {
  Account g = guest();
  // No request body at all, as the client sends it.
  Reply r = g.api.postRaw("/rest/v1/rpc/ensure_guest_pilot_name", "");
  EXPECT_EQ(r.status, 204) << r.text;
  Reply p = g.api.get("/rest/v1/profiles?select=*&id=" + eq(g.id) + "&limit=1");
  ASSERT_EQ(p.body.size(), 1u);
  std::string name = p.body[0]["username"];
  EXPECT_TRUE(std::regex_match(name, std::regex("^[A-Za-z0-9_]{3,20}$"))) << name;
  // A second call keeps the name.
  g.api.postRaw("/rest/v1/rpc/ensure_guest_pilot_name", "");
  EXPECT_EQ(g.api.get("/rest/v1/profiles?select=username&id=" + eq(g.id)).body[0]["username"], name);

  // For a member the call succeeds but does nothing: the status is 204 and the name stays null.
  // Without a signed-in user it is refused with 401.
  Account member = signUp();
  EXPECT_EQ(member.api.postRaw("/rest/v1/rpc/ensure_guest_pilot_name", "").status, 204);
  EXPECT_TRUE(member.api.get("/rest/v1/profiles?select=username&id=" + eq(member.id)).body[0]["username"].is_null());
  EXPECT_EQ(backend().api().postRaw("/rest/v1/rpc/ensure_guest_pilot_name", "").status, 401);
}

TEST(GuestAccount, CreateRefusals) {
  // Both switches are on, and the reply must name the disabled one, so that setting takes
  // precedence over busy.
  auto disabled = backend().gatewayWith({{"anon_signup_disabled", true}, {"anon_signup_busy", true}});
  Reply d = disabled->api().post("/functions/v1/create-anon-account", {{"purpose", "community"}});
  EXPECT_EQ(d.status, 503);
  EXPECT_NE(d.text.find("anon_signup_disabled"), std::string::npos);

  auto busy = backend().gatewayWith({{"anon_signup_busy", true}});
  Reply b = busy->api().post("/functions/v1/create-anon-account", {{"purpose", "community"}});
  EXPECT_EQ(b.status, 503);
  EXPECT_NE(b.text.find("anon_signup_busy"), std::string::npos);
  EXPECT_EQ(b.text.find("anon_signup_disabled"), std::string::npos);

  // With a count of 2 per hour, the first two requests succeed and the third gets 429.
  auto limited = backend().gatewayWith({{"rate_limits", {{"create_anon_account", {{"count", 2}, {"window_s", 3600}}}}}});
  Api api = limited->api();
  EXPECT_EQ(api.post("/functions/v1/create-anon-account", {{"purpose", "community"}}).status, 200);
  EXPECT_EQ(api.post("/functions/v1/create-anon-account", {{"purpose", "community"}}).status, 200);
  EXPECT_EQ(api.post("/functions/v1/create-anon-account", {{"purpose", "community"}}).status, 429);

  Api main = backend().api();
  // Valid JSON, but an array where an object is expected.
  EXPECT_EQ(main.postRaw("/functions/v1/create-anon-account", "[1,2]").status, 400);
  EXPECT_EQ(main.post("/functions/v1/create-anon-account", {{"purpose", 7}}).status, 400);
  EXPECT_EQ(main.bare("POST", "/functions/v1/create-anon-account", "{}", {{"apikey", "wrong"}}).status, 401);
}

TEST(GuestAccount, SecureKeepsTheAccount) {
  Account g = guest();
  // Gives the guest some progress to lose. The total of 120 is read back after the conversion,
  // through a new sign-in.
  ASSERT_EQ(g.api.post("/rest/v1/rpc/upsert_game_state",
                       {{"p_total_xp", 120}, {"p_total_answered", 10}, {"p_total_correct", 8}, {"p_gems", 3},
                        {"p_best_streak", 4}, {"p_daily_streak", 2}, {"p_last_played_day", "2026-12-14"},
                        {"p_today_xp", 20}, {"p_daily_goal_xp", 30}, {"p_power_up_freeze", 1},
                        {"p_power_up_fifty", 2}, {"p_power_up_doublexp", 1}}).status, 204);
  // The capitals and the trailing space are deliberate. The reply tells which form was stored, and
  // that form is used for the sign-in and compared with the identity.
  std::string email = "Secured-" + uniqueSuffix() + "@Example.com ";
  Reply r = g.api.post("/functions/v1/secure-guest-account", {{"email", email}, {"password", "my own password"}});
  ASSERT_EQ(r.status, 200) << r.text;
  std::string stored = r.body["email"];
  EXPECT_EQ(stored.find(' '), std::string::npos);

  Reply s = passwordGrant(backend().api(), stored, "my own password");
  ASSERT_EQ(s.status, 200) << s.text;
  EXPECT_EQ(s.body["user"]["id"], g.id);
  EXPECT_EQ(s.body["user"]["identities"][0]["identity_data"]["email"], stored);
  // The generated credentials must stop working once the account has its own.
  EXPECT_EQ(passwordGrant(backend().api(), g.email, g.password).status, 400);
  Api signedIn = backend().api();
  signedIn.token = s.body["access_token"];
  EXPECT_EQ(signedIn.get("/rest/v1/user_game_state?select=*&user_id=" + eq(g.id) + "&limit=1").body[0]["total_xp"], 120);

  // Sent with the token issued while the account was still a guest. The answer is 409 and not 401,
  // so guest status is judged by the account's present state and not by the token.
  Reply again = g.api.post("/functions/v1/secure-guest-account", {{"email", "x-" + uniqueSuffix() + "@example.com"},
                                                                   {"password", "another password"}});
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.body["error"], "not_a_guest");
}

TEST(GuestAccount, SecureRefusals) {
  Account g = guest();
  Account member = signUp();
  // Each case names its caller by pointer, since one of them has to come from a member. The guest
  // is shared by the others, so a case that wrongly succeeded would turn the later ones into
  // not_a_guest.
  struct Case {
    const char* name;
    Api* api;
    json body;
    int status;
    const char* error;
  } cases[] = {
      {"malformed address", &g.api, {{"email", "no-at-sign"}, {"password", "long enough"}}, 400, "invalid_email"},
      {"guest domain", &g.api, {{"email", "ME@" + domain()}, {"password", "long enough"}}, 400, "reserved_domain"},
      {"short password", &g.api, {{"email", "ok-" + uniqueSuffix() + "@example.com"}, {"password", "short"}}, 400,
       "weak_password"},
      {"long password", &g.api, {{"email", "ok-" + uniqueSuffix() + "@example.com"}, {"password", std::string(73, 'x')}},
       400, "weak_password"},
      {"address taken", &g.api, {{"email", member.email}, {"password", "long enough"}}, 409, "email_exists"},
      {"not a guest", &member.api, {{"email", "ok-" + uniqueSuffix() + "@example.com"}, {"password", "long enough"}},
       409, "not_a_guest"},
      {"fields missing", &g.api, {{"email", "ok@example.com"}}, 400, "invalid_request"},
  };
  for (auto& c : cases) {
    Reply r = c.api->post("/functions/v1/secure-guest-account", c.body);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.text;
    // A reply object without an error field yields an empty string here and fails the comparison
    // instead of throwing.
    EXPECT_EQ(r.body.value("error", ""), c.error) << c.name;
  }
  Reply anon = backend().api().post("/functions/v1/secure-guest-account", {{"email", "a@example.com"}, {"password", "long enough"}});
  EXPECT_EQ(anon.status, 401);
  // Still a guest after every refusal.
  EXPECT_EQ(passwordGrant(backend().api(), g.email, g.password).status, 200);

  // The token came from the main gateway and is accepted by this one too. The refusal must leave
  // the account as it was, which the sign-in with the old password proves.
  auto confirm = backend().gatewayWith({{"secure_confirmation_required", true}});
  Api viaConfirm = confirm->api();
  viaConfirm.token = g.api.token;
  Reply c = viaConfirm.post("/functions/v1/secure-guest-account", {{"email", "c-" + uniqueSuffix() + "@example.com"},
                                                                   {"password", "long enough"}});
  EXPECT_EQ(c.status, 409);
  EXPECT_EQ(c.body["error"], "confirmation_required");
  EXPECT_EQ(passwordGrant(backend().api(), g.email, g.password).status, 200);

  // The first request fails on its malformed address but still uses up the single allowed attempt,
  // so the second gets 429.
  auto limited = backend().gatewayWith({{"rate_limits", {{"secure_guest_account", {{"count", 1}, {"window_s", 3600}}}}}});
  Api viaLimited = limited->api();
  viaLimited.token = g.api.token;
  viaLimited.post("/functions/v1/secure-guest-account", {{"email", "bad"}, {"password", "long enough"}});
  EXPECT_EQ(viaLimited.post("/functions/v1/secure-guest-account", {{"email", "bad"}, {"password", "long enough"}}).status, 429);
}

TEST(GuestAccount, LostReplyAfterCommit) {
  // Only the securing call is listed, so creating the guest and signing in through the same
  // gateway still get their replies.
  auto gw = backend().gatewayWith({{"fault_drop_reply_after_commit", {"secure-guest-account"}}});
  Account g = guest(gw->api());
  std::string email = "lost-" + uniqueSuffix() + "@example.com";
  Reply r = g.api.post("/functions/v1/secure-guest-account", {{"email", email}, {"password", "long enough"}});
  // The client sees either no status at all or an empty body, and cannot tell from that whether
  // the change was made.
  EXPECT_TRUE(r.status == 0 || r.text.empty()) << r.status << " " << r.text;
  // The change was committed: the new credentials sign in to the same account.
  Reply s = passwordGrant(gw->api(), email, "long enough");
  ASSERT_EQ(s.status, 200) << s.text;
  EXPECT_EQ(s.body["user"]["id"], g.id);
}

TEST(GuestAccount, NothingSecretInTheLog) {
  // All requests of this test go through this gateway, because its log is the one searched at the
  // end.
  auto gw = backend().gatewayWith(json::object());
  Account g = guest(gw->api());
  Reply refresh = gw->api().post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", g.refresh}});
  ASSERT_EQ(refresh.status, 200);
  std::string email = "log-" + uniqueSuffix() + "@example.com";
  ASSERT_EQ(g.api.post("/functions/v1/secure-guest-account", {{"email", email}, {"password", "secret words 42"}}).status, 200);
  Account m = signUp(gw->api());
  // A refused sign-in is included because a mistyped password must stay out of the log as well.
  passwordGrant(gw->api(), m.email, "a wrong password 7");
  std::string log = gw->log();
  // Without this check an empty log would pass the search below.
  EXPECT_NE(log.find("/auth/v1/token"), std::string::npos) << "requests are logged";
  json config = backend().config();
  // Covers both the first refresh token and the one issued in exchange for it. An empty entry
  // would be found at position 0, so a value missing from the set-up fails the test instead of
  // slipping through.
  for (const std::string& secret : {g.password, g.api.token, g.refresh, refresh.body["refresh_token"].get<std::string>(),
                                    std::string("secret words 42"), m.password, std::string("a wrong password 7"),
                                    config["jwt_secret"].get<std::string>(), config["anon_key"].get<std::string>()}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << "secret found in log";
  }
}

}  // namespace
