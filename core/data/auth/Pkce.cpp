#include "core/data/auth/Pkce.h"

#include <dlfcn.h>
#include <openssl/sha.h>

#include <stdexcept>

#include "core/util/SecureRandom.h"

namespace palomir::trainer::data::auth {

namespace {
// libcrypto is opened the first time a sign-in needs it: linked into the
// program, loading and relocating it took about 1.4 MiB at every start.
using Sha256 = decltype(&::SHA256);
Sha256 sha256() {
    // Never closed: the function stays in use until the process ends.
    static const Sha256 fn = [] {
        void* lib = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        return lib ? reinterpret_cast<Sha256>(dlsym(lib, "SHA256")) : nullptr;
    }();
    if (!fn) throw std::runtime_error("No SHA-256 for the PKCE challenge: libcrypto.so.3 cannot be opened");
    return fn;
}
}  // namespace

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
    sha256()(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return base64Url(digest, sizeof digest);
}

PkcePair makePkcePair() {
    unsigned char bytes[48];
    if (!secureRandomBytes(bytes, sizeof bytes)) throw std::runtime_error("No random bytes for the PKCE verifier");
    PkcePair p;
    p.verifier = base64Url(bytes, sizeof bytes);
    p.challenge = pkceChallengeFor(p.verifier);
    return p;
}

}  // namespace palomir::trainer::data::auth
