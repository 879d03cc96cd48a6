/*
 * Drives the gateway's sign-up, sign-in, token and account routes as a client would, and checks
 * status, error code and the rows left in the database. Most tests share the gateway behind
 * backend() and keep apart by making accounts with unique addresses; those that need other
 * settings start one of their own with gatewayWith(). An Api value carries the access token it
 * sends, so each session under test gets its own copy. Where a reply cannot show an effect, the
 * test asks the database through backend().sql().
 */
#include "tests/backend/TestSupport.h"

#include "backend/gateway/Crypto.h"
#include "backend/gateway/Gateway.h"

using namespace brevanto::testing;

namespace {

// The address has capital letters on purpose: the reply must give it back in the form lowerTrim()
// leaves it in.
TEST(Auth, SignUpGivesSessionWithUserObject) {
  Api api = backend().api();
  std::string email = "New-" + uniqueSuffix() + "@Example.com";
  Reply r = api.post("/auth/v1/signup", {{"email", email}, {"password", "long-enough-1"},
                                          {"data", {{"name", "Ada"}}}, {"code_challenge", "abc"},
                                          {"code_challenge_method", "s256"}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["token_type"], "bearer");
  EXPECT_EQ(r.body["expires_in"], 3600);
  EXPECT_GT(r.body["expires_at"].get<long long>(), 0);
  EXPECT_GE(r.body["refresh_token"].get<std::string>().size(), 43u);
  const json& user = r.body["user"];
  EXPECT_EQ(user["email"], brevanto::backend::lowerTrim(email));
  EXPECT_EQ(user["app_metadata"]["provider"], "email");
  EXPECT_EQ(user["user_metadata"]["name"], "Ada");
  EXPECT_TRUE(user["created_at"].is_string());
  // Stops the test here if the list is empty, since the lines below index its first entry.
  ASSERT_EQ(user["identities"].size(), 1u);
  EXPECT_EQ(user["identities"][0]["provider"], "email");
  EXPECT_EQ(user["identities"][0]["identity_data"]["email"], user["email"]);
  // Both names hold the same value; the Identities test deletes by this id.
  EXPECT_EQ(user["identities"][0]["id"], user["identities"][0]["identity_id"]);

  // A profile row comes with every account.
  auto sql = backend().sql();
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.profiles WHERE id = $1::uuid", {user["id"]}), 1);
}

// Each body breaks one rule and is otherwise valid, so the error code can only come from that
// rule. The long password has 73 one-byte letters, one more than the limit of 72.
TEST(Auth, SignUpRefusals) {
  // Supplies the address that is already taken; the first case sends it with spaces around it,
  // which must not make it a new one.
  Account existing = signUp();
  struct Case {
    const char* name;
    json body;
    int status;
    const char* code;
  } cases[] = {
      {"taken, other letter case", {{"email", "  " + existing.email + " "}, {"password", "another-pw-1"}}, 422,
       "user_already_exists"},
      {"short password", {{"email", "x-" + uniqueSuffix() + "@example.com"}, {"password", "short"}}, 422,
       "weak_password"},
      {"password over 72 bytes", {{"email", "x-" + uniqueSuffix() + "@example.com"}, {"password", std::string(73, 'p')}},
       422, "weak_password"},
      {"malformed address", {{"email", "not-an-address"}, {"password", "long-enough-1"}}, 400, "validation_failed"},
      {"guest domain", {{"email", "me@" + backend().config()["anon_email_domain"].get<std::string>()},
                        {"password", "long-enough-1"}}, 400, "validation_failed"},
      {"password missing", {{"email", "x-" + uniqueSuffix() + "@example.com"}}, 400, "validation_failed"},
      {"data not an object", {{"email", "x-" + uniqueSuffix() + "@example.com"}, {"password", "long-enough-1"},
                              {"data", "x"}}, 400, "validation_failed"},
  };
  Api api = backend().api();
  for (const auto& c : cases) {
    Reply r = api.post("/auth/v1/signup", c.body);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.text;
    // value() with a default turns a field that the reply object lacks into a failed check instead
    // of an exception.
    EXPECT_EQ(r.body.value("error_code", ""), c.code) << c.name;
    // The number in the body repeats the HTTP status.
    EXPECT_EQ(r.body.value("code", 0), c.status) << c.name;
    EXPECT_FALSE(r.body.value("msg", "").empty()) << c.name;
  }
  // Searches for the phrase rather than comparing the whole message, so more text around it is
  // allowed.
  Reply taken = api.post("/auth/v1/signup", {{"email", existing.email}, {"password", "another-pw-1"}});
  EXPECT_NE(taken.body.value("msg", "").find("User already registered"), std::string::npos);
  // Sent as raw text, because post() takes a JSON value and could not produce a broken body.
  Reply bad = api.postRaw("/auth/v1/signup", "{not json");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body.value("error_code", ""), "bad_json");
}

TEST(Auth, PasswordGrant) {
  Account a = signUp();
  Api api = backend().api();
  // The spaces around the address must be trimmed before the account is looked up.
  Reply ok = passwordGrant(api, "  " + a.email + " ", a.password);
  ASSERT_EQ(ok.status, 200) << ok.text;
  EXPECT_EQ(ok.body["user"]["id"], a.id);
  // A sign-in opens a session of its own beside the one from signUp(), hence a different refresh
  // token.
  EXPECT_NE(ok.body["refresh_token"], a.refresh);

  // A wrong password and an unknown address must give the same status, code and message, so that
  // the reply does not tell whether an account exists.
  for (auto [email, password] : {std::pair{a.email, std::string("wrong-password")},
                                 std::pair{"nobody-" + uniqueSuffix() + "@example.com", a.password}}) {
    Reply r = passwordGrant(api, email, password);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body["error_code"], "invalid_credentials");
    EXPECT_EQ(r.body["msg"], "Invalid login credentials");
  }
  // The grant type in the query is judged by itself: the body has no password, yet the complaint
  // is about the type.
  Reply grant = api.post("/auth/v1/token?grant_type=magic", {{"email", a.email}});
  EXPECT_EQ(grant.status, 400);
  EXPECT_EQ(grant.body["error_code"], "unsupported_grant_type");
}

