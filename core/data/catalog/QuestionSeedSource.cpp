/*
 * Delivers the text of the seed catalogue, either as an owned string or as a view paired with the
 * object that keeps it valid. The base class builds the view on top of readJson(), while the file
 * source runs its work on the shared worker pool and prefers a memory mapping. If the file is
 * empty or cannot be mapped, it falls back to the plain read that readJson() also uses. Both ways
 * open the file through one helper, which checks that it is a regular file and closes it again.
 */
#include "core/data/catalog/QuestionSeedSource.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::data {

// The view points into the string held by the finished read, so a copy of that future is stored as
// the owner. An exception raised in the callback goes to the returned future, which would
// otherwise stay pending.
async::Future<SeedText> QuestionSeedSource::readText() {
    auto read = readJson();
    async::Promise<SeedText> promise;
    read.onComplete([promise, read](const async::Outcome<std::string>& o) mutable {
        try {
            const std::string& text = o.value();
            promise.setValue(SeedText{std::make_shared<async::Future<std::string>>(read), text});
        } catch (...) {
            promise.setError(std::current_exception());
        }
    });
    return promise.future();
}

namespace {
// An open plain file; failures name it and say why.
class File {
public:
    explicit File(const std::string& path) : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_.fd < 0) throw fail("cannot open");
        if (::fstat(fd_.fd, &info_) != 0) throw fail("cannot stat");
        if (!S_ISREG(info_.st_mode)) {
            // S_ISREG sets no errno, and fail() builds its message from errno, so a reason is
            // supplied here, for a directory and for other special files alike.
            errno = EISDIR;
            throw fail("not a file:");
        }
    }
    int fd() const { return fd_.fd; }
    std::size_t size() const { return static_cast<std::size_t>(info_.st_size); }
    // Reads errno, so it must be called before another system call can change it.
    std::runtime_error fail(const char* what) const {
        return std::runtime_error(std::string(what) + " " + path_ + ": " + std::strerror(errno));
    }

private:
    // A member of its own, so the descriptor is closed even when the File constructor throws after
    // opening; the destructor of File itself would not run then.
    struct Fd {
        int fd;
        ~Fd() {
            if (fd >= 0) ::close(fd);
        }
    };
    // Only a reference: the caller's string must outlive this object.
    const std::string& path_;
    Fd fd_;
    struct stat info_ {};
};
}  // namespace

SeedText FileSeedSource::mapNow(const std::string& path) {
    {
        File file(path);
        const std::size_t size = file.size();
        // mmap refuses a length of zero, so an empty file goes to the plain read and yields an
        // empty text.
        if (size > 0) {
            void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.fd(), 0);
            if (at != MAP_FAILED) {
                // munmap needs the length again, so the deleter carries it. The mapping outlasts
                // the descriptor, which is closed when this block ends.
                std::shared_ptr<const void> owner(at, [size](const void* p) { ::munmap(const_cast<void*>(p), size); });
                return SeedText{std::move(owner), std::string_view(static_cast<const char*>(at), size)};
            }
        }
    }
    auto text = std::make_shared<const std::string>(readNow(path));
    // Taken before the pointer is moved from. The move passes on ownership but leaves the string
    // in place, so the view stays valid.
    const std::string_view view = *text;
    return SeedText{std::move(text), view};
}

async::Future<SeedText> FileSeedSource::readText() {
    // The job gets its own copy of the path, so it does not depend on this source still being
    // alive.
    return async::WorkerPool::shared().submit([path = path_] { return mapNow(path); });
}

std::string FileSeedSource::readNow(const std::string& path) {
    File file(path);
    // One byte more than the file: its end is seen without growing the string.
    std::string text(file.size() + 1, '\0');
    std::size_t have = 0;
    // For a file of 100 bytes the buffer holds 101: the first full read brings 100, the next asks
    // for the one spare byte, gets 0 and ends the loop. A short read just moves the position on.
    for (;;) {
        // Without room left, read would be asked for 0 bytes and return 0, which would look like
        // the end of the file.
        if (have == text.size()) text.resize(text.size() + 65536);  // the file grew meanwhile
        const ssize_t n = ::read(file.fd(), text.data() + have, text.size() - have);
        // A signal interrupted the call before any data was read, so the same read is simply
        // repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw file.fail("cannot read");
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    // Cuts off the spare byte and whatever else was not filled, as when the file shrank after its
    // size was taken.
    text.resize(have);
    return text;
}

async::Future<std::string> FileSeedSource::readJson() {
    return async::WorkerPool::shared().submit([path = path_] { return readNow(path); });
}

}  // namespace palomir::trainer::data
