#include "core/data/auth/Pkce.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace palomir::trainer::data::auth {

std::string base64Url(const unsigned char* data, std::size_t size) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < size; i += 3) {
        unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += abc[(v >> 18) & 63]; out += abc[(v >> 12) & 63]; out += abc[(v >> 6) & 63]; out += abc[v & 63];
    }
    if (size - i == 1) {
        unsigned v = data[i] << 16;
        out += abc[(v >> 18) & 63]; out += abc[(v >> 12) & 63];
    } else if (size - i == 2) {
        unsigned v = (data[i] << 16) | (data[i + 1] << 8);
        out += abc[(v >> 18) & 63]; out += abc[(v >> 12) & 63]; out += abc[(v >> 6) & 63];
    }
    return out;
}

std::string pkceChallengeFor(const std::string& verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return base64Url(digest, sizeof digest);
}

PkcePair makePkcePair() {
    unsigned char bytes[48];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("No random bytes for the PKCE verifier");
    PkcePair p;
    p.verifier = base64Url(bytes, sizeof bytes);
    p.challenge = pkceChallengeFor(p.verifier);
    return p;
}

}  // namespace palomir::trainer::data::auth