// Follows one chain of tokens: a.refresh is exchanged for next, a.refresh is sent again and
// refused, and after that next is refused too. The order matters, because the second use of
// a.refresh ends the session that the earlier checks need.
TEST(Auth, RefreshRotatesAndRefusesReuse) {
  Account a = signUp();
  Api api = backend().api();
  Reply first = api.post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", a.refresh}});
  ASSERT_EQ(first.status, 200) << first.text;
  std::string next = first.body["refresh_token"];
  EXPECT_NE(next, a.refresh);
  EXPECT_EQ(first.body["user"]["id"], a.id);

  // The new access token works for the same session.
  Api fresh = api;
  // Only the copy gets the new access token; api goes on without one for the refresh calls below.
  fresh.token = first.body["access_token"];
  EXPECT_EQ(fresh.get("/auth/v1/user").status, 200);

  Reply reuse = api.post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", a.refresh}});
  EXPECT_EQ(reuse.status, 400);
  EXPECT_EQ(reuse.body["error_code"], "refresh_token_already_used");
  // A replay ends the session: the rotated token is refused as well.
  Reply after = api.post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", next}});
  EXPECT_EQ(after.status, 400);
  EXPECT_EQ(after.body["error_code"], "session_not_found");

  // A token that was not issued has a code of its own, apart from a used one and from one whose
  // session has ended.
  Reply unknown = api.post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", "no-such-token"}});
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.body["error_code"], "refresh_token_not_found");
  Reply missing = api.post("/auth/v1/token?grant_type=refresh_token", json::object());
  EXPECT_EQ(missing.status, 400);

  // Only a hash of each refresh token is stored.
  auto sql = backend().sql();
  // Looking for the plain token in the hash column must find nothing, while its SHA-256 in hex
  // finds one row. That row is still there although the session has ended by now.
  EXPECT_EQ(sql->count("SELECT count(*) FROM auth.refresh_tokens WHERE token_hash = $1", {next}), 0);
  EXPECT_EQ(sql->count("SELECT count(*) FROM auth.refresh_tokens WHERE token_hash = $1",
                       {brevanto::backend::sha256Hex(next)}), 1);
}

