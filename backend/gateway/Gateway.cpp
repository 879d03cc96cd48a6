#include "backend/gateway/Gateway.h"

#include "backend/gateway/Crypto.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>
#include <regex>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

namespace brevanto::backend {

bool RateLimiter::allow(const std::string& key, const RateLimit& limit) {
  if (limit.count <= 0) return true;
  auto now = std::chrono::steady_clock::now();
  auto window = std::chrono::seconds(limit.windowSeconds);
  std::lock_guard lock(mutex_);
  auto& q = hits_[key];
  while (!q.empty() && now - q.front() >= window) q.pop_front();
  if (static_cast<int>(q.size()) >= limit.count) return false;
  q.push_back(now);
  return true;
}

DbRole Caller::dbRole() const {
  if (!user) return DbRole{"anon", R"({"role":"anon"})", {}, {}};
  return DbRole{"authenticated", claims, userId, sessionId};
}

void replyJson(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // Messages can quote request text that is not valid UTF-8.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void replyRaw(httplib::Response& res, int status, const std::string& jsonText) {
  res.status = status;
  res.set_content(jsonText, "application/json");
}

json authError(int status, const std::string& code, const std::string& msg) {
  return json{{"code", status}, {"error_code", code}, {"msg", msg}};
}

json restError(const std::string& code, const std::string& message, const std::optional<std::string>& details,
               const std::optional<std::string>& hint) {
  return json{{"code", code},
              {"message", message},
              {"details", details ? json(*details) : json(nullptr)},
              {"hint", hint ? json(*hint) : json(nullptr)}};
}

std::optional<json> parseBody(const httplib::Request& req) {
  json j = json::parse(req.body, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::string bearerToken(const httplib::Request& req) {
  std::string h = req.get_header_value("Authorization");
  if (h.size() > 7 && (h.compare(0, 7, "Bearer ") == 0 || h.compare(0, 7, "bearer ") == 0)) return h.substr(7);
  return {};
}

long long nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string lowerTrim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  std::string out = s.substr(b, e - b + 1);
  for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

std::string normalEmail(const std::string& raw) {
  UErrorCode status = U_ZERO_ERROR;
  // Invalid UTF-8 would come back as U+FFFD, never as the address sent.
  int32_t units = 0;
  u_strFromUTF8(nullptr, 0, &units, raw.data(), static_cast<int32_t>(raw.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
  status = U_ZERO_ERROR;
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(raw);
  int32_t begin = 0, end = text.length();
  while (begin < end && u_isUWhiteSpace(text.char32At(begin))) begin = text.moveIndex32(begin, 1);
  while (end > begin && u_isUWhiteSpace(text.char32At(text.moveIndex32(end, -1)))) end = text.moveIndex32(end, -1);
  text = icu::UnicodeString(text, begin, end - begin);
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    UChar32 ch = text.char32At(i);
    int8_t type = u_charType(ch);
    // Controls, and the invisible ones (bidi marks and overrides, zero-width
    // spaces and joiners, which are format characters), white space inside,
    // and full-width forms: each makes an address that looks like another.
    if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_UNASSIGNED || type == U_PRIVATE_USE_CHAR ||
        type == U_SURROGATE || u_isUWhiteSpace(ch) || (ch >= 0xFF00 && ch <= 0xFFEF))
      return {};
  }
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString folded = nfc->normalize(text, status);
  folded.toLower(icu::Locale::getRoot());
  folded = nfc->normalize(folded, status);
  if (U_FAILURE(status)) return {};
  std::string out;
  folded.toUTF8String(out);
  return out;
}

bool plausibleEmail(const std::string& email) {
  static const std::regex re(R"(^[^@\s"<>(),;:\\\[\]\x00-\x1f\x7f]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+$)");
  return email.size() <= 254 && std::regex_match(email, re);
}

std::string logPath(const httplib::Request& req) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : req.path) {
    if (std::isalnum(ch) || (ch != 0 && std::strchr("-._~/!$&'()*+,;=:@", ch))) {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

std::string logText(const std::string& s) {
  std::string out;
  for (unsigned char ch : s) {
    if (ch < 0x20 || ch == 0x7f) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", ch);
      out += b;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

bool nestsDeeper(const std::string& text, int limit) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char ch : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (ch == '\\') escaped = true;
      else if (ch == '"') inString = false;
      continue;
    }
    if (ch == '"') inString = true;
    else if (ch == '[' || ch == '{') {
      if (++depth > limit) return true;
    } else if (ch == ']' || ch == '}') {
      --depth;
    }
  }
  return false;
}

namespace {

// A refused body, in the error form of the path's service.
void replyBodyError(const httplib::Request& req, httplib::Response& res, int status, const std::string& code,
                    const std::string& message) {
  if (req.path.rfind("/auth/", 0) == 0) {
    replyJson(res, status, authError(status, code, message));
  } else if (req.path.rfind("/functions/", 0) == 0) {
    replyJson(res, status, json{{"error", code}, {"message", message}});
  } else {
    replyJson(res, status, restError(status == 413 ? "PGRST413" : "PGRST102", message));
  }
}

// Ends the connection once this reply is out: what is left of a refused
// body must not be read as the next request.
void closeAfterReply(const httplib::Request& req, httplib::Response&) {
  // The server owns a mutable request; the header makes the reply say so.
  auto& headers = const_cast<httplib::Request&>(req).headers;
  headers.erase("Connection");
  headers.emplace("Connection", "close");
  BoundedServer::closeAfterReply();
}

}  // namespace

httplib::Server::HandlerWithContentReader Gateway::withBody(Handler handler) {
  return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                              const httplib::ContentReader& reader) {
    auto& body = const_cast<httplib::Request&>(req).body;
    body.clear();
    // A caller without the key gets its 401 from the handler, unread.
    if (!req.has_header("apikey") || !constantTimeEquals(req.get_header_value("apikey"), config_.anonKey)) {
      handler(req, res);
      return closeAfterReply(req, res);
    }
    auto tooLarge = [&] {
      replyBodyError(req, res, 413, "request_too_large", "request body too large");
      closeAfterReply(req, res);
    };
    const std::size_t cap = bodyCap(req.path);
    std::size_t declared = 0;
    if (req.has_header("Content-Length")) {
      std::string v = req.get_header_value("Content-Length");
      char* end = nullptr;
      unsigned long long n = std::strtoull(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || n > cap) return tooLarge();
      declared = static_cast<std::size_t>(n);
    }
    // Chunked bodies carry no length: counted as they arrive.
    std::string in;
    in.reserve(declared);
    bool over = false;
    bool ok = reader([&](const char* data, size_t length) {
      if (length > cap - in.size()) {
        over = true;
        return false;
      }
      in.append(data, length);
      return true;
    });
    if (over) return tooLarge();
    if (!ok) {
      replyBodyError(req, res, 400, "bad_request", "request body could not be read");
      return closeAfterReply(req, res);
    }
    if (nestsDeeper(in, kMaxJsonDepth)) {
      return replyBodyError(req, res, 400, "bad_json",
                            "JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    body = std::move(in);
    handler(req, res);
    if (body.size() > kTrimAfterBytes) {
      // The parsed tree is gone; give its pages back rather than keep them
      // in this thread's heap for good.
      std::string().swap(body);
      ::malloc_trim(0);
    }
  };
}

std::size_t Gateway::bodyCap(const std::string& path) const {
  // What the app sends: answers go up in batches of 20 (a few hundred
  // after a long time offline); every other body is a row or a few fields.
  std::size_t cap = path == "/rest/v1/rpc/batch_record_answers" ? 256u << 10 : 1u << 20;
  return std::min(cap, config_.maxBodyBytes);
}

Gateway::Gateway(Config config) : config_(std::move(config)), db_(config_) {
  // A real hash to compare against when the address is unknown, so a miss
  // takes as long as a wrong password.
  dummyHash_ = hashPassword(randomToken(16), config_.passwordCost);
  if (!config_.tlsCertFile.empty()) server_.useTls(config_.tlsCertFile, config_.tlsKeyFile);

  // The library's own threads only hand each new connection to the lobby;
  // the workers serve requests whose heads are in.
  server_.new_task_queue = [] { return new httplib::ThreadPool(2); };
  server_.setWorkers(static_cast<size_t>(config_.threads));
  server_.maxConnectionsPerPeer = static_cast<size_t>(config_.maxConnectionsPerPeer);
  server_.requestTimeoutMs = config_.requestTimeoutSeconds * 1000;
  server_.set_payload_max_length(config_.maxBodyBytes);
  server_.set_keep_alive_max_count(1000);
  // Headers and body go out in separate writes; without this Nagle adds ~40 ms.
  server_.set_tcp_nodelay(true);
  server_.set_socket_options([this](socket_t sock) {
    httplib::default_socket_options(sock);
    listenSocket_ = sock;
  });
  server_.set_read_timeout(30, 0);
  server_.set_write_timeout(30, 0);

  // Method, path without query, status, time: never headers or bodies.
  server_.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    BoundedServer::sendReply();
    // One write a line, whole, without the stdio lock all workers share.
    std::string line = logText(req.method) + ' ' + logPath(req) + ' ' + std::to_string(res.status) + '\n';
    (void)!::write(STDOUT_FILENO, line.data(), line.size());
  });
  server_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "unknown";
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "[Gateway] request failed: %s\n", logText(what).c_str());
    replyJson(res, 500, json{{"code", 500}, {"message", "internal error"}, {"msg", "internal error"}});
  });
  server_.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    // A refused request may have left its body unread.
    closeAfterReply(req, res);
    if (!res.body.empty()) return;
    if (res.status == 404) {
      replyJson(res, 404, json{{"code", 404}, {"message", "not found"}, {"msg", "not found"}});
    } else if (res.status == 413) {
      replyJson(res, 413, json{{"code", 413}, {"message", "request body too large"}, {"msg", "request body too large"}});
    } else {
      replyJson(res, res.status, json{{"code", res.status}, {"message", "request failed"}});
    }
  });

  // The library tries the routes in turn, a regular expression each: the
  // REST tables, asked most often, come first (no other route's paths
  // begin with theirs).
  routeRest();
  server_.Get("/health", [](const httplib::Request&, httplib::Response& res) {
    replyJson(res, 200, json{{"status", "ok"}});
  });
  routeAuth();
  routeFunctions();
  routeStorage();
}

