/*
 * Talks HTTP to the auth and REST services and keeps one session in memory and in the store.
 * Requests go through send, which picks the bearer token; authCall and restCall turn replies into
 * Json or errors. Sign-in and refresh results enter through adopt and leave through dropSession;
 * both bump generation_, set the status and wake the worker thread. That thread loads the stored
 * session, then sleeps until renewal is due and calls refreshSession. mutex_ guards session_ and
 * generation_ and is not recursive, so release it before calling adopt, dropSession or
 * currentSession.
 */
#include "core/data/auth/SupabaseBackendClient.h"

#include <stdexcept>

#include "core/data/auth/BackendErrors.h"
#include "core/data/auth/Pkce.h"
#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::data::auth {

namespace {

// Fallback error text for replies that carry no usable message. A status outside the table, such
// as 418, gives "HTTP status 418".
std::string reasonPhrase(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 422: return "Unprocessable Entity";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
    }
    return "HTTP status " + std::to_string(status);
}

std::string percentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: a negative char would be invalid for isalnum and would index hex
    // out of range. A space (0x20) has high half 2 and low half 0 and becomes "%20"; a "/" becomes
    // "%2F", so a name cannot add a path segment.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else { out += '%'; out += hex[c >> 4]; out += hex[c & 15]; }
    }
    return out;
}