// Uses two sessions of one account, one from signUp() and one from the password grant, to see that
// a local logout ends just the first.
TEST(Auth, LogoutEndsTheSession) {
  Account a = signUp();
  Reply other = passwordGrant(backend().api(), a.email, a.password);
  ASSERT_EQ(other.status, 200);
  Api second = backend().api();
  second.token = other.body["access_token"];

  Reply out = a.api.post("/auth/v1/logout?scope=local", json::object());
  EXPECT_EQ(out.status, 204) << out.text;
  // The access token has not run out yet; it is refused because its session is gone. The auth
  // route answers 403 for this and the REST route below 401.
  Reply user = a.api.get("/auth/v1/user");
  EXPECT_EQ(user.status, 403);
  EXPECT_EQ(user.body["error_code"], "session_not_found");
  Reply refresh = backend().api().post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", a.refresh}});
  EXPECT_EQ(refresh.body["error_code"], "session_not_found");
  Reply rest = a.api.get("/rest/v1/profiles?select=*&id=" + eq(a.id));
  EXPECT_EQ(rest.status, 401);
  // scope=local leaves the other session alone.
  EXPECT_EQ(second.get("/auth/v1/user").status, 200);
  // A second logout with the ended session is refused, which the client treats as signed out.
  EXPECT_EQ(a.api.post("/auth/v1/logout?scope=local", json::object()).status, 403);
  Api none = backend().api();
  // With no user token at all the answer is 401, unlike the 403 for a session that has ended.
  EXPECT_EQ(none.post("/auth/v1/logout?scope=local", json::object()).status, 401);
}