bool Gateway::run(const std::function<void(int)>& ready) {
  int port = config_.listenPort;
  if (port == 0) {
    port = server_.bind_to_any_port(config_.listenHost);
    if (port < 0) return false;
  } else if (!server_.bind_to_port(config_.listenHost, port)) {
    return false;
  }
  // The library listens with a backlog of 5: a burst of new clients would
  // overflow it and see their first request reset. Listening again on the
  // bound socket only widens the queue.
  if (listenSocket_ != INVALID_SOCKET) ::listen(listenSocket_, SOMAXCONN);
  baseUrl_ = std::string(tls() ? "https://" : "http://") + config_.listenHost + ":" + std::to_string(port);
  ready(port);
  return server_.listen_after_bind();
}

namespace {

// The claims a user token is checked by, read from its payload as it is
// parsed, without building a tree of it. Of a key given twice the last
// counts; a value of another kind reads as missing.
struct TokenClaims final : json::json_sax_t {
  enum Field { Role, Aud, Sub, Session, Email, Exp, None };
  std::string text[Exp];  // empty: missing or not a string
  std::optional<double> exp;
  bool object = false;  // the payload is an object

  bool null() override { return other(); }
  bool boolean(bool) override { return other(); }
  bool number_integer(number_integer_t v) override { return number(static_cast<double>(v)); }
  bool number_unsigned(number_unsigned_t v) override { return number(static_cast<double>(v)); }
  bool number_float(number_float_t v, const string_t&) override { return number(v); }
  bool string(string_t& v) override {
    if (depth_ == 1 && field_ < Exp) text[field_] = std::move(v);
    else other();
    return true;
  }
  bool binary(binary_t&) override { return other(); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) object = true;
    other();
    ++depth_;
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ != 1) return true;
    static constexpr const char* names[] = {"role", "aud", "sub", "session_id", "email", "exp"};
    field_ = None;
    for (int i = 0; i < None; ++i)
      if (k == names[i]) field_ = static_cast<Field>(i);
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    other();
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool number(double v) {
    if (depth_ == 1 && field_ == Exp) exp = v;
    else other();
    return true;
  }
  // A value that is neither a string nor, for "exp", a number.
  bool other() {
    if (depth_ == 1 && field_ < Exp) text[field_].clear();
    else if (depth_ == 1 && field_ == Exp) exp.reset();
    return true;
  }
  int depth_ = 0;
  Field field_ = None;
};

