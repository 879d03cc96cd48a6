/*
 * Supplies the gateway's random values, base64url text, digests, signed tokens and password hashes
 * on top of OpenSSL and libsodium. Tokens build on the lower layers: signJwt() encodes head and
 * payload and signs that text with hmacSha256(), and verifiedJwtPayload() checks the signature
 * before it decodes the rest. Bad token text gives nullopt, while a failing crypto library call in
 * signing or hashing throws. HMAC state is kept per thread and needs no lock; password work shares
 * one process-wide semaphore.
 */
#include "backend/gateway/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sodium.h>

#include <array>
#include <semaphore>
#include <stdexcept>

namespace brevanto::backend {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// argon2id is memory-hard: a few at a time keeps a burst of sign-ins from
// exhausting memory.
std::counting_semaphore<4> hashSlots(4);

// Gives the slot back on every way out of the scope, so a hashPassword() that throws does not use
// up one of the four for good.
struct SlotGuard {
  SlotGuard() { hashSlots.acquire(); }
  ~SlotGuard() { hashSlots.release(); }
};

}  // namespace

std::string randomBytes(std::size_t n) {
  std::string out(n, '\0');
  if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) {
    throw std::runtime_error("random source failed");
  }
  return out;
}

std::string base64UrlEncode(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(data[k]); };
  // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
  for (; i + 2 < data.size(); i += 3) {
    unsigned v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // A remainder is encoded without padding: one left byte takes two characters and two take three.
  // The single byte "M" (77) gives 77 >> 2 = 19, "T", then its low two bits shifted up to 16, "Q".
  if (i + 1 == data.size()) {
    unsigned v = byte(i) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
  } else if (i + 2 == data.size()) {
    unsigned v = (byte(i) << 16) | (byte(i + 1) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
  // Reverse table built at compile time; -1 marks bytes outside the alphabet, which includes the
  // padding sign "=".
  static constexpr auto values = [] {
    std::array<signed char, 256> v{};
    v.fill(-1);
    for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return v;
  }();
  // One leftover character carries only 6 bits, less than a byte, so no encoder yields such a
  // length.
  if (text.size() % 4 == 1) return std::nullopt;
  // Bits past the last whole byte are dropped, as a decoder of unpadded
  // text does.
  const std::size_t tail = text.size() % 4;
  // The exact size is set up front, as the loop writes through a raw pointer: 43 characters give
  // 10 * 3 + 2 = 32 bytes.
  std::string out(text.size() / 4 * 3 + (tail ? tail - 1 : 0), '\0');
  char* o = out.data();
  auto at = [&](std::size_t i) { return static_cast<int>(values[static_cast<unsigned char>(text[i])]); };
  std::size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    int a = at(i), b = at(i + 1), c = at(i + 2), d = at(i + 3);
    // Valid values are 0 to 63, so the OR is negative exactly when at least one of the four is -1.
    if ((a | b | c | d) < 0) return std::nullopt;
    unsigned v = (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c) << 6) | unsigned(d);
    *o++ = static_cast<char>(v >> 16);
    *o++ = static_cast<char>(v >> 8);
    *o++ = static_cast<char>(v);
  }
  if (tail) {
    int a = at(i), b = at(i + 1), c = tail == 3 ? at(i + 2) : 0;
    if ((a | b | c) < 0) return std::nullopt;
    unsigned v = (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c) << 6);
    *o++ = static_cast<char>(v >> 16);
    if (tail == 3) *o++ = static_cast<char>(v >> 8);
  }
  return out;
}

