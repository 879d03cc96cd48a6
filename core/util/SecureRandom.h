#pragma once
// Bytes that must not be guessed (ids, sign-in states, PKCE verifiers), from
// the kernel's random source, the one OpenSSL's generator seeds from too.
#include <cstddef>

namespace palomir::trainer {

// Fills `out` with `size` random bytes; false when the source fails.
bool secureRandomBytes(unsigned char* out, std::size_t size);

}  // namespace palomir::trainer