// Builds tokens by hand, most of them one change away from a valid set of claims, and sends each
// to a REST route and an auth route. Both must accept or refuse it alike.
TEST(Auth, TokensAreVerified) {
  Account a = signUp();
  // The gateway's own signing secret, so that a refused token fails for its content and not for
  // its signature, except where a case is about the signature.
  std::string secret = backend().config()["jwt_secret"];
  long long now = brevanto::backend::nowSeconds();
  // The session id is taken from the account's real token, so the claims name a live session. The
  // payload lies between the first and the last dot: for "aa.bb.cc" those are at 2 and 5, and
  // substr(3, 2) gives "bb".
  json claims{{"sub", a.id}, {"role", "authenticated"}, {"aud", "authenticated"}, {"email", a.email},
              {"iat", now}, {"exp", now + 600}, {"session_id", json::parse(brevanto::backend::base64UrlDecode(
                  a.api.token.substr(a.api.token.find('.') + 1, a.api.token.rfind('.') - a.api.token.find('.') - 1)).value())["session_id"]}};
  json expiredClaims = claims;
  expiredClaims["exp"] = now - 5;
  json serviceClaims = claims;
  serviceClaims["role"] = "service_role";
  std::string good = brevanto::backend::signJwt(claims, secret);
  std::string tampered = good;
  // Changes the fifth character of the payload by one bit and leaves the signature as it was, so
  // the two no longer match.
  tampered[tampered.find('.') + 5] ^= 1;
  // The closing dot leaves the signature part empty, as the "none" algorithm has it.
  std::string unsignedToken = brevanto::backend::base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." +
                              brevanto::backend::base64UrlEncode(claims.dump()) + ".";
  // Payloads as text, for what a JSON library would not write.
  auto signText = [&](const std::string& payload) {
    // Signs header and payload exactly as given, the way HS256 tokens are made, so malformed JSON
    // still arrives under a valid signature and the parser has to judge it.
    std::string input = brevanto::backend::base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + "." +
                        brevanto::backend::base64UrlEncode(payload);
    return input + "." + brevanto::backend::base64UrlEncode(brevanto::backend::hmacSha256(secret, input));
  };
  // dump() without an indent writes no spaces, which the text searches below rely on.
  std::string text = claims.dump();
  json stringExp = claims;
  stringExp["exp"] = std::to_string(now + 600);
  json fractionExp = claims;
  fractionExp["exp"] = static_cast<double>(now) + 600.5;
  auto withExp = [&](const std::string& exp) {
    // The 0 is a marker: "exp":0 is seven characters long and is replaced as text, so digits that
    // the library would not write, such as a leading zero, can be put in.
    json c = claims;
    c["exp"] = 0;
    std::string t = c.dump();
    return t.replace(t.find("\"exp\":0"), 7, "\"exp\":" + exp);
  };
  // The text to replace must occur in the claims; otherwise find() gives npos and replace()
  // throws.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    return t.replace(t.find(from), from.size(), to);
  };
  // Moves the role into a nested object, where it must not count as the token's role.
  json nestedRole = claims;
  nestedRole.erase("role");
  nestedRole["app_metadata"] = json{{"role", "authenticated"}};

  struct Case {
    const char* name;
    std::string token;
    int status;
  } cases[] = {
      {"signed with our secret", good, 200},
      {"other secret", brevanto::backend::signJwt(claims, std::string(48, 'k')), 401},
      {"expired", brevanto::backend::signJwt(expiredClaims, secret), 401},
      {"tampered payload", tampered, 401},
      {"alg none", unsignedToken, 401},
      {"service role claim", brevanto::backend::signJwt(serviceClaims, secret), 401},
      {"garbage", "abc.def", 401},
      {"as text", signText(text), 200},
      {"role given again, last as service role", signText(text.substr(0, text.size() - 1) + R"(,"role":"service_role"})"), 401},
      {"expiry as a string", brevanto::backend::signJwt(stringExp, secret), 401},
      {"role only inside another claim", brevanto::backend::signJwt(nestedRole, secret), 401},
      {"payload an array", signText("[" + text + "]"), 401},
      {"payload not JSON", signText(text.substr(0, text.size() - 1)), 401},
      {"white space", signText(claims.dump(2)), 200},
      {"an escape in the role", signText(replaced(R"("role":"authenticated")", R"("role":"authentic\u0061ted")")), 200},
      {"expiry as a fraction", brevanto::backend::signJwt(fractionExp, secret), 200},
      {"expiry with a leading zero", signText(withExp("0" + std::to_string(now + 600))), 401},
      {"expiry past whole numbers", signText(withExp("1" + std::string(20, '0'))), 200},
      {"white space after", signText(text + " "), 200},
      {"bytes after", signText(text + "x"), 401},
  };
  // A new Api for each case, so no token carries over to the next.
  for (const auto& c : cases) {
    Api api = backend().api();
    api.token = c.token;
    Reply rest = api.get("/rest/v1/user_settings?select=*&user_id=" + eq(a.id));
    EXPECT_EQ(rest.status, c.status) << c.name << ": " << rest.text;
    Reply auth = api.get("/auth/v1/user");
    EXPECT_EQ(auth.status, c.status) << c.name << ": " << auth.text;
    if (c.status == 401) {
      // The two routes name the same refusal differently: the REST side in "code", the auth side
      // in "error_code".
      EXPECT_EQ(rest.body["code"], "PGRST301") << c.name;
      EXPECT_EQ(auth.body["error_code"], "bad_jwt") << c.name;
    }
  }
  Api api = backend().api();
  api.token = brevanto::backend::signJwt(expiredClaims, secret);
  // Expiry has its own message on the REST side, which ShortLivedTokensExpireAndRefresh checks
  // again with a token that really ran out.
  EXPECT_EQ(api.get("/rest/v1/app_config").body["message"], "JWT expired");

  // The public key itself must be right.
  Reply noKey = api.bare("GET", "/rest/v1/app_config", "", {});
  EXPECT_EQ(noKey.status, 401);
  Reply badKey = api.bare("GET", "/rest/v1/app_config", "", {{"apikey", "wrong"}});
  EXPECT_EQ(badKey.status, 401);
  // Answers 401 and not the 400 of a failed sign-in, so the key is judged before the credentials.
  Reply badKeyAuth = api.bare("POST", "/auth/v1/token?grant_type=password", R"({"email":"a@b.c","password":"x"})",
                              {{"apikey", "wrong"}});
  EXPECT_EQ(badKeyAuth.status, 401);
}

