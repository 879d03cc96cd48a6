#pragma once
// Token signing, hashing and random values for the gateway.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace brevanto::backend {

std::string randomBytes(std::size_t n);
std::string base64UrlEncode(std::string_view data);
std::optional<std::string> base64UrlDecode(std::string_view text);
std::string sha256Hex(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);
bool constantTimeEquals(std::string_view a, std::string_view b);

// A random token of `bytes` bytes as base64url text.
std::string randomToken(std::size_t bytes);
// A random version-4 UUID, lower case.
std::string randomUuid();
bool isUuid(std::string_view text);

// HS256 JSON Web Tokens.
std::string signJwt(const nlohmann::json& payload, std::string_view secret);
// The payload when the signature is valid, the header names HS256 and it
// is a JSON object; expiry is checked by the caller.
std::optional<nlohmann::json> verifyJwt(std::string_view token, std::string_view secret);
// The payload's text as signed, when the signature is valid and the header
// names HS256; whether it is JSON is the caller's to check.
std::optional<std::string> verifiedJwtPayload(std::string_view token, std::string_view secret);

// argon2id password hashes (libsodium's string form).
struct PasswordHashCost {
  unsigned long long opsLimit = 2;
  std::size_t memLimitKiB = 65536;
};
std::string hashPassword(std::string_view password, const PasswordHashCost& cost);
bool verifyPassword(std::string_view password, const std::string& hash);

}  // namespace brevanto::backend
