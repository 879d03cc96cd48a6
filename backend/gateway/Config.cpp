/*
 * Loads the gateway's settings from JSON and builds such JSON for a new installation. load()
 * refuses a file open to others, copies the keys it finds over the defaults in Config, then checks
 * the values, last of all because some checks span two fields. A failed check throws, so a caller
 * gets either a complete Config or none. generate() makes a secret and a key that pass these
 * checks and leaves writing the file to its caller.
 */
#include "backend/gateway/Config.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brevanto::backend {
namespace {

using nlohmann::json;

// The type of the field picks the JSON conversion. An absent key leaves out untouched, which is
// how defaults survive; a present key that cannot be converted, null included, is an error. The
// message names the key and not its value, which may be a secret.
template <typename T>
void read(const json& j, const char* key, T& out) {
  if (!j.contains(key)) return;
  try {
    out = j.at(key).get<T>();
  } catch (const json::exception&) {
    throw std::runtime_error(std::string("config: \"") + key + "\" has the wrong type");
  }
}

}  // namespace

Config Config::load(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw std::runtime_error("config: cannot read " + path);
  // It holds the signing secret.
  if ((st.st_mode & 077) != 0) {
    // The mask keeps the group and other bits: mode 0640 leaves 040 and is refused, 0600 leaves 0
    // and passes.
    throw std::runtime_error("config: " + path + " must not be readable by group or others (chmod 600)");
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, malformed text yields a discarded value, so the object check below covers
  // bad syntax, an empty file and a top-level array alike.
  json j = json::parse(text.str(), nullptr, false);
  if (!j.is_object()) throw std::runtime_error("config: " + path + " is not a JSON object");

  Config c;
  read(j, "listen_host", c.listenHost);
  read(j, "listen_port", c.listenPort);
  read(j, "threads", c.threads);
  read(j, "max_body_bytes", c.maxBodyBytes);
  read(j, "max_connections_per_peer", c.maxConnectionsPerPeer);
  read(j, "request_timeout_s", c.requestTimeoutSeconds);
  if (j.contains("db")) {
    const json& db = j["db"];
    if (!db.is_object()) throw std::runtime_error("config: \"db\" must be an object");
    read(db, "host", c.dbHost);
    read(db, "port", c.dbPort);
    read(db, "name", c.dbName);
    read(db, "user", c.dbUser);
    read(db, "password_file", c.dbPasswordFile);
  }
  read(j, "jwt_secret", c.jwtSecret);
  read(j, "anon_key", c.anonKey);
  read(j, "anon_email_domain", c.anonEmailDomain);
  read(j, "auto_confirm", c.autoConfirm);
  read(j, "access_token_lifetime_s", c.accessTokenLifetime);
  if (j.contains("password_hash")) {
    read(j["password_hash"], "opslimit", c.passwordCost.opsLimit);
    read(j["password_hash"], "memlimit_kib", c.passwordCost.memLimitKiB);
  }
  read(j, "anon_signup_disabled", c.anonSignupDisabled);
  read(j, "anon_signup_busy", c.anonSignupBusy);
  read(j, "secure_confirmation_required", c.secureConfirmationRequired);
  read(j, "fault_drop_reply_after_commit", c.dropReplyAfterCommit);
  if (j.contains("rate_limits")) {
    if (!j["rate_limits"].is_object()) throw std::runtime_error("config: \"rate_limits\" must be an object");
    for (auto& [name, v] : j["rate_limits"].items()) {
      // Starting from a fresh RateLimit, an entry that gives only a count of 30 gets the default
      // window of 60 seconds.
      RateLimit r;
      read(v, "count", r.count);
      read(v, "window_s", r.windowSeconds);
      if (r.windowSeconds <= 0) throw std::runtime_error("config: rate limit window must be positive");
      c.rateLimits[name] = r;
    }
  }
  read(j, "oauth_test_provider", c.oauthTestProvider);
  read(j, "oauth_test_email", c.oauthTestEmail);
  read(j, "oauth_redirect_urls", c.oauthRedirectUrls);
  read(j, "tls_cert_file", c.tlsCertFile);
  read(j, "tls_key_file", c.tlsKeyFile);
  read(j, "storage_dir", c.storageDir);
  read(j, "public_buckets", c.publicBuckets);

  if (c.jwtSecret.size() < 32) throw std::runtime_error("config: \"jwt_secret\" must be at least 32 characters");
  if (c.anonKey.empty()) throw std::runtime_error("config: \"anon_key\" is missing");
  // The public key is itself a token, so it must verify under the current secret. Replacing
  // jwt_secret alone stops the load until anon_key is signed anew.
  auto anon = verifyJwt(c.anonKey, c.jwtSecret);
  if (!anon || anon->value("role", "") != "anon") {
    throw std::runtime_error("config: \"anon_key\" is not a public key signed with \"jwt_secret\"");
  }
  if (c.anonEmailDomain.empty() || c.anonEmailDomain.find('@') != std::string::npos) {
    throw std::runtime_error("config: \"anon_email_domain\" must be a bare domain");
  }
  if (c.accessTokenLifetime < 1) throw std::runtime_error("config: \"access_token_lifetime_s\" must be positive");
  if (c.listenPort < 0 || c.listenPort > 65535) throw std::runtime_error("config: bad \"listen_port\"");
  if (c.tlsCertFile.empty() != c.tlsKeyFile.empty()) {
    throw std::runtime_error("config: \"tls_cert_file\" and \"tls_key_file\" go together");
  }
  // A thread count of 0 or -3 is raised to 1 and still loads, while the two limits below are
  // refused when under 1.
  if (c.threads < 1) c.threads = 1;
  if (c.maxConnectionsPerPeer < 1) throw std::runtime_error("config: bad \"max_connections_per_peer\"");
  if (c.requestTimeoutSeconds < 1) throw std::runtime_error("config: bad \"request_timeout_s\"");
  return c;
}

// The 48 random bytes become 64 base64url characters, above the 32 that load() asks for. Keys left
// out here, such as the TLS files, take their defaults on loading.
json Config::generate(const std::string& dataDir, int port) {
  std::string secret = randomToken(48);
  auto iat = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch()).count();
  std::string anonKey = signJwt({{"iss", "brevanto-backend"}, {"role", "anon"}, {"iat", iat}}, secret);
  // nlohmann reads braces full of string-first pairs as an object and other lists as an array.
  // json::array() is spelled out because empty braces would not give an array, and load() could
  // not read them into a set.
  return json{
      {"listen_host", "127.0.0.1"},
      {"listen_port", port},
      {"threads", 64},
      {"db", {{"host", dataDir + "/sock"}, {"port", 5432}, {"name", "brevanto"},
              {"user", "brevanto_gateway"}, {"password_file", dataDir + "/db.pass"}}},
      {"jwt_secret", secret},
      {"anon_key", anonKey},
      {"anon_email_domain", BREVANTO_ANON_EMAIL_DOMAIN_DEFAULT},
      {"auto_confirm", true},
      {"access_token_lifetime_s", 3600},
      {"password_hash", {{"opslimit", 2}, {"memlimit_kib", 65536}}},
      {"anon_signup_disabled", false},
      {"anon_signup_busy", false},
      {"secure_confirmation_required", false},
      {"fault_drop_reply_after_commit", json::array()},
      {"rate_limits",
       {{"signup", {{"count", 30}, {"window_s", 3600}}},
        {"token", {{"count", 120}, {"window_s", 300}}},
        {"refresh", {{"count", 600}, {"window_s", 300}}},
        {"recover", {{"count", 10}, {"window_s", 3600}}},
        {"create_anon_account", {{"count", 30}, {"window_s", 3600}}},
        {"secure_guest_account", {{"count", 20}, {"window_s", 3600}}}}},
      {"oauth_test_provider", ""},
      {"oauth_test_email", "oauth-pilot@example.test"},
      {"oauth_redirect_urls", {"zentavo://auth-callback"}},
      {"storage_dir", dataDir + "/storage"},
      {"public_buckets", {"avatars", "question-images"}},
  };
}

}  // namespace brevanto::backend