// For error replies, whose body may not be JSON at all: the caller then falls back to other text
// instead of failing on the parse and losing the HTTP status.
std::optional<Json> parseOrNone(const std::string& text) {
    try {
        return parseJson(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A success reply's body; what is wrong with it goes into the error.
Json parseReply(const std::string& text, const std::string& where) {
    try {
        return parseJson(text);
    } catch (const JsonError& e) {
        throw BadReplyError(where + ": reply is not JSON: " + e.what());
    }
}

}  // namespace

std::string backendBaseAddress(const std::string& url) {
    for (const char* service : {"auth/v1", "rest/v1", "storage/v1", "realtime/v1"})
        if (url.find(service) != std::string::npos)
            throw std::invalid_argument("Backend address must not contain a service path");
    bool plain = url.rfind("http://", 0) == 0;
    auto cut = url.rfind("//");
    std::string rest = cut == std::string::npos ? url : url.substr(cut + 2);
    return (plain ? "http://" : "https://") + rest;
}

SupabaseBackendClient::SupabaseBackendClient(SupabaseConfig config, BackendClientOptions options)
    : config_(std::move(config)), options_(std::move(options)), base_(backendBaseAddress(config_.url)) {
    // The address check in backendBaseAddress has already run in the initializer list, so a
    // service path is reported before any other configuration problem.
    if (auto problem = config_.problem()) throw std::invalid_argument(*problem);
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
    http_ = options_.http ? options_.http : http::makeCurlHttpClient();
    store_ = options_.store ? options_.store : std::make_shared<MemorySessionStore>();
    clock_ = options_.clock ? options_.clock : Clock::system();
    // Started last, because run uses the store, the clock and the HTTP client straight away from
    // the new thread.
    worker_ = std::thread([this] { run(); });
}

SupabaseBackendClient::~SupabaseBackendClient() {
    {
        // Waits for a request under way; a queued one then fails.
        std::unique_lock lock(liveness_->mutex);
        // Pool requests hold this mutex shared while they run, so taking it exclusively waits for
        // them. Those that start later see alive as false and throw before touching the client.
        liveness_->alive = false;
    }
    {
        std::lock_guard lock(mutex_);
        // Set under mutex_ so that the worker cannot miss it between testing its wait condition
        // and going to sleep. The join then also waits for a refresh the worker has under way.
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

std::int64_t SupabaseBackendClient::nowSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_->now().time_since_epoch()).count();
}

// --- session ---------------------------------------------------------------

std::optional<ClientSession> SupabaseBackendClient::currentSession() const {
    // session_ may be filled while the status is Initializing or RefreshFailed, for example with
    // an expired stored session. It is handed out only once the status is Authenticated.
    if (status_.value() != SessionStatus::Authenticated) return std::nullopt;
    std::lock_guard lock(mutex_);
    return session_;
}

std::optional<std::string> SupabaseBackendClient::currentAccessToken() const {
    auto s = currentSession();
    if (!s) return std::nullopt;
    return s->accessToken;
}

std::optional<Json> SupabaseBackendClient::currentUserRecord() const {
    auto s = currentSession();
    if (!s || !s->user.is_object()) return std::nullopt;
    return s->user;
}

std::optional<SessionUser> SupabaseBackendClient::currentUser() const {
    auto u = currentUserRecord();
    if (!u) return std::nullopt;
    SessionUser user;
    // An id or email that is missing or not a string leaves that field at its default rather than
    // failing the whole lookup.
    if (auto it = u->find("id"); it != u->end() && it->is_string()) user.id = it->get<std::string>();
    if (auto it = u->find("email"); it != u->end() && it->is_string()) user.email = it->get<std::string>();
    return user;
}

void SupabaseBackendClient::adopt(ClientSession session) {
    auto idOf = [](const Json& user) { return user.is_object() ? user.value("id", std::string()) : std::string(); };
    bool otherAccount;
    {
        std::lock_guard lock(mutex_);
        // Only a held session with a different user id counts as another account. The first
        // sign-in, with no session held, goes straight to Authenticated.
        otherAccount = session_ && idOf(session_->user) != idOf(session.user);
        session_ = session;
        // Lets a refresh that began with the earlier session see that its result is out of date,
        // and makes the worker work out its wait again.
        ++generation_;
    }
    // A store that cannot write keeps the session for this run only.
    try {
        store_->save(SESSION_KEY, session.toStored());
    } catch (...) {
    }
    // Another account's session replaced without a sign-out: the status
    // passes through loading, so whoever follows it sees the new account.
    if (otherAccount) status_.set(SessionStatus::Initializing);
    // Set after session_ is filled and mutex_ released, so code that reacts to Authenticated can
    // call currentSession and find the new session.
    status_.set(SessionStatus::Authenticated);
    wake_.notify_all();
}

// Memory is cleared first, then the store, then the status changes. A store that fails to remove
// the entry does not stop the local sign-out.
void SupabaseBackendClient::dropSession(bool removeStored) {
    {
        std::lock_guard lock(mutex_);
        session_.reset();
        ++generation_;
    }
    if (removeStored) {
        try {
            store_->remove(SESSION_KEY);
        } catch (...) {
        }
    }
    status_.set(SessionStatus::NotAuthenticated);
    wake_.notify_all();
}

void SupabaseBackendClient::clearLocalSession() { dropSession(true); }

// --- transport -------------------------------------------------------------

http::HttpResponse SupabaseBackendClient::send(const std::string& method, const std::string& pathAndQuery,
                                               const std::string& body, Auth auth,
                                               const std::optional<std::string>& bearer) {
    http::HttpRequest request;
    request.method = method;
    request.url = base_ + pathAndQuery;
    request.body = body;
    request.timeout = options_.requestTimeout;
    // An explicit bearer wins, then the session's access token if the caller asked for it, and
    // last the public key. A session call made while nobody is signed in therefore goes out with
    // the public key.
    std::string token = config_.anonKey;
    if (bearer) token = *bearer;
    else if (auth == Auth::Session) {
        if (auto t = currentAccessToken()) token = *t;
    }
    request.headers = {{"apikey", config_.anonKey}, {"Authorization", "Bearer " + token}};
    if (!body.empty()) request.headers.emplace_back("Content-Type", "application/json");
    try {
        return http_->send(request);
    } catch (const http::TransportError& e) {
        throw BackendTransportError(e.what());
    } catch (const BackendError&) {
        throw;
    } catch (const std::exception& e) {
        throw BackendTransportError(http::describeRequest(request) + ": " + e.what());
    }
}

// Takes the code from "error_code" and the text from the first string found under the three keys
// below, or else the raw body. Without a code, the text is dropped in favour of the status phrase.
void SupabaseBackendClient::raiseAuthError(const http::HttpResponse& r) {
    std::string code, description = r.body;
    if (auto j = parseOrNone(r.body); j && j->is_object()) {
        if (auto it = j->find("error_code"); it != j->end() && it->is_string()) code = it->get<std::string>();
        bool found = false;
        for (const char* key : {"error_description", "msg", "message"}) {
            auto it = j->find(key);
            if (it != j->end() && it->is_string()) {
                description = it->get<std::string>();
                found = true;
                break;
            }
        }
        (void)found;
    }
    // This bumps generation_, so when the failing call came from refreshSession, its generation
    // check no longer matches and the session is not dropped a second time.
    if (code == "session_not_found") dropSession(true);
    if (code.empty()) throw AuthApiError("", reasonPhrase(r.status), r.status);
    if (code == "weak_password") throw WeakPasswordError(code, description, r.status);
    throw AuthApiError(code, description, r.status);
}

Json SupabaseBackendClient::authCall(const std::string& method, const std::string& pathAndQuery,
                                     const std::optional<Json>& body, const std::optional<std::string>& bearer) {
    auto r = send(method, "/auth/v1" + pathAndQuery, body ? dumpJson(*body) : std::string(), Auth::Session, bearer);
    // Only a 2xx reply is an answer: a redirect (never followed) stored nothing.
    if (r.status < 200 || r.status >= 300) raiseAuthError(r);
    // An empty success body becomes an empty object, so callers can test for keys without a
    // special case.
    if (r.body.empty()) return Json::object();
    // The query is cut from the error text: "/token?grant_type=password" is reported as "/token".
    return parseReply(r.body, method + " /auth/v1" + pathAndQuery.substr(0, pathAndQuery.find('?')));
}

Json SupabaseBackendClient::restCall(const std::string& method, const std::string& pathAndQuery,
                                     const std::string& body) {
    auto r = send(method, "/rest/v1" + pathAndQuery, body, Auth::Session);
    std::string path = "/rest/v1" + pathAndQuery.substr(0, pathAndQuery.find('?'));
    if (r.status < 200 || r.status >= 300) {
        // The service's own message replaces the status phrase when there is one. Message "denied"
        // with details "row 7" on a POST to /rest/v1/rpc/x reads "denied (row 7) [POST
        // /rest/v1/rpc/x]".
        std::string message = reasonPhrase(r.status), details;
        if (auto j = parseOrNone(r.body); j && j->is_object()) {
            if (auto it = j->find("message"); it != j->end() && it->is_string()) message = it->get<std::string>();
            if (auto it = j->find("details"); it != j->end() && it->is_string()) details = it->get<std::string>();
        }
        std::string text = message;
        if (!details.empty()) text += " (" + details + ")";
        throw RestApiError(text + " [" + method + " " + path + "]", r.status);
    }
    // An empty success body gives a null Json here, unlike authCall, which gives an empty object.
    if (r.body.empty()) return Json();
    return parseReply(r.body, method + " " + path);
}

// The verifier stays on this side, in the store, and only the challenge derived from it goes into
// the request. A store that cannot write does not stop the request.
Json SupabaseBackendClient::pkceChallenge() {
    auto pair = makePkcePair();
    try {
        store_->save(PKCE_VERIFIER_KEY, pair.verifier);
    } catch (...) {
    }
    return Json{{"code_challenge", pair.challenge}, {"code_challenge_method", "s256"}};
}

// --- auth operations -------------------------------------------------------

std::optional<Json> SupabaseBackendClient::signUp(const std::string& email, const std::string& password,
                                                  const std::optional<Json>& data) {
    Json body = {{"email", email}, {"password", password}};
    if (data) body["data"] = *data;
    body.update(pkceChallenge());
    Json reply = authCall("POST", "/signup", body);
    // Two kinds of success: a reply with tokens signs the user in and returns none, while one with
    // only a user record is handed back and leaves the session as it was.
    if (reply.is_object() && reply.contains("access_token")) {
        adopt(ClientSession::fromTokenReply(reply, nowSeconds()));
        return std::nullopt;
    }
    if (!reply.is_object() || !reply.contains("id")) throw BadReplyError("POST /auth/v1/signup: reply holds no user");
    return reply;
}

void SupabaseBackendClient::signInWithPassword(const std::string& email, const std::string& password) {
    // The public key is passed as bearer so that the token of a session still held is not sent
    // along with the new credentials.
    Json reply = authCall("POST", "/token?grant_type=password", Json{{"email", email}, {"password", password}},
                          config_.anonKey);
    adopt(ClientSession::fromTokenReply(reply, nowSeconds()));
}

// Renews the held session. The generation is noted together with the session, and after the
// request it tells whether a sign-out or another sign-in happened meanwhile; if so, the outcome
// must not overwrite the newer state.
void SupabaseBackendClient::refreshSession() {
    std::lock_guard one(refreshMutex_);
    std::optional<ClientSession> held;
    std::uint64_t gen;
    {
        std::lock_guard lock(mutex_);
        held = session_;
        gen = generation_;
    }
    if (!held) throw AuthApiError("session_missing", "Auth session missing", 400);
    Json reply;
    try {
        reply = authCall("POST", "/token?grant_type=refresh_token", Json{{"refresh_token", held->refreshToken}},
                         config_.anonKey);
    } catch (const AuthApiError& e) {
        // These statuses mean the refresh token itself was refused, so trying again is pointless.
        // Others, such as 429 or 500, keep the session and set RefreshFailed, which makes the
        // worker retry after refreshRetryDelay.
        bool rejected = e.status() == 400 || e.status() == 401 || e.status() == 403 || e.status() == 404;
        if (!rejected) {
            status_.set(SessionStatus::RefreshFailed);
        } else {
            std::unique_lock lock(mutex_);
            bool same = generation_ == gen;
            // dropSession locks mutex_ itself, so holding it here would deadlock.
            lock.unlock();
            if (same) dropSession(true);  // the service rejected the refresh token
        }
        throw;
    } catch (const BackendError&) {
        bool same;
        {
            std::lock_guard lock(mutex_);
            same = generation_ == gen && session_.has_value();
        }
        // A failure of this kind says nothing about the token, so the session is kept for a retry.
        // The status is touched only if that same session is still held.
        if (same) status_.set(SessionStatus::RefreshFailed);
        throw;
    }
    auto fresh = ClientSession::fromTokenReply(reply, nowSeconds());
    // Without the held user, currentUser would come back empty, and adopt would compare an empty
    // id with the old one and announce a change of account.
    if (!fresh.user.is_object()) fresh.user = held->user;
    {
        std::lock_guard lock(mutex_);
        if (generation_ != gen) return;  // signed out or replaced meanwhile
    }
    adopt(std::move(fresh));
}

void SupabaseBackendClient::resetPasswordForEmail(const std::string& email) {
    Json body = {{"email", email}};
    body.update(pkceChallenge());
    authCall("POST", "/recover", body, config_.anonKey);
}

void SupabaseBackendClient::importTokens(const std::string& accessToken, const std::string& refreshToken) {
    // Fetching the user with the given token comes first: a token the service refuses throws here,
    // and the current session is not replaced.
    Json user = authCall("GET", "/user", std::nullopt, accessToken);
    if (!user.is_object() || !user.contains("id")) throw BadReplyError("GET /auth/v1/user: reply holds no user");
    ClientSession s;
    s.accessToken = accessToken;
    s.refreshToken = refreshToken;
    s.expiresIn = 3600;
    // The caller gives no expiry, so one hour is assumed. With the default margin of 30 seconds,
    // the worker renews after about 3570 seconds.
    s.expiresAt = nowSeconds() + 3600;
    s.user = user;
    adopt(std::move(s));
}

void SupabaseBackendClient::importSession(const ClientSession& session) { adopt(session); }

void SupabaseBackendClient::updateUser(const std::string& email, const std::string& password) {
    if (!currentSession()) throw AuthApiError("session_missing", "Auth session missing", 401);
    Json body = {{"email", email}, {"password", password}};
    body.update(pkceChallenge());
    Json user = authCall("PUT", "/user", body);
    std::lock_guard lock(mutex_);
    // The request ran without mutex_, so the session may have gone meanwhile and is checked again.
    // The tokens and expiry are unchanged, so generation_ stays as it is and the worker's wait
    // goes on.
    if (session_ && user.is_object() && user.contains("id")) session_->user = user;
    if (session_) store_->save(SESSION_KEY, session_->toStored());
}

void SupabaseBackendClient::linkIdentity(const std::string& provider) {
    if (!currentSession()) throw AuthApiError("session_missing", "Auth session missing", 401);
    // skip_http_redirect asks for the address in a JSON body; authCall would treat a redirect
    // status as an error.
    Json reply = authCall("GET", "/user/identities/authorize?provider=" + percentEncode(provider) +
                                     "&skip_http_redirect=true",
                          std::nullopt);
    std::string url;
    if (reply.is_object() && reply.contains("url") && reply["url"].is_string()) url = reply["url"].get<std::string>();
    if (url.empty()) throw BadReplyError("GET /auth/v1/user/identities/authorize: reply holds no url");
    // Without a browser the link cannot happen: say so rather than succeed.
    if (!options_.openLink) throw std::logic_error("No browser is set up to open the linking address");
    options_.openLink(url);
}

void SupabaseBackendClient::unlinkIdentity(const std::string& identityId) {
    if (!currentSession()) throw AuthApiError("session_missing", "Auth session missing", 401);
    authCall("DELETE", "/user/identities/" + percentEncode(identityId), std::nullopt);
    // The user is read again after the removal, so that the held and stored record reflect the
    // identities that remain.
    Json user = authCall("GET", "/user", std::nullopt);
    std::lock_guard lock(mutex_);
    if (session_ && user.is_object() && user.contains("id")) {
        session_->user = user;
        try {
            store_->save(SESSION_KEY, session_->toStored());
        } catch (...) {
        }
    }
}

void SupabaseBackendClient::signOut() {
    auto token = currentAccessToken();
    // No usable token, as after a failed refresh: there is nothing to send to the server, so only
    // the local copy is cleared.
    if (!token) {
        dropSession(true);
        return;
    }
    try {
        authCall("POST", "/logout?scope=local", std::nullopt, *token);
    } catch (const AuthApiError& e) {
        // The session is gone on the server already: clear here too.
        if (e.status() != 401 && e.status() != 403 && e.status() != 404) throw;
    }
    dropSession(true);
}

// --- REST ------------------------------------------------------------------

Json SupabaseBackendClient::rpcNow(const std::string& name, const Json& params) {
    return restCall("POST", "/rpc/" + percentEncode(name), dumpJson(params));
}

Json SupabaseBackendClient::selectNow(const std::string& table, const QueryParams& query) {
    std::string q;
    // The first pair starts with "?" and later ones with "&": a=1 and b="x y" give "?a=1&b=x%20y".
    for (const auto& [k, v] : query) q += (q.empty() ? "?" : "&") + percentEncode(k) + "=" + percentEncode(v);
    return restCall("GET", "/" + percentEncode(table) + q, "");
}

async::Future<Json> SupabaseBackendClient::rpc(std::string name, Json params) {
    return async::WorkerPool::shared().submit(
        [this, life = liveness_, name = std::move(name), params = std::move(params)] {
            std::shared_lock lock(life->mutex);
            if (!life->alive) throw BackendTransportError("POST /rest/v1/rpc/" + name + ": the client was closed");
            return rpcNow(name, params);
        });
}

async::Future<Json> SupabaseBackendClient::select(std::string table, QueryParams query) {
    return async::WorkerPool::shared().submit(
        [this, life = liveness_, table = std::move(table), query = std::move(query)] {
            // Same guard as in rpc: the lock is taken and the flag tested before selectNow uses
            // the client.
            std::shared_lock lock(life->mutex);
            if (!life->alive) throw BackendTransportError("GET /rest/v1/" + table + ": the client was closed");
            return selectNow(table, query);
        });
}

// --- loading and automatic refresh ------------------------------------------

void SupabaseBackendClient::run() {
    // Loading: read the stored session; refresh it when it expired.
    std::optional<ClientSession> stored;
    try {
        // A store that cannot be read, or text that fromStored rejects with a throw, counts as no
        // session, so the status still leaves Initializing.
        if (auto text = store_->load(SESSION_KEY)) stored = ClientSession::fromStored(*text);
    } catch (...) {
        stored.reset();
    }
    if (!stored) {
        status_.set(SessionStatus::NotAuthenticated);
    } else {
        {
            std::lock_guard lock(mutex_);
            session_ = stored;
            ++generation_;
        }
        // A token with five seconds or less left is refreshed first. With expiresAt 1000, a start
        // at 994 is Authenticated at once, while one at 995 refreshes and stays Initializing until
        // the outcome is known.
        if (stored->expiresAt > nowSeconds() + 5) {
            status_.set(SessionStatus::Authenticated);
        } else {
            try {
                refreshSession();
            } catch (...) {
                // refreshSession set RefreshFailed or NoSession.
            }
        }
    }

    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!session_) {
            // With no session there is nothing to renew, so this sleeps without a time limit until
            // adopt or the destructor wakes it.
            wake_.wait(lock, [&] { return stopping_ || session_.has_value(); });
            continue;
        }
        auto gen = generation_;
        // Half the lifetime caps the margin, so short tokens are not renewed at once: 3600 seconds
        // gives a margin of 30, while 40 seconds gives 20.
        std::chrono::seconds margin =
            std::min<std::chrono::seconds>(options_.refreshMargin, std::chrono::seconds(session_->expiresIn / 2));
        std::int64_t dueIn = session_->expiresAt - margin.count() - nowSeconds();
        bool failed = status_.value() == SessionStatus::RefreshFailed;
        // After a failure the token may already be past due, which would make the wait 0; the
        // fixed delay keeps retries apart.
        auto wait = failed ? std::chrono::duration_cast<std::chrono::milliseconds>(options_.refreshRetryDelay)
                           : std::chrono::milliseconds(std::max<std::int64_t>(dueIn, 0) * 1000);
        if (wait.count() > 0) {
            // True means the client is stopping or the session changed, so the wait is worked out
            // afresh. False means the time ran out and renewal is due.
            if (wake_.wait_for(lock, wait, [&] { return stopping_ || generation_ != gen; })) continue;
        }
        if (stopping_) break;
        // refreshSession locks mutex_ itself, and the request must not block others who read the
        // session.
        lock.unlock();
        try {
            refreshSession();
        } catch (...) {
            // Retried after the delay, or the session was dropped.
        }
        lock.lock();
        // A refresh that changed nothing (e.g. a clock far off) must not spin.
        if (generation_ == gen && status_.value() != SessionStatus::RefreshFailed && session_)
            wake_.wait_for(lock, options_.refreshRetryDelay, [&] { return stopping_ || generation_ != gen; });
    }
}

}  // namespace palomir::trainer::data::auth