TEST(Auth, ConfirmationWhenAutoConfirmIsOff) {
  // A gateway of its own, as the setting must not change for the other tests. It works on the same
  // database, which is why backend().sql() sees its rows below.
  auto gw = backend().gatewayWith({{"auto_confirm", false}});
  Api api = gw->api();
  std::string email = "confirm-" + uniqueSuffix() + "@example.com";
  Reply r = api.post("/auth/v1/signup", {{"email", email}, {"password", "long-enough-1"}});
  ASSERT_EQ(r.status, 200) << r.text;
  // Without a session the reply is the user object itself, so email stands at the top level and
  // not under "user".
  EXPECT_FALSE(r.body.contains("access_token"));
  EXPECT_EQ(r.body["email"], email);
  EXPECT_TRUE(r.body["email_confirmed_at"].is_null());

  // The password is right here, so the missing confirmation is the only reason left to refuse.
  Reply before = passwordGrant(api, email, "long-enough-1");
  EXPECT_EQ(before.status, 400);
  EXPECT_EQ(before.body["error_code"], "email_not_confirmed");
  EXPECT_EQ(before.body["msg"], "Email not confirmed");
  // A wrong password is still just wrong credentials, not a hint about the address.
  EXPECT_EQ(passwordGrant(api, email, "wrong-password").body["error_code"], "invalid_credentials");

  auto sql = backend().sql();
  EXPECT_EQ(sql->count("SELECT count(*) FROM auth.outbox WHERE email = $1 AND kind = 'confirmation'", {email}), 1);
  // Sets the confirmation time directly instead of following the mail; the same sign-in that
  // failed above must then succeed.
  sql->value("UPDATE auth.users SET email_confirmed_at = now() WHERE email = $1", {email});
  EXPECT_EQ(passwordGrant(api, email, "long-enough-1").status, 200);
}