// The payload in the form this gateway signs it, told to `sax`: one flat
// object without white space, keys and strings printable ASCII without
// escapes, numbers whole. False at anything else, which the JSON parser
// then reads instead.
bool plainClaims(std::string_view t, json::json_sax_t& sax) {
  std::size_t i = 0;
  auto text = [&](std::string& out) {
    if (i >= t.size() || t[i] != '"') return false;
    const std::size_t begin = ++i;
    for (; i < t.size() && t[i] != '"'; ++i) {
      const auto c = static_cast<unsigned char>(t[i]);
      if (c == '\\' || c < 0x20 || c >= 0x7f) return false;
    }
    if (i >= t.size()) return false;
    out.assign(t.data() + begin, i - begin);
    ++i;
    return true;
  };
  if (t.size() < 2 || t[0] != '{' || t[1] == '}') return false;
  ++i;
  sax.start_object(std::size_t(-1));
  std::string k, v;
  for (;;) {
    if (!text(k) || i >= t.size() || t[i] != ':') return false;
    ++i;
    sax.key(k);
    if (i < t.size() && t[i] == '"') {
      if (!text(v)) return false;
      sax.string(v);
    } else {
      const bool negative = i < t.size() && t[i] == '-';
      if (negative) ++i;
      const std::size_t digits = i;
      long long n = 0;
      for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) n = n * 10 + (t[i] - '0');
      const std::size_t count = i - digits;
      if (count == 0 || count > 18 || (count > 1 && t[digits] == '0')) return false;
      sax.number_integer(negative ? -n : n);
    }
    if (i >= t.size()) return false;
    if (t[i] == '}') break;
    if (t[i++] != ',') return false;
  }
  sax.end_object();
  return i + 1 == t.size();
}

}  // namespace

