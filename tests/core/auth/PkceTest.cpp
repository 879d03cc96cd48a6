/*
 * Checks the PKCE helpers and the random source against fixed vectors and against properties that
 * random output must keep. Exact results are compared only for the challenge, which is a pure
 * function of the verifier. Fresh values are tested for length, alphabet and difference between
 * two draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/data/SettingsRepository.h"
#include "core/data/auth/Pkce.h"
#include "core/util/SecureRandom.h"

namespace palomir::trainer::data::auth {
namespace {

// An '=' fails here, so padded base64 is refused; an empty string passes.
bool isBase64Url(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// The challenge is SHA-256 of the verifier, base64url without padding: a
// verifier of the usual form, the empty input and one of many blocks.
TEST(Pkce, challengeIsTheVerifiersSha256) {
    struct Case {
        std::string verifier, challenge;
    };
    const Case cases[] = {
        {"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFv_2gQ", "s91g9TZ2qjGYBrTDyoNxeLxvu2U90uywfQ3MFqCFeRs"},
        {"", "47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU"},
        {std::string(1000, 'a'), "Qe3s5C1j6Nm_UVqbppMuHCDLyfWl0TRkWttdsblzfqM"},
    };
    for (const Case& c : cases) EXPECT_EQ(pkceChallengeFor(c.verifier), c.challenge) << c.verifier.size();
}

TEST(Pkce, pairsAreFreshAndMatch) {
    const PkcePair a = makePkcePair(), b = makePkcePair();
    EXPECT_EQ(a.verifier.size(), 64u);
    EXPECT_TRUE(isBase64Url(a.verifier));
    EXPECT_NE(a.verifier, b.verifier);
    EXPECT_EQ(a.challenge, pkceChallengeFor(a.verifier));
}

TEST(SecureRandom, fillsWholeBuffersAndIdsCarryTheirVersion) {
    for (std::size_t size : {0u, 1u, 16u, 300u, 70000u}) {
        std::string a(size, '\0'), b(size, '\0');
        ASSERT_TRUE(secureRandomBytes(reinterpret_cast<unsigned char*>(a.data()), size));
        ASSERT_TRUE(secureRandomBytes(reinterpret_cast<unsigned char*>(b.data()), size));
        // Short buffers may match by chance: two single random bytes agree once in 256 draws, and
        // two empty ones always do.
        if (size >= 16) {
            EXPECT_NE(a, b) << size;
        }
    }
    std::set<std::string> ids;
    for (int i = 0; i < 50; ++i) {
        const std::string id = SettingsRepository::newUuid();
        ASSERT_EQ(id.size(), 36u);
        // In the 8-4-4-4-12 layout index 14 opens the third group and holds the version; index 19
        // opens the fourth, where the variant allows only 8, 9, a or b.
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 50u);
}

}  // namespace
}  // namespace palomir::trainer::data::auth
