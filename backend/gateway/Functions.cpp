// The two edge functions: creating a guest account and securing it with
// the student's own address and password.
#include "backend/gateway/Crypto.h"
#include "backend/gateway/Gateway.h"

namespace brevanto::backend {
namespace {

// Same two-field form that replyBodyError() gives for "/functions/" paths, so clients parse one
// error shape whether the body or the handler's checks refused them.
json fnError(const std::string& code, const std::string& message) {
  return json{{"error", code}, {"message", message}};
}

// Ends the connection without a reply, after the work was committed: the
// client sees a lost answer.
void dropReply(httplib::Response& res) {
  res.status = 200;
  // A provider that returns false on its first call makes httplib abandon the chunked body, so the
  // 200 never gets a complete answer behind it.
  res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink&) { return false; });
}

}  // namespace

void Gateway::routeFunctions() {
  post("/functions/v1/create-anon-account", [this](const httplib::Request& req, httplib::Response& res) {
    Caller caller;
    TokenCheck check = checkCaller(req, caller);
    // The API key alone is enough here: checkCaller() then returns Ok with `user` false. A bearer
    // token that is sent must still be valid, and an expired one gets the same 401.
    if (check != TokenCheck::Ok) return replyJson(res, 401, fnError("unauthorized", "Invalid API key or token"));
    json in = json::object();
    // An empty or blank body counts as {}, while a body such as "null" or "[]" is refused.
    if (req.body.find_first_not_of(" \t\r\n") != std::string::npos) {
      auto parsed = parseBody(req);
      if (!parsed || !parsed->is_object()) return replyJson(res, 400, fnError("invalid_request", "Body must be a JSON object"));
      in = *parsed;
    }
    if (in.contains("purpose") && !in["purpose"].is_string()) {
      return replyJson(res, 400, fnError("invalid_request", "\"purpose\" must be text"));
    }
    if (config_.anonSignupDisabled) {
      return replyJson(res, 503, fnError("anon_signup_disabled", "Guest accounts are switched off"));
    }
    if (config_.anonSignupBusy) {
      return replyJson(res, 503, fnError("anon_signup_busy", "Too many guest accounts are being made; try later"));
    }
    // limited() records a hit whenever it lets a request through, so it comes after the cheap
    // refusals, which use up no allowance, and before the costly hashing.
    if (limited("create_anon_account", req)) return replyJson(res, 429, fnError("rate_limited", "Too many requests"));

    std::string password = randomToken(24);  // 32 characters
    // Hashed outside the transaction, so a retry doesn't repeat the work and no transaction stays
    // open meanwhile.
    std::string hash = hashPassword(password, config_.passwordCost);
    json reply;
    try {
      // The empty role runs this as the gateway's own. The body can run again after a deadlock or
      // serialization failure, so each attempt draws a new address and overwrites `reply`.
      db_.transaction({}, [&](Connection& c) {
        std::string email = sha256Hex(randomBytes(32)).substr(0, 32) + "@" + config_.anonEmailDomain;
        // A sequence isn't rolled back, so a failed attempt leaves a gap in the account numbers.
        Result r = c.exec(
            "INSERT INTO auth.users (email, encrypted_password, email_confirmed_at, account_number, is_guest) "
            "VALUES ($1, $2, now(), nextval('auth.account_number_seq')::text, true) RETURNING id, account_number",
            {email, hash});
        std::string id = r.text(0, 0);
        // Shares the user's transaction, so neither row is ever committed without the other.
        c.exec("INSERT INTO auth.identities (user_id, provider, identity_data) VALUES ($1::uuid, 'email', "
               "jsonb_build_object('sub', $1::text, 'email', $2::text, 'email_verified', true))",
               {id, email});
        reply = {{"email", email}, {"password", password}, {"account_number", r.text(0, 1)}, {"recovered", false}};
      });
    } catch (const DbError& e) {
      // logText() escapes control characters, which keeps a server message with line breaks on one
      // log line; the client gets only the general text.
      std::fprintf(stderr, "[Functions] create-anon-account failed: %s %s\n", e.sqlstate.c_str(), logText(e.message).c_str());
      return replyJson(res, 502, fnError("create_failed", "The guest account could not be made"));
    }
    if (config_.dropReplyAfterCommit.count("create-anon-account")) return dropReply(res);
    replyJson(res, 200, reply);
  });

  post("/functions/v1/secure-guest-account", [this](const httplib::Request& req, httplib::Response& res) {
    Caller caller;
    // Ok alone isn't enough: a caller with just the API key also passes checkCaller(), but has no
    // account to secure.
    if (checkCaller(req, caller) != TokenCheck::Ok || !caller.user) {
      return replyJson(res, 401, fnError("unauthorized", "A valid user token is required"));
    }
    if (limited("secure_guest_account", req)) return replyJson(res, 429, fnError("rate_limited", "Too many requests"));
    auto parsed = parseBody(req);
    // The object test must come first, because [] with a text key throws on an array. On an object
    // it adds a null for a missing key, which then fails is_string().
    if (!parsed || !parsed->is_object() || !(*parsed)["email"].is_string() || !(*parsed)["password"].is_string()) {
      return replyJson(res, 400, fnError("invalid_request", "Body must hold \"email\" and \"password\" as text"));
    }
    // Comes back empty for invalid UTF-8 or hidden characters; plausibleEmail() below turns that
    // into a 400.
    std::string email = normalEmail((*parsed)["email"].get<std::string>());
    std::string password = (*parsed)["password"].get<std::string>();

    std::optional<std::string> current;
    try {
      db_.transaction({}, [&](Connection& c) {
        // The token's signature can't show that its session was revoked or its account deleted, so
        // both are looked up, and the session must belong to that user.
        Result r = c.exec(
            "SELECT u.email FROM auth.users u JOIN auth.sessions s ON s.user_id = u.id "
            "WHERE u.id = $1::uuid AND s.id = $2::uuid AND s.revoked_at IS NULL",
            {caller.userId, caller.sessionId});
        if (r.rows() != 1) throw SessionGone();
        current = r.optText(0, 0);
      });
    } catch (const SessionGone&) {
      return replyJson(res, 401, fnError("unauthorized", "The session no longer exists"));
    } catch (const DbError&) {
      return replyJson(res, 502, fnError("secure_failed", "The account could not be secured"));
    }
    // An early refusal that spares the hashing; the locked transaction below repeats the test,
    // since the account may change in between.
    if (!current || !isGuestAddress(*current)) {
      return replyJson(res, 409, fnError("not_a_guest", "This account is not a guest account"));
    }
    if (!plausibleEmail(email)) return replyJson(res, 400, fnError("invalid_email", "The address is not valid"));
    if (isGuestAddress(email)) return replyJson(res, 400, fnError("reserved_domain", "The address domain is reserved"));
    std::size_t chars = 0;
    // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx). Six Cyrillic
    // letters take 12 bytes but count as 6 and are refused; with two digits added they make 8
    // characters in 14 bytes and pass. The upper limit is in bytes, so 40 such letters (80 bytes)
    // are too long.
    for (unsigned char ch : password) chars += (ch & 0xC0) != 0x80;
    if (chars < 8 || password.size() > 72) {
      return replyJson(res, 400, fnError("weak_password", "Password must be 8 characters to 72 bytes long"));
    }
    // Done before the row is locked, so a second request for this account doesn't wait on the
    // hashing.
    std::string hash = hashPassword(password, config_.passwordCost);

    int status = 200;
    json reply;
    try {
      db_.transaction({}, [&](Connection& c) {
        // Lock the account; a second securing waits and then sees a non-guest.
        Result me = c.exec("SELECT email FROM auth.users WHERE id = $1::uuid FOR UPDATE", {caller.userId});
        if (me.rows() != 1) throw SessionGone();
        if (me.isNull(0, 0) || !isGuestAddress(me.text(0, 0))) {
          // Refusals return instead of throwing: nothing has been written yet, and `status` and
          // `reply` carry the answer out of the body.
          status = 409;
          reply = fnError("not_a_guest", "This account is not a guest account");
          return;
        }
        // normalEmail() has already lowercased $1, so only the column needs lower(). The caller's
        // own row doesn't count as a clash.
        if (c.exec("SELECT 1 FROM auth.users WHERE lower(email) = $1 AND id <> $2::uuid", {email, caller.userId})
                .rows() > 0) {
          status = 409;
          reply = fnError("email_exists", "An account with this address exists");
          return;
        }
        if (config_.secureConfirmationRequired) {
          status = 409;
          reply = fnError("confirmation_required", "The address must be confirmed first");
          return;
        }
        // The row keeps its id, so the user id in the caller's token still names this account.
        c.exec("UPDATE auth.users SET email = $2, encrypted_password = $3, email_confirmed_at = now(), "
               "is_guest = false, updated_at = now() WHERE id = $1::uuid",
               {caller.userId, email, hash});
        // An account made by create-anon-account already has an "email" identity holding the guest
        // address; the conflict branch replaces its data instead of failing.
        c.exec("INSERT INTO auth.identities (user_id, provider, identity_data) VALUES ($1::uuid, 'email', "
               "jsonb_build_object('sub', $1::text, 'email', $2::text, 'email_verified', true)) "
               "ON CONFLICT (user_id, provider) DO UPDATE SET identity_data = EXCLUDED.identity_data, updated_at = now()",
               {caller.userId, email});
        reply = {{"email", email}};
      });
    } catch (const SessionGone&) {
      return replyJson(res, 401, fnError("unauthorized", "The session no longer exists"));
    } catch (const DbError& e) {
      // 23505 is PostgreSQL's unique violation: another request can take the address after the
      // SELECT above found it free, and the client gets the same 409 either way.
      if (e.sqlstate == "23505") return replyJson(res, 409, fnError("email_exists", "An account with this address exists"));
      std::fprintf(stderr, "[Functions] secure-guest-account failed: %s %s\n", e.sqlstate.c_str(), logText(e.message).c_str());
      return replyJson(res, 502, fnError("secure_failed", "The account could not be secured"));
    }
    // Refusals are always answered; only a committed change can have its reply dropped.
    if (status == 200 && config_.dropReplyAfterCommit.count("secure-guest-account")) return dropReply(res);
    replyJson(res, status, reply);
  });
}

}  // namespace brevanto::backend
