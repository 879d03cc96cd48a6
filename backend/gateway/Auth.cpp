// The authentication paths under /auth/v1.
#include "backend/gateway/Crypto.h"
#include "backend/gateway/Gateway.h"

#include <algorithm>

namespace brevanto::backend {
namespace {

// A finished auth reply decided inside a transaction.
struct AuthReply {
  // Handlers fill this in during the transaction, and it is sent after the transaction call has
  // returned. An error thrown on the way therefore replaces the reply instead of following one
  // already sent. Status 204 is sent without the body.
  int status = 200;
  json body;
};

// Gives nothing for a missing key and also for null, a number or any other non-text value. An
// empty string is passed through, so callers that mind it must test for it.
std::optional<std::string> stringField(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Length in characters of UTF-8 text.
std::size_t utf8Length(const std::string& s) {
  // Counts the bytes that are not continuation bytes (10xxxxxx): "né" is 6E C3 A9 and gives 2. It
  // does not check that the text is valid UTF-8.
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Returns the error body, or nothing when the password is acceptable. The minimum counts
// characters and the maximum counts bytes: seven three-byte characters are refused although they
// take 21 bytes, and 40 two-byte characters are refused because they take 80.
std::optional<json> weakPassword(const std::string& password) {
  if (utf8Length(password) < 8 || password.size() > 72) {
    json e = authError(422, "weak_password", "Password should be between 8 characters and 72 bytes long.");
    e["weak_password"] = {{"reasons", {"length"}}};
    return e;
  }
  return std::nullopt;
}

// The tokens of a new session as the fragment of a redirect.
std::string sessionFragment(const json& session) {
  // Values are encoded so that a character such as & or + in a token cannot split the fragment.
  // `session` must be what newSession returns, as all three fields are read without a fallback.
  return "access_token=" + httplib::detail::encode_query_param(session["access_token"].get<std::string>()) +
         "&expires_in=" + std::to_string(session["expires_in"].get<long long>()) +
         "&refresh_token=" + httplib::detail::encode_query_param(session["refresh_token"].get<std::string>()) +
         "&token_type=bearer";
}

// States of identity links live this long.
constexpr long long kLinkStateLifetime = 300;

}  // namespace

// Its own key, so no access token passes as a link state or back.
std::string Gateway::linkStateKey() const { return hmacSha256(config_.jwtSecret, "identity-link-state"); }

// Hands the expiry back through `expiresAt`, so the session reply states the same moment as the
// token's exp claim: issued at 1000 with a lifetime of 3600, both say 4600. The session_id claim
// ties the token to a row in auth.sessions, which is how a token can be refused before it expires.
std::string Gateway::accessToken(const std::string& userId, const std::string& email, const std::string& sessionId,
                                 long long& expiresAt) const {
  long long now = nowSeconds();
  expiresAt = now + config_.accessTokenLifetime;
  return signJwt({{"sub", userId},
                  {"role", "authenticated"},
                  {"aud", "authenticated"},
                  {"email", email},
                  {"iat", now},
                  {"exp", expiresAt},
                  {"session_id", sessionId},
                  {"iss", "brevanto-backend"}},
                 config_.jwtSecret);
}

// Reads the account as one JSON document on the caller's connection, so it includes changes made
// earlier in the same transaction. json_agg over no rows gives NULL, which coalesce turns into an
// empty list. A user that no longer exists raises SessionGone, which handle answers with 403.
json Gateway::userObject(Connection& c, const std::string& userId) {
  Result r = c.exec(
      "SELECT json_build_object("
      " 'id', u.id, 'aud', 'authenticated', 'role', 'authenticated', 'email', u.email,"
      " 'email_confirmed_at', u.email_confirmed_at, 'confirmed_at', u.email_confirmed_at,"
      " 'new_email', u.email_change, 'created_at', u.created_at, 'updated_at', u.updated_at,"
      " 'app_metadata', u.raw_app_meta_data, 'user_metadata', u.raw_user_meta_data, 'is_anonymous', false,"
      " 'identities', coalesce((SELECT json_agg(json_build_object("
      "     'id', i.id, 'identity_id', i.id, 'user_id', i.user_id, 'provider', i.provider,"
      "     'identity_data', i.identity_data, 'created_at', i.created_at, 'updated_at', i.updated_at)"
      "     ORDER BY i.created_at, i.id) FROM auth.identities i WHERE i.user_id = u.id), '[]'::json)"
      ")::text FROM auth.users u WHERE u.id = $1::uuid",
      {userId});
  if (r.rows() != 1) throw SessionGone();
  return json::parse(r.text(0, 0));
}

// Issues an access token and a refresh token. An empty `existingSession` opens a new session row,
// as sign-in does; the refresh grant passes its session id so that the session continues. Run it
// inside the transaction that made the decision, so that the session and its token are stored
// together.
json Gateway::newSession(Connection& c, const std::string& userId, const std::string& existingSession) {
  std::string sessionId = existingSession;
  if (sessionId.empty()) {
    sessionId = c.exec("INSERT INTO auth.sessions (user_id) VALUES ($1::uuid) RETURNING id", {userId}).text(0, 0);
  }
  // Just the SHA-256 of this token is stored, so the plain value exists only in the reply and
  // cannot be read back from the database later.
  std::string refresh = randomToken(32);
  c.exec("INSERT INTO auth.refresh_tokens (token_hash, session_id, user_id) VALUES ($1, $2::uuid, $3::uuid)",
         {sha256Hex(refresh), sessionId, userId});
  json user = userObject(c, userId);
  long long expiresAt = 0;
  std::string token = accessToken(userId, user.value("email", ""), sessionId, expiresAt);
  return json{{"access_token", token},         {"token_type", "bearer"},
              {"expires_in", config_.accessTokenLifetime}, {"expires_at", expiresAt},
              {"refresh_token", refresh},      {"user", user}};
}

// Registers the /auth/v1 routes. Most of them run through handle, which checks the caller, parses
// the body and turns exceptions into replies; the callback and browser authorize routes answer for
// themselves because they are opened by a browser. handle and requireSession are locals of this
// method, so the routes capture them by copy ([=, this]); a reference would dangle once routeAuth
// returns.
void Gateway::routeAuth() {
  // Runs an auth handler with the API key checked and the error forms of
  // the authentication service.
  auto handle = [this](const httplib::Request& req, httplib::Response& res, bool needUser,
                       const std::function<AuthReply(const Caller&, const json&)>& body) {
    Caller caller;
    switch (checkCaller(req, caller)) {
      case TokenCheck::Ok: break;
      case TokenCheck::MissingApiKey:
        return replyJson(res, 401, authError(401, "no_api_key", "No API key found in request"));
      case TokenCheck::BadApiKey: return replyJson(res, 401, authError(401, "bad_api_key", "Invalid API key"));
      case TokenCheck::Expired:
        return replyJson(res, 401, authError(401, "bad_jwt", "invalid JWT: token is expired"));
      case TokenCheck::BadToken:
        return replyJson(res, 401, authError(401, "bad_jwt", "invalid JWT: unable to verify the token"));
    }
    // A valid API key alone gets this far without a user, which is enough for routes such as
    // sign-up but not for those that act on an account.
    if (needUser && !caller.user) {
      return replyJson(res, 401, authError(401, "no_authorization", "This endpoint requires a user token"));
    }
    // Stays an empty object for GET, DELETE and a blank body, so handlers can look up keys without
    // testing for null. A body that parses to something else, such as [1], is refused with 400.
    json input = json::object();
    if (req.method == "POST" || req.method == "PUT") {
      if (req.body.find_first_not_of(" \t\r\n") != std::string::npos) {
        auto parsed = parseBody(req);
        if (!parsed || !parsed->is_object()) {
          return replyJson(res, 400, authError(400, "bad_json", "Could not parse request body as JSON"));
        }
        input = *parsed;
      }
    }
    try {
      AuthReply reply = body(caller, input);
      if (reply.status == 204) {
        res.status = 204;
      } else {
        replyJson(res, reply.status, reply.body);
      }
    } catch (const SessionGone&) {
      replyJson(res, 403, authError(403, "session_not_found", "Session from session_id claim in JWT does not exist"));
    } catch (const DbError& e) {
      // SQLSTATE class 22 is "data exception", which stems from the values sent, so it is answered
      // as the client's error. Everything else is logged and answered with a general 500 that does
      // not reveal the database's message.
      if (e.sqlstate.rfind("22", 0) == 0) {
        // Text the database cannot hold, such as a NUL character.
        return replyJson(res, 400, authError(400, "validation_failed", "The request holds a value that cannot be stored"));
      }
      std::fprintf(stderr, "[Auth] %s failed: %s %s\n", logPath(req).c_str(), e.sqlstate.c_str(), logText(e.message).c_str());
      replyJson(res, 500, authError(500, "unexpected_failure", "Unexpected failure, please try again"));
    }
  };

  // Checks the user's session inside the transaction.
  auto requireSession = [](Connection& c, const Caller& caller) {
    // An access token still verifies after logout until it expires, so its signature alone does
    // not show that the session is open. The join also demands that the session belongs to this
    // user. Throwing leaves the transaction before the caller's own statements run.
    Result r = c.exec(
        "SELECT 1 FROM auth.users u JOIN auth.sessions s ON s.user_id = u.id "
        "WHERE u.id = $1::uuid AND s.id = $2::uuid AND s.revoked_at IS NULL",
        {caller.userId, caller.sessionId});
    if (r.rows() != 1) throw SessionGone();
  };

  post("/auth/v1/signup", [=, this](const httplib::Request& req, httplib::Response& res) {
    handle(req, res, false, [&](const Caller&, const json& in) -> AuthReply {
      // Tested first, so that a limited client causes neither password hashing nor database work.
      if (limited("signup", req)) return {429, authError(429, "over_request_rate_limit", "Request rate limit reached")};
      auto emailIn = stringField(in, "email");
      auto password = stringField(in, "password");
      if (!emailIn || !password) return {400, authError(400, "validation_failed", "Signup requires an email and a password")};
      // Brought into normal form before the checks and the insert, because later lookups compare
      // lower(email) with a normalised address.
      std::string email = normalEmail(*emailIn);
      if (!plausibleEmail(email)) {
        return {400, authError(400, "validation_failed", "Unable to validate email address: invalid format")};
      }
      if (isGuestAddress(email)) return {400, authError(400, "validation_failed", "Email address domain is reserved")};
      if (auto weak = weakPassword(*password)) return {422, *weak};
      json meta = json::object();
      // The field is optional, but if present it must be an object; an explicit null is refused as
      // well.
      if (in.contains("data")) {
        if (!in["data"].is_object()) return {400, authError(400, "validation_failed", "\"data\" must be an object")};
        meta = in["data"];
      }
      // Hashed before the transaction opens, so this deliberately costly step does not keep a
      // transaction waiting.
      std::string hash = hashPassword(*password, config_.passwordCost);
      AuthReply reply;
      try {
        db_.transaction({}, [&](Connection& c) {
          // Gives the usual duplicate its own reply. Two sign-ups at the same moment can both pass
          // this test; the unique violation caught below covers the second one.
          if (c.exec("SELECT 1 FROM auth.users WHERE lower(email) = $1", {email}).rows() > 0) {
            reply = {422, authError(422, "user_already_exists", "User already registered")};
            return;
          }
          // Parameters travel as text, hence "true" and "false" with a cast in the SQL. CASE has
          // no ELSE, so without autoConfirm the confirmation time stays NULL and the password
          // grant refuses the account.
          std::string id = c.exec(
              "INSERT INTO auth.users (email, encrypted_password, email_confirmed_at, raw_user_meta_data) "
              "VALUES ($1, $2, CASE WHEN $3::boolean THEN now() END, $4::jsonb) RETURNING id",
              {email, hash, config_.autoConfirm ? "true" : "false", meta.dump()}).text(0, 0);
          c.exec("INSERT INTO auth.identities (user_id, provider, identity_data) VALUES ($1::uuid, 'email', "
                 "jsonb_build_object('sub', $1::text, 'email', $2::text, 'email_verified', $3::boolean))",
                 {id, email, config_.autoConfirm ? "true" : "false"});
          // With autoConfirm the new user is signed in at once and gets tokens. Otherwise the
          // reply is the user object alone, and a confirmation is queued in the same transaction,
          // so the account and its message are stored together or not at all.
          if (config_.autoConfirm) {
            reply = {200, newSession(c, id)};
          } else {
            c.exec("INSERT INTO auth.outbox (user_id, kind, email) VALUES ($1::uuid, 'confirmation', $2)", {id, email});
            reply = {200, userObject(c, id)};
          }
        });
      } catch (const DbError& e) {
        // 23505 is PostgreSQL's unique violation, here another sign-up that took the address
        // first. Other database errors go on to handle.
        if (e.sqlstate != "23505") throw;
        reply = {422, authError(422, "user_already_exists", "User already registered")};
      }
      return reply;
    });
  });

  post("/auth/v1/token", [=, this](const httplib::Request& req, httplib::Response& res) {
    // The grant type comes from the query string, while the credentials come from the JSON body.
    std::string grant = req.get_param_value("grant_type");
    handle(req, res, false, [&](const Caller&, const json& in) -> AuthReply {
      if (grant == "password") {
        if (limited("token", req)) return {429, authError(429, "over_request_rate_limit", "Request rate limit reached")};
        auto emailIn = stringField(in, "email");
        auto password = stringField(in, "password");
        if (!emailIn || !password) return {400, authError(400, "validation_failed", "An email and a password are required")};
        std::string email = normalEmail(*emailIn);
        std::optional<std::string> id, hash;
        bool confirmed = false;
        // Only reads the account. The password is verified after this transaction has ended, so
        // the slow comparison does not hold it open.
        db_.transaction({}, [&](Connection& c) {
          Result r = c.exec("SELECT id, encrypted_password, email_confirmed_at IS NOT NULL FROM auth.users "
                            "WHERE lower(email) = $1",
                            {email});
          if (r.rows() == 1) {
            id = r.text(0, 0);
            // May be NULL: accounts created by the browser sign-in below have no password.
            hash = r.optText(0, 1);
            confirmed = r.text(0, 2) == "t";
          }
        });
        // For an unknown address or an account without a password the comparison runs against
        // dummyHash_, so that such a request takes about as long as a wrong password.
        // verifyPassword must stay the first operand, since && would otherwise skip it. The tests
        // of id and hash then refuse the login even if the dummy matched.
        bool ok = verifyPassword(*password, hash ? *hash : dummyHash_) && id && hash;
        if (!ok) return {400, authError(400, "invalid_credentials", "Invalid login credentials")};
        // Comes after the password check, so only someone who knows the password learns that the
        // address is unconfirmed.
        if (!confirmed) return {400, authError(400, "email_not_confirmed", "Email not confirmed")};
        AuthReply reply;
        db_.transaction({}, [&](Connection& c) { reply = {200, newSession(c, *id)}; });
        return reply;
      }
      if (grant == "refresh_token") {
        if (limited("refresh", req)) return {429, authError(429, "over_request_rate_limit", "Request rate limit reached")};
        auto token = stringField(in, "refresh_token");
        if (!token || token->empty()) return {400, authError(400, "validation_failed", "A refresh token is required")};
        AuthReply reply;
        db_.transaction({}, [&](Connection& c) {
          // Found by hash, as the plain token is not stored. FOR UPDATE locks the token and its
          // session, so two requests with the same token run one after the other and the second
          // one sees used = true.
          Result r = c.exec(
              "SELECT rt.session_id, rt.user_id, rt.used, s.revoked_at IS NOT NULL FROM auth.refresh_tokens rt "
              "JOIN auth.sessions s ON s.id = rt.session_id WHERE rt.token_hash = $1 FOR UPDATE OF rt, s",
              {sha256Hex(*token)});
          if (r.rows() != 1) {
            reply = {400, authError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found")};
            return;
          }
          std::string session = r.text(0, 0), user = r.text(0, 1);
          // Tested before the used flag, so each token of an ended session gets the same answer,
          // whether it was used or not.
          if (r.text(0, 3) == "t") {
            reply = {400, authError(400, "session_not_found", "Session from the refresh token no longer exists")};
            return;
          }
          if (r.text(0, 2) == "t") {
            // A replayed token ends its session: one of the two holders is not the owner.
            c.exec("UPDATE auth.sessions SET revoked_at = now() WHERE id = $1::uuid", {session});
            // Set as a reply and not thrown, because an exception would take the revocation above
            // back with the rest of the transaction.
            reply = {400, authError(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used")};
            return;
          }
          // The old token is marked and kept, which is what makes a replay recognisable. Example:
          // A is exchanged for B in the same session; if A arrives again the session is revoked,
          // and B then fails with session_not_found.
          c.exec("UPDATE auth.refresh_tokens SET used = true WHERE token_hash = $1", {sha256Hex(*token)});
          reply = {200, newSession(c, user, session)};
        });
        return reply;
      }
      // Also reached when grant_type is missing, since the parameter then reads as empty.
      return {400, authError(400, "unsupported_grant_type", "Unsupported grant type")};
    });
  });

  post("/auth/v1/recover", [=, this](const httplib::Request& req, httplib::Response& res) {
    handle(req, res, false, [&](const Caller&, const json& in) -> AuthReply {
      if (limited("recover", req)) return {429, authError(429, "over_request_rate_limit", "Request rate limit reached")};
      auto emailIn = stringField(in, "email");
      if (!emailIn || lowerTrim(*emailIn).empty())
        return {400, authError(400, "validation_failed", "An email address is required")};
      std::string email = normalEmail(*emailIn);
      if (email.empty()) {
        return {400, authError(400, "validation_failed", "Unable to validate email address: invalid format")};
      }
      // Same reply whether or not the address exists.
      db_.transaction({}, [&](Connection& c) {
        // INSERT ... SELECT writes no row when no account matches. The statement and the reply are
        // the same in both cases, so the response does not tell whether the address is registered.
        c.exec("INSERT INTO auth.outbox (user_id, kind, email) "
               "SELECT id, 'recovery', email FROM auth.users WHERE lower(email) = $1",
               {email});
      });
      return {200, json::object()};
    });
  });

  server_.Get("/auth/v1/user", [=, this](const httplib::Request& req, httplib::Response& res) {
    handle(req, res, true, [&](const Caller& caller, const json&) -> AuthReply {
      AuthReply reply;
      db_.transaction({}, [&](Connection& c) {
        requireSession(c, caller);
        reply = {200, userObject(c, caller.userId)};
      });
      return reply;
    });
  });

  // Changes the address, password and metadata in any combination. All input is checked before the
  // transaction starts, so a bad password does not leave a changed address behind, and the updates
  // themselves share one transaction.
  put("/auth/v1/user", [=, this](const httplib::Request& req, httplib::Response& res) {
    handle(req, res, true, [&](const Caller& caller, const json& in) -> AuthReply {
      std::optional<std::string> email, password;
      // contains separates a field left out, which changes nothing, from one with the wrong type,
      // which is refused.
      if (in.contains("email")) {
        auto e = stringField(in, "email");
        if (!e) return {400, authError(400, "validation_failed", "\"email\" must be text")};
        email = normalEmail(*e);
        if (!plausibleEmail(*email)) {
          return {400, authError(400, "validation_failed", "Unable to validate email address: invalid format")};
        }
        if (isGuestAddress(*email)) return {400, authError(400, "validation_failed", "Email address domain is reserved")};
      }
      if (in.contains("password")) {
        password = stringField(in, "password");
        if (!password) return {400, authError(400, "validation_failed", "\"password\" must be text")};
        if (auto weak = weakPassword(*password)) return {422, *weak};
      }
      if (in.contains("data") && !in["data"].is_object()) {
        return {400, authError(400, "validation_failed", "\"data\" must be an object")};
      }
      std::optional<std::string> hash;
      // As at sign-up, the costly hash is made before the transaction is opened.
      if (password) hash = hashPassword(*password, config_.passwordCost);
      AuthReply reply;
      try {
        db_.transaction({}, [&](Connection& c) {
          requireSession(c, caller);
          if (email) {
            // Leaves out the caller's own row, so sending the current address again is not a
            // conflict.
            if (c.exec("SELECT 1 FROM auth.users WHERE lower(email) = $1 AND id <> $2::uuid", {*email, caller.userId})
                    .rows() > 0) {
              reply = {422, authError(422, "email_exists", "A user with this email address has already been registered")};
              return;
            }
            if (config_.autoConfirm) {
              // IS DISTINCT FROM skips the row when the address is already the same, so the
              // confirmation time is not renewed for nothing; unlike <>, it also matches when the
              // stored address is NULL. Taking a new address ends guest status.
              c.exec("UPDATE auth.users SET email = $2, email_confirmed_at = now(), email_change = NULL, "
                     "is_guest = false, updated_at = now() WHERE id = $1::uuid AND email IS DISTINCT FROM $2",
                     {caller.userId, *email});
              // There is one identity per user and provider, so an account that gets its first
              // address gains an "email" identity and any other has its identity brought into
              // line.
              c.exec("INSERT INTO auth.identities (user_id, provider, identity_data) VALUES ($1::uuid, 'email', "
                     "jsonb_build_object('sub', $1::text, 'email', $2::text, 'email_verified', true)) "
                     "ON CONFLICT (user_id, provider) DO UPDATE SET identity_data = EXCLUDED.identity_data, "
                     "updated_at = now()",
                     {caller.userId, *email});
            } else {
              // Without autoConfirm the old address stays in force for sign-in. The new one waits
              // in email_change, and the message is queued to the new address.
              c.exec("UPDATE auth.users SET email_change = $2, updated_at = now() WHERE id = $1::uuid",
                     {caller.userId, *email});
              c.exec("INSERT INTO auth.outbox (user_id, kind, email) VALUES ($1::uuid, 'email_change', $2)",
                     {caller.userId, *email});
            }
          }
          if (hash) {
            c.exec("UPDATE auth.users SET encrypted_password = $2, updated_at = now() WHERE id = $1::uuid",
                   {caller.userId, *hash});
          }
          if (in.contains("data")) {
            // The jsonb operator || merges top-level keys: {"a":1,"b":2} with {"b":3} gives
            // {"a":1,"b":3}. Keys not sent are kept, while a nested object is replaced as a whole.
            c.exec("UPDATE auth.users SET raw_user_meta_data = raw_user_meta_data || $2::jsonb, updated_at = now() "
                   "WHERE id = $1::uuid",
                   {caller.userId, in["data"].dump()});
          }
          reply = {200, userObject(c, caller.userId)};
        });
      } catch (const DbError& e) {
        // Another request can take the address between the test above and the update; the unique
        // violation then gets the same reply as the test.
        if (e.sqlstate != "23505") throw;
        reply = {422, authError(422, "email_exists", "A user with this email address has already been registered")};
      }
      return reply;
    });
  });

  // Identity linking. Outside providers are not offered here; the test
  // provider (oauth_test_provider) consents at once, so the address handed
  // out is our own callback with a signed, short-lived state that names the
  // account and its session. Whoever opens it links the provider's identity
  // to that account while the session is still live.
  server_.Get("/auth/v1/user/identities/authorize", [=, this](const httplib::Request& req, httplib::Response& res) {
    handle(req, res, true, [&](const Caller& caller, const json&) -> AuthReply {
      const std::string provider = req.get_param_value("provider");
      // An unset test provider switches the route off. It is tested by itself because a request
      // without a provider would otherwise equal the empty setting.
      if (config_.oauthTestProvider.empty() || provider != config_.oauthTestProvider) {
        return {400, authError(400, "provider_disabled", "Unsupported provider: provider is not enabled")};
      }
      const auto& allowed = config_.oauthRedirectUrls;
      // Without redirect_to the first allowed address is used. If none is configured, the empty
      // result is not found in the list and the request ends with 400. The comparison is exact, so
      // a longer path under an allowed address does not pass.
      std::string redirect = req.has_param("redirect_to") ? req.get_param_value("redirect_to")
                             : allowed.empty()             ? std::string()
                                                           : allowed.front();
      if (std::find(allowed.begin(), allowed.end(), redirect) == allowed.end()) {
        return {400, authError(400, "validation_failed", "redirect_to is not an allowed address")};
      }
      // Keeps a state from being signed for an ended session. The callback looks again, as the
      // session may end in between.
      db_.transaction({}, [&](Connection& c) { requireSession(c, caller); });
      long long now = nowSeconds();
      // The state carries all the callback needs, so nothing is stored between the two requests.
      // Issued at 1000 it has exp 1300 and is accepted up to 1299.
      std::string state = signJwt({{"aud", "identity_link"},
                                   {"sub", caller.userId},
                                   {"session_id", caller.sessionId},
                                   {"provider", provider},
                                   {"redirect_to", redirect},
                                   {"iat", now},
                                   {"exp", now + kLinkStateLifetime},
                                   {"iss", "brevanto-backend"}},
                                  linkStateKey());
      std::string url = baseUrl_ + "/auth/v1/callback?provider=" + httplib::detail::encode_query_param(provider) +
                        "&state=" + httplib::detail::encode_query_param(state);
      // An app that opens the browser itself sends skip_http_redirect=true and gets the address as
      // JSON. Location is set on `res` directly because AuthReply has no headers.
      if (req.get_param_value("skip_http_redirect") != "true") {
        res.set_header("Location", url);
        return {302, json{{"url", url}}};
      }
      return {200, json{{"url", url}}};
    });
  });

  // Where the provider sends the browser back. The state is checked before
  // anything else; after that, failures go back to the app's own address.
  server_.Get("/auth/v1/callback", [this](const httplib::Request& req, httplib::Response& res) {
    // The browser arrives here without an API key or user token, so the signed state alone says
    // which account to link.
    auto claims = verifyJwt(req.get_param_value("state"), linkStateKey());
    // Yields an empty string for a missing claim, a claim that is not text or a failed
    // verification, so the test below can refuse these cases without an exception.
    auto text = [&](const char* k) -> std::string {
      if (!claims) return {};
      auto it = claims->find(k);
      return it != claims->end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // Dereferences `claims`, so it may only be called once they are known to exist. A state
    // without a numeric exp counts as expired.
    auto live = [&] {
      auto it = claims->find("exp");
      return it != claims->end() && it->is_number() && it->get<double>() > static_cast<double>(nowSeconds());
    };
    const auto& allowed = config_.oauthRedirectUrls;
    const std::string provider = text("provider"), redirect = text("redirect_to");
    // !claims has to come first, since live() depends on it. The UUID tests keep malformed ids
    // away from the casts in the SQL. The redirect is compared with the list again, so an address
    // removed since the state was signed is refused.
    if (!claims || text("aud") != "identity_link" || !isUuid(text("sub")) || !isUuid(text("session_id")) ||
        provider.empty() || provider != req.get_param_value("provider") || !live() ||
        std::find(allowed.begin(), allowed.end(), redirect) == allowed.end()) {
      return replyJson(res, 400, authError(400, "bad_oauth_state", "OAuth state is invalid or has expired"));
    }
    if (config_.oauthTestProvider.empty() || provider != config_.oauthTestProvider) {
      return replyJson(res, 400, authError(400, "provider_disabled", "Unsupported provider: provider is not enabled"));
    }
    // Counted under the same name as the password grant, and only after the state has proved
    // valid.
    if (limited("token", req)) {
      return replyJson(res, 429, authError(429, "over_request_rate_limit", "Request rate limit reached"));
    }
    // Serves both outcomes. The address may carry tokens in its fragment, so the response must not
    // be cached.
    auto back = [&](const std::string& fragment) {
      res.status = 302;
      res.set_header("Location", redirect + "#" + fragment);
      res.set_header("Cache-Control", "no-store");
    };
    // The code goes into the address unencoded, so it must consist of plain URL characters, as
    // both refusals below do; the description is encoded.
    auto backWithError = [&](const std::string& code, const std::string& description) {
      back("error=access_denied&error_code=" + code +
           "&error_description=" + httplib::detail::encode_query_param(description));
    };
    const std::string userId = text("sub"), email = normalEmail(config_.oauthTestEmail);
    json session;
    // Carries the refusal out of the transaction. Left empty, it means that the link was made and
    // `session` is filled.
    std::string refused;
    try {
      db_.transaction({}, [&](Connection& c) {
        // The same test as requireSession, but it records a refusal: SessionGone is handled inside
        // handle, and this route's own catch takes only DbError.
        Result open = c.exec(
            "SELECT 1 FROM auth.users u JOIN auth.sessions s ON s.user_id = u.id "
            "WHERE u.id = $1::uuid AND s.id = $2::uuid AND s.revoked_at IS NULL",
            {userId, text("session_id")});
        if (open.rows() != 1) {
          refused = "session_not_found";
          return;
        }
        // One identity of the provider belongs to one account: two links at
        // once wait for each other here.
        c.exec("SELECT pg_advisory_xact_lock(hashtext($1 || '/' || $2))", {provider, email});
        // Has to follow the lock, which lasts until the transaction ends: the second of two links
        // then finds the row the first one stored. Without it both could find nothing and go on to
        // insert.
        if (c.exec("SELECT 1 FROM auth.identities WHERE provider = $1 AND lower(identity_data->>'email') = $2 "
                   "AND user_id <> $3::uuid",
                   {provider, email, userId})
                .rows() > 0) {
          refused = "identity_already_exists";
          return;
        }
        // Linking the same provider again to the same account refreshes the stored identity
        // instead of failing.
        c.exec("INSERT INTO auth.identities (user_id, provider, identity_data) VALUES ($1::uuid, $2, "
               "jsonb_build_object('sub', $1::text, 'email', $3::text, 'email_verified', true)) "
               "ON CONFLICT (user_id, provider) DO UPDATE SET identity_data = EXCLUDED.identity_data, "
               "updated_at = now()",
               {userId, provider, email});
        // Opens a further session for the browser's return; the one that asked for the link stays
        // open.
        session = newSession(c, userId);
      });
    } catch (const DbError& e) {
      std::fprintf(stderr, "[Auth] identity link failed: %s %s\n", e.sqlstate.c_str(), logText(e.message).c_str());
      return replyJson(res, 500, authError(500, "unexpected_failure", "Unexpected failure, please try again"));
    }
    if (refused == "session_not_found") return backWithError(refused, "The session that asked for this link has ended");
    if (!refused.empty()) return backWithError(refused, "Identity is already linked to another user");
    back(sessionFragment(session));
  });

  // The pattern takes exactly one path segment, the identity's id.
  del(R"(/auth/v1/user/identities/([^/]+))", [=, this](const httplib::Request& req, httplib::Response& res) {
    std::string identity = req.matches[1];
    handle(req, res, true, [&](const Caller& caller, const json&) -> AuthReply {
      // Text that is not a UUID cannot name an identity, so it gets 404 here and does not reach
      // the cast in the SQL.
      if (!isUuid(identity)) return {404, authError(404, "identity_not_found", "Identity doesn't exist")};
      // Starts as success; the refusals below overwrite it.
      AuthReply reply{204, {}};
      db_.transaction({}, [&](Connection& c) {
        requireSession(c, caller);
        // Lock the account so two removals cannot leave it without any identity.
        c.exec("SELECT 1 FROM auth.users WHERE id = $1::uuid FOR UPDATE", {caller.userId});
        // One query gives the account's number of identities and whether the named one is among
        // them: 2 and 1 lead to deletion, 1 and 1 to 422, 3 and 0 to 404.
        Result r = c.exec("SELECT count(*), count(*) FILTER (WHERE id = $2::uuid) FROM auth.identities "
                          "WHERE user_id = $1::uuid",
                          {caller.userId, identity});
        // Tested before the total, so an id belonging to someone else gets 404 even when the
        // caller has just one identity.
        if (r.text(0, 1) == "0") {
          reply = {404, authError(404, "identity_not_found", "Identity doesn't exist")};
        } else if (std::stoi(r.text(0, 0)) < 2) {
          reply = {422, authError(422, "single_identity_not_deletable",
                                  "User must have at least 1 identity after unlinking")};
        } else {
          c.exec("DELETE FROM auth.identities WHERE id = $1::uuid AND user_id = $2::uuid", {identity, caller.userId});
        }
      });
      return reply;
    });
  });

  post("/auth/v1/logout", [=, this](const httplib::Request& req, httplib::Response& res) {
    // Without a scope, logout ends every open session of the user, not just the calling one.
    std::string scope = req.has_param("scope") ? req.get_param_value("scope") : "global";
    handle(req, res, true, [&](const Caller& caller, const json&) -> AuthReply {
      if (scope != "local" && scope != "global" && scope != "others") {
        return {400, authError(400, "validation_failed", "scope must be local, global or others")};
      }
      db_.transaction({}, [&](Connection& c) {
        requireSession(c, caller);
        // Picks one of three fixed conditions, so the scope text from the request does not become
        // part of the SQL: "local" matches the calling session, "others" everything but it,
        // "global" both.
        std::string which = scope == "local"    ? "id = $2::uuid"
                            : scope == "others" ? "id <> $2::uuid"
                                                : "true";
        // For "global" the condition does not mention $2, yet two values are bound; the closing
        // test on $2 keeps the parameter in use in each variant. Sessions already revoked keep
        // their original time.
        c.exec("UPDATE auth.sessions SET revoked_at = now() WHERE user_id = $1::uuid AND revoked_at IS NULL AND " +
                   which + " AND $2::uuid IS NOT NULL",
               {caller.userId, caller.sessionId});
      });
      return {204, {}};
    });
  });

  // Browser sign-in. Outside providers are not offered here; a test provider
  // (oauth_test_provider) signs in at once and redirects to the callback
  // with the tokens in the fragment and the caller's state. Only listed
  // redirect addresses are used, so this is no open redirect.
  server_.Get("/auth/v1/authorize", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string provider = req.get_param_value("provider");
    if (config_.oauthTestProvider.empty() || provider != config_.oauthTestProvider) {
      return replyJson(res, 400, authError(400, "provider_disabled", "Unsupported provider: provider is not enabled"));
    }
    // There is no default address here, unlike the linking route: the caller has to name a listed
    // one.
    const std::string redirect = req.get_param_value("redirect_to");
    const auto& allowed = config_.oauthRedirectUrls;
    if (std::find(allowed.begin(), allowed.end(), redirect) == allowed.end()) {
      return replyJson(res, 400, authError(400, "validation_failed", "redirect_to is not an allowed address"));
    }
    if (limited("token", req)) {
      return replyJson(res, 429, authError(429, "over_request_rate_limit", "Request rate limit reached"));
    }
    const std::string email = normalEmail(config_.oauthTestEmail);
    json session;
    try {
      db_.transaction({}, [&](Connection& c) {
        // The configured test address decides the account: an existing one is reused, otherwise
        // one is created already confirmed. It has no password, so the password grant refuses it
        // until one is set through PUT /auth/v1/user.
        Result found = c.exec("SELECT id FROM auth.users WHERE lower(email) = $1", {email});
        std::string id;
        if (found.rows() == 1) {
          id = found.text(0, 0);
        } else {
          id = c.exec("INSERT INTO auth.users (email, email_confirmed_at, raw_user_meta_data) "
                      "VALUES ($1, now(), '{}'::jsonb) RETURNING id",
                      {email}).text(0, 0);
        }
        // Adds the provider's identity on the first sign-in and leaves an existing one as it is.
        if (c.exec("SELECT 1 FROM auth.identities WHERE user_id = $1::uuid AND provider = $2", {id, provider})
                .rows() == 0) {
          c.exec("INSERT INTO auth.identities (user_id, provider, identity_data) VALUES ($1::uuid, $2, "
                 "jsonb_build_object('sub', $1::text, 'email', $3::text, 'email_verified', true))",
                 {id, provider, email});
        }
        session = newSession(c, id);
      });
    } catch (const DbError& e) {
      std::fprintf(stderr, "[Auth] authorize failed: %s %s\n", e.sqlstate.c_str(), logText(e.message).c_str());
      return replyJson(res, 500, authError(500, "unexpected_failure", "Unexpected failure, please try again"));
    }
    std::string fragment = sessionFragment(session);
    // Returned unchanged apart from encoding, so the caller can match the reply to its own
    // request. It is added only if it was sent.
    if (req.has_param("state")) fragment += "&state=" + httplib::detail::encode_query_param(req.get_param_value("state"));
    res.status = 302;
    res.set_header("Location", redirect + "#" + fragment);
    res.set_header("Cache-Control", "no-store");
  });
}

}  // namespace brevanto::backend
