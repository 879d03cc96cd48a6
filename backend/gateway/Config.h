#pragma once
// The gateway's settings, read from a JSON file that only its owner may read.
#include "backend/gateway/Crypto.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace brevanto::backend {

struct RateLimit {
  int count = 0;          // requests allowed per window; 0 = unlimited
  int windowSeconds = 60;
};

struct Config {
  std::string listenHost = "127.0.0.1";
  int listenPort = 54321;
  int threads = 64;
  std::size_t maxBodyBytes = 32u << 20;
  // Connections one client address may hold at once.
  int maxConnectionsPerPeer = 256;
  // From its first byte, a request's head and body must be in within this.
  int requestTimeoutSeconds = 20;

  std::string dbHost;  // socket folder or host name
  int dbPort = 5432;
  std::string dbName = "brevanto";
  std::string dbUser = "brevanto_gateway";
  std::string dbPasswordFile;

  std::string jwtSecret;
  std::string anonKey;
  std::string anonEmailDomain = BREVANTO_ANON_EMAIL_DOMAIN_DEFAULT;
  bool autoConfirm = true;
  int accessTokenLifetime = 3600;
  PasswordHashCost passwordCost;

  bool anonSignupDisabled = false;
  bool anonSignupBusy = false;
  bool secureConfirmationRequired = false;
  // Edge functions whose reply is dropped after their transaction committed.
  std::set<std::string> dropReplyAfterCommit;

  // Keys: signup, token, refresh, recover, create_anon_account, secure_guest_account.
  std::map<std::string, RateLimit> rateLimits;

  // Browser sign-in for tests: a provider name that signs in (or creates)
  // the account of oauthTestEmail at once and redirects back; empty = off.
  std::string oauthTestProvider;
  std::string oauthTestEmail = "oauth-pilot@example.test";
  // The only addresses /auth/v1/authorize redirects to.
  std::vector<std::string> oauthRedirectUrls = {"zentavo://auth-callback"};

  // PEM server certificate chain and key: the gateway speaks TLS only; empty = plain HTTP.
  std::string tlsCertFile;
  std::string tlsKeyFile;

  std::string storageDir;
  std::vector<std::string> publicBuckets = {"avatars", "question-images"};

  // Reads and checks the file; throws std::runtime_error with a clear text.
  static Config load(const std::string& path);
  // A new config as JSON with a fresh signing secret and public key.
  static nlohmann::json generate(const std::string& dataDir, int port);
};

}  // namespace brevanto::backend
