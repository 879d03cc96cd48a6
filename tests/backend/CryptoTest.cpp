/*
 * Checks the gateway's HMAC-SHA-256 against known results and its base64url functions by round
 * trip, by refusals and by one fixed value. The MAC cases run in an order that switches and
 * repeats keys, because the function keeps state between calls.
 */
#include "backend/gateway/Crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The loop variable is unsigned because a negative char would index outside the digits. The byte
// 0x5b gives "5" and then "b".
std::string hex(const std::string& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace

// Each thread keeps the state of the key it used last: a MAC under another
// key, or the same key again after one, must still be that key's.
TEST(Crypto, HmacSha256KnownAnswersAcrossKeyChanges) {
  struct Case {
    std::string key, data, mac;
  };
  const Case cases[] = {
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      // Longer than a block: the key is hashed first.
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  // The second round starts with the short first key right after the 131-byte one, a key change
  // that a single round would miss.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      EXPECT_EQ(hex(brevanto::backend::hmacSha256(c.key, c.data)), c.mac) << c.data;
      EXPECT_EQ(hex(brevanto::backend::hmacSha256(c.key, c.data)), c.mac) << c.data << " (same key again)";
    }
  }
}

TEST(Crypto, Base64UrlDecodeRoundTripsAndRefuses) {
  std::string bytes;
  // Lengths 0 to 69 cover each remainder modulo 3, and so each form the last group can take.
  for (int i = 0; i < 70; ++i) {
    auto back = brevanto::backend::base64UrlDecode(brevanto::backend::base64UrlEncode(bytes));
    ASSERT_TRUE(back) << bytes.size();
    EXPECT_EQ(*back, bytes) << bytes.size();
    bytes += static_cast<char>(i * 37 + 11);
  }
  struct Case {
    const char* text;
    bool ok;
  };
  // One character left over after groups of four carries only 6 bits, too few for a byte, so
  // lengths 1 and 5 are refused. Padding, the + and / of plain base64, and whitespace are refused
  // too.
  const Case cases[] = {
      {"", true},      {"-_", true},  {"AAA", true},   {"A", false},     {"AAAAA", false},
      {"AA=A", false}, {"A+AA", false}, {"AA/A", false}, {"AAA\n", false}, {"AAAA AAA", false},
  };
  for (const auto& c : cases) EXPECT_EQ(brevanto::backend::base64UrlDecode(c.text).has_value(), c.ok) << c.text;
  // The characters stand for 63, 62 and 60. Their 18 bits give ff and ef, with two zero bits left
  // over.
  EXPECT_EQ(brevanto::backend::base64UrlDecode("_-8"), std::string("\xff\xef"));
}