std::string sha256Hex(std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

namespace {

// A thread's HMAC-SHA256 state for the key it used last: the algorithm is
// fetched and the key's pads hashed once, not at every token check.
struct HmacState {
  EVP_MAC_CTX* ctx = nullptr;
  std::string key;
  ~HmacState() {
    EVP_MAC_CTX_free(ctx);
    OPENSSL_cleanse(key.data(), key.size());
  }
};

// Returns this thread's context, ready for new data, or null on failure. The context belongs to
// the thread's state: callers must not free it, and the next call on the same thread resets it.
EVP_MAC_CTX* hmacFor(std::string_view key) {
  static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  thread_local HmacState state;
  if (state.ctx && constantTimeEquals(state.key, key)) {
    // Starts again from the key's pads.
    return EVP_MAC_init(state.ctx, nullptr, 0, nullptr) == 1 ? state.ctx : nullptr;
  }
  EVP_MAC_CTX_free(state.ctx);
  // Wiped before clear(), which only resets the length and would leave the old key's bytes in the
  // buffer.
  OPENSSL_cleanse(state.key.data(), state.key.size());
  state.key.clear();
  state.ctx = mac ? EVP_MAC_CTX_new(mac) : nullptr;
  if (!state.ctx) return nullptr;
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
  // An empty key is a key too; a null pointer would mean "the one set before".
  static const unsigned char none = 0;
  const auto* k = key.empty() ? &none : reinterpret_cast<const unsigned char*>(key.data());
  if (EVP_MAC_init(state.ctx, k, key.size(), params) != 1) {
    EVP_MAC_CTX_free(state.ctx);
    state.ctx = nullptr;
    return nullptr;
  }
  // Stored only after the init succeeded, so a remembered key always belongs to a context that was
  // set up with it.
  state.key.assign(key);
  return state.ctx;
}

}  // namespace

// The result is 32 raw bytes, not hex, and may contain NULs.
std::string hmacSha256(std::string_view key, std::string_view data) {
  EVP_MAC_CTX* ctx = hmacFor(key);
  unsigned char mac[EVP_MAX_MD_SIZE];
  size_t len = 0;
  if (!ctx || EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1 ||
      EVP_MAC_final(ctx, mac, &len, sizeof mac) != 1) {
    throw std::runtime_error("HMAC failed");
  }
  return std::string(reinterpret_cast<char*>(mac), len);
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
  // Lengths must match first, since CRYPTO_memcmp reads a.size() bytes from both; its running time
  // does not show where the contents differ.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string randomToken(std::size_t bytes) { return base64UrlEncode(randomBytes(bytes)); }

std::string randomUuid() {
  std::string b = randomBytes(16);
  // Version and variant bits replace random ones: 0xB7 becomes 0x47 here, and 0xF2 becomes 0xB2 in
  // byte 8. The other 122 bits stay random.
  b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    auto c = static_cast<unsigned char>(b[i]);
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

// Checks the shape only: 36 characters, dashes where randomUuid() puts them, hex digits of either
// case elsewhere. The version and variant digits are not looked at.
bool isUuid(std::string_view t) {
  if (t.size() != 36) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

namespace {
constexpr std::string_view kJwtHead = R"({"alg":"HS256","typ":"JWT"})";
}

std::string signJwt(const nlohmann::json& payload, std::string_view secret) {
  std::string input = base64UrlEncode(kJwtHead) + "." + base64UrlEncode(payload.dump());
  return input + "." + base64UrlEncode(hmacSha256(secret, input));
}

// Takes exactly two dots. The signature is computed over the encoded text as received, so nothing
// has to be serialised again to compare it.
std::optional<std::string> verifiedJwtPayload(std::string_view token, std::string_view secret) {
  auto d1 = token.find('.');
  if (d1 == std::string_view::npos) return std::nullopt;
  auto d2 = token.find('.', d1 + 1);
  if (d2 == std::string_view::npos || token.find('.', d2 + 1) != std::string_view::npos) return std::nullopt;
  std::string_view input = token.substr(0, d2);
  auto sig = base64UrlDecode(token.substr(d2 + 1));
  if (!sig || !constantTimeEquals(*sig, hmacSha256(secret, input))) return std::nullopt;
  // The head this gateway signs needs no parsing.
  static const std::string ownHead = base64UrlEncode(kJwtHead);
  // A differing head, for instance with its fields in another order, is still accepted if it
  // parses and names HS256.
  if (token.substr(0, d1) != ownHead) {
    auto head = base64UrlDecode(token.substr(0, d1));
    if (!head) return std::nullopt;
    auto h = nlohmann::json::parse(*head, nullptr, false);
    if (!h.is_object() || h.value("alg", "") != "HS256") return std::nullopt;
  }
  return base64UrlDecode(token.substr(d1 + 1, d2 - d1 - 1));
}

std::optional<nlohmann::json> verifyJwt(std::string_view token, std::string_view secret) {
  auto body = verifiedJwtPayload(token, secret);
  if (!body) return std::nullopt;
  auto p = nlohmann::json::parse(*body, nullptr, false);
  if (!p.is_object()) return std::nullopt;
  return p;
}

// The string returned carries the salt and the costs, so hashes made under older settings still
// verify after the costs change.
std::string hashPassword(std::string_view password, const PasswordHashCost& cost) {
  char out[crypto_pwhash_STRBYTES];
  SlotGuard slot;
  // The limit is wanted in bytes: 65536 KiB is 64 MiB a hash, so four at once take about 256 MiB.
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.opsLimit,
                            cost.memLimitKiB * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("password hashing failed");
  }
  return out;
}

bool verifyPassword(std::string_view password, const std::string& hash) {
  // Verifying repeats the whole hash at the cost stored in it, so it needs a slot as well.
  SlotGuard slot;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace brevanto::backend
