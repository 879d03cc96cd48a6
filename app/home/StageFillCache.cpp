#include "app/home/StageFillCache.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace brevanto::app::stage_fill_cache {
namespace {
constexpr char kMagic[8] = {'B', 'R', 'V', 'F', 'I', 'L', 'L', '1'};

// 64 bytes, so the pixels after it stay aligned as Qt keeps its own.
struct Header {
    char magic[8];
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bytesPerLine;
    std::uint32_t format;
    std::uint64_t sourceSize;
    std::int64_t sourceMtimeNs;
    std::uint64_t qtVersion;  // the scaling is Qt's: another Qt may round apart
    std::uint32_t forWidth;   // the stage's size it was scaled for; the fill
    std::uint32_t forHeight;  // covers it, so it may be larger
    char reserved[8];
};
static_assert(sizeof(Header) == 64);

std::uint64_t qtVersionKey() {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the running Qt's version
    for (const char* c = qVersion(); *c; ++c) h = (h ^ std::uint8_t(*c)) * 1099511628211ull;
    return h;
}

bool sourceIdentity(const QString& source, std::uint64_t& size, std::int64_t& mtimeNs) {
    struct stat st {};
    if (source.isEmpty() || ::stat(QFile::encodeName(source).constData(), &st) != 0) return false;
    size = std::uint64_t(st.st_size);
    mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool keptFormat(std::uint32_t f) {
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

QString pathFor(const QString& dir, const QString& name) { return dir + QLatin1Char('/') + name + QStringLiteral(".fill"); }

struct Mapping {
    void* address;
    size_t length;
    int fd;  // kept open for readRows(): the same file as the mapping
};
// The fills mapped now, so that release() knows a mapped one from another.
struct Mapped {
    std::mutex mutex;
    std::vector<Mapping> live;
};
Mapped& mapped() {
    static Mapped& m = *new Mapped;  // never destroyed: a worker may drop a fill while the process exits
    return m;
}
void unmap(void* info) {
    auto* m = static_cast<Mapping*>(info);
    {
        std::lock_guard lock(mapped().mutex);
        auto& live = mapped().live;
        live.erase(std::remove_if(live.begin(), live.end(), [&](const Mapping& l) { return l.address == m->address; }),
                   live.end());
    }
    ::munmap(m->address, m->length);
    ::close(m->fd);
    delete m;
}

bool writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= size_t(n);
    }
    return true;
}

// The kept file, open, when its header is whole and fits `source` and the
// running Qt; -1 otherwise.
int openKept(const QString& dir, const QString& name, const QString& source, Header& h, size_t& length) {
    std::uint64_t size = 0;
    std::int64_t mtime = 0;
    if (dir.isEmpty() || !sourceIdentity(source, size, mtime)) return -1;
    const int fd = ::open(QFile::encodeName(pathFor(dir, name)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    const bool headerRead = ::fstat(fd, &st) == 0 && ::pread(fd, &h, sizeof h, 0) == ssize_t(sizeof h);
    const bool matches = headerRead && std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.width > 0 &&
                         h.height > 0 && h.width <= 1u << 15 && h.height <= 1u << 15 && h.forWidth > 0 &&
                         h.forHeight > 0 && keptFormat(h.format) &&
                         h.bytesPerLine >= h.width * 4 && h.bytesPerLine % 4 == 0 && h.sourceSize == size &&
                         h.sourceMtimeNs == mtime && h.qtVersion == qtVersionKey() &&
                         std::uint64_t(st.st_size) == sizeof h + std::uint64_t(h.bytesPerLine) * h.height;
    if (!matches) {
        ::close(fd);
        return -1;
    }
    length = size_t(st.st_size);
    return fd;
}
}  // namespace

QString folder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/stage");
}

QSize keptSize(const QString& dir, const QString& name, const QString& source) {
    Header h {};
    size_t length = 0;
    const int fd = openKept(dir, name, source, h, length);
    if (fd < 0) return {};
    ::close(fd);
    return QSize(int(h.forWidth), int(h.forHeight));
}

QImage load(const QString& dir, const QString& name, const QString& source, QSize px) {
    Header h {};
    size_t length = 0;
    if (px.isEmpty()) return {};
    const int fd = openKept(dir, name, source, h, length);
    if (fd < 0) return {};
    if (h.forWidth != std::uint32_t(px.width()) || h.forHeight != std::uint32_t(px.height())) {
        ::close(fd);
        return {};
    }
    // Private and writable: a painter on the picture copies the pages it
    // touches and never the file. Mapped pages come in many at a time,
    // which fresh memory for a decode and a scaling does not.
    void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (address == MAP_FAILED) {
        ::close(fd);
        return {};
    }
    // Whole 2 MiB pages would bring in half the picture for one row drawn.
    ::madvise(address, length, MADV_NOHUGEPAGE);
    auto* mapping = new Mapping{address, length, fd};
    {
        std::lock_guard lock(mapped().mutex);
        mapped().live.push_back(*mapping);
    }
    return QImage(static_cast<uchar*>(address) + sizeof h, int(h.width), int(h.height), qsizetype(h.bytesPerLine),
                  QImage::Format(h.format), unmap, mapping);
}

bool isMapped(const QImage& fill) {
    if (fill.isNull()) return false;
    const auto* bits = reinterpret_cast<const char*>(fill.constBits());
    std::lock_guard lock(mapped().mutex);
    return std::any_of(mapped().live.begin(), mapped().live.end(), [&](const Mapping& m) {
        const auto* at = static_cast<const char*>(m.address);
        return bits >= at && bits < at + m.length;
    });
}

void release(const QImage& fill) {
    if (fill.isNull()) return;
    const auto* bits = reinterpret_cast<const char*>(fill.constBits());
    std::lock_guard lock(mapped().mutex);
    for (const Mapping& m : mapped().live) {
        const auto* at = static_cast<const char*>(m.address);
        // Nothing writes to a fill, so its pages are the file's: dropped,
        // they come back from the page cache when next read.
        if (bits >= at && bits < at + m.length) ::madvise(m.address, m.length, MADV_DONTNEED);
    }
}

bool readRows(const QImage& fill, const QRect& area, uchar* out, qsizetype outStride) {
    if (fill.isNull() || area.isEmpty() || !fill.rect().contains(area) || fill.depth() != 32) return false;
    const auto* bits = reinterpret_cast<const char*>(fill.constBits());
    int fd = -1;
    off_t offset = 0;
    {
        std::lock_guard lock(mapped().mutex);
        for (const Mapping& m : mapped().live) {
            const auto* at = static_cast<const char*>(m.address);
            if (bits >= at && bits < at + m.length) {
                fd = m.fd;
                offset = off_t(bits - at);
            }
        }
    }
    // The caller holds `fill`, so its mapping and descriptor stay open while this reads.
    if (fd < 0) return false;
    const size_t row = size_t(area.width()) * 4;
    const size_t gap = size_t(fill.bytesPerLine()) - row;
    std::vector<char> skipped(gap);
    // The rows lie one line apart in the file: one read fills many of them,
    // the bytes between them going to a scratch line.
    constexpr int kRowsAtOnce = 256;
    for (int y = 0; y < area.height(); y += kRowsAtOnce) {
        const int rows = std::min(kRowsAtOnce, area.height() - y);
        iovec parts[2 * kRowsAtOnce];
        int n = 0;
        size_t expected = 0;
        for (int r = 0; r < rows; ++r) {
            parts[n++] = iovec{out + qsizetype(y + r) * outStride, row};
            expected += row;
            if (r + 1 < rows && gap > 0) {
                parts[n++] = iovec{skipped.data(), gap};
                expected += gap;
            }
        }
        const off_t at = offset + off_t(area.y() + y) * fill.bytesPerLine() + off_t(area.x()) * 4;
        ssize_t got;
        do {
            got = ::preadv(fd, parts, n, at);
        } while (got < 0 && errno == EINTR);
        if (got != ssize_t(expected)) return false;
    }
    return true;
}

bool store(const QString& dir, const QString& name, const QString& source, QSize px, const QImage& fill) {
    Header h {};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    if (dir.isEmpty() || px.isEmpty() || fill.isNull() || !keptFormat(std::uint32_t(fill.format())) ||
        !sourceIdentity(source, h.sourceSize, h.sourceMtimeNs) || !QDir().mkpath(dir))
        return false;
    h.width = std::uint32_t(fill.width());
    h.height = std::uint32_t(fill.height());
    h.bytesPerLine = std::uint32_t(fill.bytesPerLine());
    h.format = std::uint32_t(fill.format());
    h.qtVersion = qtVersionKey();
    h.forWidth = std::uint32_t(px.width());
    h.forHeight = std::uint32_t(px.height());
    const QByteArray path = QFile::encodeName(pathFor(dir, name));
    const QByteArray aside = path + ".part";
    const int fd = ::open(aside.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = writeAll(fd, reinterpret_cast<const char*>(&h), sizeof h) &&
              writeAll(fd, reinterpret_cast<const char*>(fill.constBits()), size_t(fill.sizeInBytes()));
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(aside.constData(), path.constData()) == 0;
    if (!ok) ::unlink(aside.constData());
    return ok;
}

}  // namespace brevanto::app::stage_fill_cache
