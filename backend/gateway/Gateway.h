#pragma once
// The HTTP front of the stand-in: auth, REST, edge functions and public
// storage on one cpp-httplib server.
#include "backend/gateway/BoundedServer.h"
#include "backend/gateway/Config.h"
#include "backend/gateway/Db.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace brevanto::backend {

using nlohmann::json;

// Sliding-window counter per key.
class RateLimiter {
 public:
  bool allow(const std::string& key, const RateLimit& limit);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<std::chrono::steady_clock::time_point>> hits_;
};

// The verified caller of a request.
struct Caller {
  bool user = false;  // false: the public key
  std::string userId;
  std::string sessionId;
  std::string email;
  std::string claims;  // the verified token's payload, JSON text

  DbRole dbRole() const;
};

enum class TokenCheck { Ok, MissingApiKey, BadApiKey, BadToken, Expired };

class Gateway {
 public:
  // Throws std::runtime_error when the TLS files cannot be used.
  explicit Gateway(Config config);

  // Binds and serves until stop(); calls `ready(port)` once listening.
  bool run(const std::function<void(int)>& ready);
  void stop() { server_.stop(); }

  const Config& config() const { return config_; }
  bool tls() const { return server_.tls(); }

 private:
  void routeAuth();
  void routeRest();

  // Routes whose handlers see the body in req.body only after the key,
  // the size and the JSON nesting were checked.
  using Handler = httplib::Server::Handler;
  void post(const std::string& pattern, Handler handler) { server_.Post(pattern, withBody(std::move(handler))); }
  void put(const std::string& pattern, Handler handler) { server_.Put(pattern, withBody(std::move(handler))); }
  void patch(const std::string& pattern, Handler handler) { server_.Patch(pattern, withBody(std::move(handler))); }
  void del(const std::string& pattern, Handler handler) { server_.Delete(pattern, withBody(std::move(handler))); }
  httplib::Server::HandlerWithContentReader withBody(Handler handler);
  // The largest body the route at `path` takes: what the app sends there,
  // and never more than max_body_bytes.
  std::size_t bodyCap(const std::string& path) const;
  static constexpr std::size_t kTrimAfterBytes = 64u << 10;
  void routeFunctions();
  void routeStorage();

  TokenCheck checkCaller(const httplib::Request& req, Caller& out, bool requireApiKey = true) const;
  bool limited(const std::string& bucket, const httplib::Request& req);

  // Auth helpers.
  json userObject(Connection& c, const std::string& userId);
  json newSession(Connection& c, const std::string& userId, const std::string& sessionId = {});
  std::string accessToken(const std::string& userId, const std::string& email, const std::string& sessionId,
                          long long& expiresAt) const;
  bool isGuestAddress(const std::string& email) const;
  std::string linkStateKey() const;

  Config config_;
  Database db_;
  RateLimiter limiter_;
  BoundedServer server_;
  std::string baseUrl_;  // how clients reach this gateway, set once listening
  socket_t listenSocket_ = INVALID_SOCKET;
  std::string dummyHash_;
};

// Reply helpers shared by the route files.
void replyJson(httplib::Response& res, int status, const json& body);
void replyRaw(httplib::Response& res, int status, const std::string& jsonText);
json authError(int status, const std::string& code, const std::string& msg);
json restError(const std::string& code, const std::string& message, const std::optional<std::string>& details = {},
               const std::optional<std::string>& hint = {});
std::optional<json> parseBody(const httplib::Request& req);
std::string bearerToken(const httplib::Request& req);
long long nowSeconds();
std::string lowerTrim(const std::string& s);
// For log lines: the path percent-encoded, outside text with control
// characters escaped, so no request can write a line of its own.
std::string logPath(const httplib::Request& req);
std::string logText(const std::string& s);
// Arrays and objects nested deeper than this are refused before parsing:
// the JSON library walks them recursively.
constexpr int kMaxJsonDepth = 64;
bool nestsDeeper(const std::string& text, int limit);
// An e-mail address as it is stored and compared, on every path: NFC,
// trimmed, lower-cased. Empty when it holds a control, format (bidi,
// zero-width), inner white-space or full-width character, or is not UTF-8.
std::string normalEmail(const std::string& raw);
bool plausibleEmail(const std::string& email);

}  // namespace brevanto::backend
