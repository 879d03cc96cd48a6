#include "core/data/catalog/QuestionSeedSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::data {

std::string FileSeedSource::readNow(const std::string& path) {
    auto fail = [&](const char* what) {
        return std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(errno));
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fail("cannot open");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw fail("cannot stat");
    if (!S_ISREG(info.st_mode)) {
        errno = EISDIR;
        throw fail("not a file:");
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t have = 0;
    for (;;) {
        if (have == text.size()) text.resize(text.size() + 65536);  // the file grew meanwhile
        const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw fail("cannot read");
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    text.resize(have);
    return text;
}

async::Future<std::string> FileSeedSource::readJson() {
    return async::WorkerPool::shared().submit([path = path_] { return readNow(path); });
}

}  // namespace palomir::trainer::data