TokenCheck Gateway::checkCaller(const httplib::Request& req, Caller& out, bool requireApiKey) const {
  if (requireApiKey) {
    if (!req.has_header("apikey")) return TokenCheck::MissingApiKey;
    if (!constantTimeEquals(req.get_header_value("apikey"), config_.anonKey)) return TokenCheck::BadApiKey;
  }
  std::string token = bearerToken(req);
  if (token.empty() || constantTimeEquals(token, config_.anonKey)) {
    out = Caller{};
    return TokenCheck::Ok;
  }
  auto payload = verifiedJwtPayload(token, config_.jwtSecret);
  if (!payload) return TokenCheck::BadToken;
  TokenClaims claims;
  if (!plainClaims(*payload, claims)) {
    claims = TokenClaims{};
    if (!json::sax_parse(*payload, &claims) || !claims.object) return TokenCheck::BadToken;
  }
  static const std::string authenticated = "authenticated";
  if (claims.text[TokenClaims::Role] != authenticated || claims.text[TokenClaims::Aud] != authenticated ||
      !isUuid(claims.text[TokenClaims::Sub]) || !isUuid(claims.text[TokenClaims::Session])) {
    return TokenCheck::BadToken;
  }
  if (!claims.exp) return TokenCheck::BadToken;
  if (*claims.exp <= static_cast<double>(nowSeconds())) return TokenCheck::Expired;
  out.user = true;
  out.userId = std::move(claims.text[TokenClaims::Sub]);
  out.sessionId = std::move(claims.text[TokenClaims::Session]);
  out.email = std::move(claims.text[TokenClaims::Email]);
  // The payload as signed is what the database reads the claims from: this
  // gateway wrote it, so it is the claims' own JSON text.
  out.claims = std::move(*payload);
  return TokenCheck::Ok;
}

bool Gateway::limited(const std::string& bucket, const httplib::Request& req) {
  auto it = config_.rateLimits.find(bucket);
  if (it == config_.rateLimits.end()) return false;
  return !limiter_.allow(bucket + "|" + req.remote_addr, it->second);
}

bool Gateway::isGuestAddress(const std::string& email) const {
  std::string e = normalEmail(email);
  std::string suffix = "@" + lowerTrim(config_.anonEmailDomain);
  return e.size() > suffix.size() && e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace brevanto::backend