// Asks for recovery once for a real account and once for an unknown address. Both replies must be
// the same empty object, and the outbox row for the real one shows that the request did have an
// effect.
TEST(Auth, RecoverNeverRevealsTheAddress) {
  Account a = signUp();
  Api api = backend().api();
  for (const std::string& email : {a.email, "nobody-" + uniqueSuffix() + "@example.com"}) {
    Reply r = api.post("/auth/v1/recover", {{"email", email}, {"code_challenge", "c"}, {"code_challenge_method", "s256"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, json::object());
  }
  EXPECT_EQ(backend().sql()->count("SELECT count(*) FROM auth.outbox WHERE email = $1 AND kind = 'recovery'", {a.email}), 1);
  // An address of blanks is refused as missing input, which gives away nothing about any account.
  EXPECT_EQ(api.post("/auth/v1/recover", {{"email", "  "}}).status, 400);
}

// Changes address and password in one request, then tries both the new and the old pair. The
// Account value keeps the old ones, which the sign-in that must fail uses.
TEST(Auth, UpdateUser) {
  Account a = signUp();
  Account b = signUp();
  std::string newEmail = "moved-" + uniqueSuffix() + "@example.com";
  Reply r = a.api.put("/auth/v1/user", {{"email", newEmail}, {"password", "new-password-1"}, {"code_challenge", "c"},
                                         {"code_challenge_method", "s256"}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["email"], newEmail);
  // The address is also kept inside the email identity and has to change along with the user's.
  EXPECT_EQ(r.body["identities"][0]["identity_data"]["email"], newEmail);
  EXPECT_EQ(passwordGrant(backend().api(), newEmail, "new-password-1").status, 200);
  EXPECT_EQ(passwordGrant(backend().api(), a.email, a.password).status, 400);

  // Still sent with the token from before the password change: the 422 shows that the session went
  // on and that the address was the reason.
  Reply taken = a.api.put("/auth/v1/user", {{"email", b.email}});
  EXPECT_EQ(taken.status, 422);
  EXPECT_EQ(taken.body["error_code"], "email_exists");
  Reply weak = a.api.put("/auth/v1/user", {{"password", "short"}});
  EXPECT_EQ(weak.status, 422);
  EXPECT_EQ(weak.body["error_code"], "weak_password");
  // No user token is set on this Api, so there is no account to change.
  Reply anon = backend().api().put("/auth/v1/user", {{"email", "x@example.com"}});
  EXPECT_EQ(anon.status, 401);
}

TEST(Auth, Identities) {
  Account a = signUp();
  Reply user = a.api.get("/auth/v1/user");
  ASSERT_EQ(user.status, 200);
  std::string emailIdentity = user.body["identities"][0]["id"];

  // An account must keep at least one way to sign in, so its last identity cannot be removed.
  Reply single = a.api.del("/auth/v1/user/identities/" + emailIdentity);
  EXPECT_EQ(single.status, 422);
  EXPECT_EQ(single.body["error_code"], "single_identity_not_deletable");
  // An id that is no UUID is answered like an unknown one. The account still has a single identity
  // here, so 404 instead of 422 shows that the lookup comes before the count.
  EXPECT_EQ(a.api.del("/auth/v1/user/identities/not-a-uuid").status, 404);
  EXPECT_EQ(a.api.del("/auth/v1/user/identities/" + brevanto::backend::randomUuid()).status, 404);

  // Another account's identity is not found for this one.
  Account b = signUp();
  std::string bIdentity = b.api.get("/auth/v1/user").body["identities"][0]["id"];
  auto sql = backend().sql();
  // The second identity goes straight into the table, because the gateway offers no sign-in that
  // would add it. With two of them the email identity may be deleted.
  sql->value("INSERT INTO auth.identities (user_id, provider, identity_data) VALUES ($1::uuid, 'google', "
             "'{\"email\":\"g@example.com\"}')", {a.id});
  EXPECT_EQ(a.api.del("/auth/v1/user/identities/" + bIdentity).status, 404);
  // The refused deletion must have left both identities in place.
  EXPECT_EQ(a.api.get("/auth/v1/user").body["identities"].size(), 2u);
  EXPECT_EQ(a.api.del("/auth/v1/user/identities/" + emailIdentity).status, 204);
  Reply after = a.api.get("/auth/v1/user");
  ASSERT_EQ(after.body["identities"].size(), 1u);
  EXPECT_EQ(after.body["identities"][0]["provider"], "google");

  // Browser sign-in providers are not offered.
  EXPECT_EQ(a.api.get("/auth/v1/user/identities/authorize?provider=google").body["error_code"], "provider_disabled");
  // Carries no apikey and is still answered with 400 rather than 401, so this route refuses the
  // request itself and not the missing key.
  EXPECT_EQ(backend().api().bare("GET", "/auth/v1/authorize?provider=google&redirect_to=https%3A%2F%2Fevil.example",
                                 "", {}).status, 400);
}

// Deletes one of two accounts and checks that its rows are gone from the auth and the public
// tables while the other account stays.
TEST(Auth, DeleteOwnAccount) {
  Account a = signUp();
  Account b = signUp();
  // Gives the account a row in a dependent table, so the last query of the list below has
  // something that must disappear.
  ASSERT_EQ(a.api.post("/rest/v1/user_blocks?columns=blocker_id,blocked_id", json::array({{{"blocker_id", a.id}, {"blocked_id", b.id}}})).status, 201);
  Reply del = a.api.post("/rest/v1/rpc/delete_own_account", json::object());
  EXPECT_EQ(del.status, 204) << del.text;
  // The token has outlived its account; the test leaves open which of the three refusals comes
  // back.
  Reply logout = a.api.post("/auth/v1/logout?scope=local", json::object());
  EXPECT_TRUE(logout.status == 401 || logout.status == 403 || logout.status == 404) << logout.status;
  EXPECT_EQ(passwordGrant(backend().api(), a.email, a.password).status, 400);
  auto sql = backend().sql();
  // Every query takes the deleted id as its one parameter, so the loop can run them alike.
  for (const char* q : {"SELECT count(*) FROM auth.users WHERE id = $1::uuid",
                        "SELECT count(*) FROM public.profiles WHERE id = $1::uuid",
                        "SELECT count(*) FROM auth.sessions WHERE user_id = $1::uuid",
                        "SELECT count(*) FROM public.user_blocks WHERE blocker_id = $1::uuid"}) {
    EXPECT_EQ(sql->count(q, {a.id}), 0) << q;
  }
  EXPECT_EQ(sql->count("SELECT count(*) FROM auth.users WHERE id = $1::uuid", {b.id}), 1);
  // Without a user token there is no account to delete, hence 401.
  EXPECT_EQ(backend().api().post("/rest/v1/rpc/delete_own_account", json::object()).status, 401);
}

}  // namespace

namespace {

// Lets an access token run out for real. The refresh token must outlive it and give a new one that
// works.
TEST(Auth, ShortLivedTokensExpireAndRefresh) {
  auto gw = backend().gatewayWith({{"access_token_lifetime_s", 2}});
  // Signs up through this gateway, so that the token gets the two-second lifetime.
  Account a = signUp(gw->api());
  Reply user = a.api.get("/auth/v1/user");
  ASSERT_EQ(user.status, 200);
  // Token times are whole seconds; 3.1 seconds leave more than one to spare after the two have
  // passed.
  std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  Reply rest = a.api.get("/rest/v1/profiles?select=*&id=" + eq(a.id));
  EXPECT_EQ(rest.status, 401);
  EXPECT_EQ(rest.body["message"], "JWT expired");
  EXPECT_EQ(a.api.get("/auth/v1/user").body["error_code"], "bad_jwt");
  Reply refreshed = gw->api().post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", a.refresh}});
  ASSERT_EQ(refreshed.status, 200);
  // The reported lifetime must follow the setting, not the 3600 that the shared gateway reports.
  EXPECT_EQ(refreshed.body["expires_in"], 2);
  Api again = gw->api();
  again.token = refreshed.body["access_token"];
  EXPECT_EQ(again.get("/rest/v1/profiles?select=*&id=" + eq(a.id)).body.size(), 1u);
}

// Starts the real program with a copy of the config that other users may read, and expects it to
// exit with an error that names the remedy without printing the secret.
TEST(Gateway, RefusesAConfigOthersCanRead) {
  std::string copy = backend().dir + "/open-" + uniqueSuffix() + ".json";
  {
    // The temporary stream is closed at the end of the statement, so the copy is complete before
    // its mode changes and the program reads it.
    std::ofstream(copy) << readFile(backend().dir + "/backend.json");
  }
  ::chmod(copy.c_str(), 0644);
  // The quotes keep paths with spaces whole, and 2>&1 brings error output into the pipe, which
  // otherwise carries only standard output.
  std::string cmd = "'" + backend().bin + "' serve --config '" + copy + "' 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512] = {};
  std::string out;
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  // The loop above ends when the program closes its output, so the test counts on the refusal
  // making it exit; pclose() then waits for it and returns its status.
  int rc = ::pclose(p);
  // Removed before the checks, since the copy holds the secret.
  std::remove(copy.c_str());
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("chmod 600"), std::string::npos) << out;
  EXPECT_EQ(out.find("jwt_secret\":"), std::string::npos);
}

}  // namespace

namespace {

// Allows one request of each kind per hour, so the second of a kind must be refused. The limits
// belong to a gateway of its own and do not slow the other tests.
TEST(Auth, RateLimits) {
  auto gw = backend().gatewayWith({{"rate_limits",
                                    {{"signup", {{"count", 1}, {"window_s", 3600}}},
                                     {"token", {{"count", 1}, {"window_s", 3600}}},
                                     {"recover", {{"count", 1}, {"window_s", 3600}}}}}});
  Api api = gw->api();
  // Uses up the single sign-up, so the fresh address on the next line fails on the limit alone.
  Account a = signUp(api);
  Reply second = api.post("/auth/v1/signup", {{"email", "late-" + uniqueSuffix() + "@example.com"}, {"password", "long-enough-1"}});
  EXPECT_EQ(second.status, 429);
  EXPECT_EQ(second.body["error_code"], "over_request_rate_limit");
  // Still allowed, so signing up does not count against the token budget. The repeat below has the
  // same correct password and is refused only for being the second.
  EXPECT_EQ(passwordGrant(api, a.email, a.password).status, 200);
  Reply grant = passwordGrant(api, a.email, a.password);
  EXPECT_EQ(grant.status, 429);
  EXPECT_EQ(grant.body["error_code"], "over_request_rate_limit");
  EXPECT_EQ(api.post("/auth/v1/recover", {{"email", a.email}}).status, 200);
  EXPECT_EQ(api.post("/auth/v1/recover", {{"email", a.email}}).status, 429);
  // Refreshing has its own budget.
  EXPECT_EQ(api.post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", a.refresh}}).status, 200);
}

}  // namespace
