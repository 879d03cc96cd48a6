#pragma once
#include <string>

namespace palomir::trainer::data::auth {

struct PkcePair {
    std::string verifier;   // 64 random bytes, base64url
    std::string challenge;  // base64url(SHA-256(verifier)), no padding
};
PkcePair makePkcePair();
std::string pkceChallengeFor(const std::string& verifier);
std::string base64Url(const unsigned char* data, std::size_t size);

}  // namespace palomir::trainer::data::auth
