#include "core/util/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>

namespace palomir::trainer {

bool secureRandomBytes(unsigned char* out, std::size_t size) {
    while (size > 0) {
        // Blocks only until the kernel's pool is first seeded, early in boot.
        const ssize_t n = getrandom(out, size, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out += n;
        size -= std::size_t(n);
    }
    return true;
}

}  // namespace palomir::trainer
