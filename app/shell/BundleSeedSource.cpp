/*
 * Reads the seed catalogue from a file, copied into a string or mapped, and hands it out only if
 * its bytes are valid UTF-8; otherwise the catalogue built into the program takes its place. The
 * asynchronous calls run their synchronous counterparts on the shared worker pool. A failed read
 * and bad text end the same way, so only the log line tells a caller's fallback from the real
 * file.
 */
#include "app/shell/BundleSeedSource.h"

#include <exception>
#include <string_view>

#include "app/platform/AppLog.h"
#include "app/shell/AppPaths.h"
#include "core/data/catalog/FallbackQuestions.h"
#include "core/data/catalog/QuestionSeedSource.h"
#include "core/util/async/WorkerPool.h"

namespace brevanto::app {
namespace {

// Decodes each character to check its value as well as its byte pattern. E2 82 AC has a three-byte
// lead: 0x2 grows to 0x82, then to 0x20AC, which is in range. C0 80 decodes to 0, too small for
// two bytes, and fails. An empty text passes.
bool isValidUtf8(std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        char32_t cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        // Checked before the following bytes are read, so a character cut off at the end fails
        // without reading past the text.
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

}  // namespace

BundleSeedSource::BundleSeedSource(std::string resourceName, std::string resourceExtension)
    : BundleSeedSource(std::move(resourceName), std::move(resourceExtension), resourceDir()) {}

BundleSeedSource::BundleSeedSource(std::string resourceName, std::string resourceExtension, std::string dir)
    : resourceName_(std::move(resourceName)),
      resourceExtension_(std::move(resourceExtension)),
      resourceDir_(std::move(dir)) {}

void BundleSeedSource::logFallback() {
    logLine("[BundleSeedSource] Falling back to in-source FallbackQuestions.JSON");
}

std::string BundleSeedSource::readNow() const {
    try {
        // Read whole at its known size: a growing string costs the first start far more.
        std::string text = palomir::trainer::data::FileSeedSource::readNow(path());
        if (isValidUtf8(text)) return text;
    } catch (const std::exception&) {
    }
    logFallback();
    return std::string(palomir::trainer::data::FallbackQuestions::JSON);
}

palomir::trainer::data::SeedText BundleSeedSource::mapNow() const {
    try {
        palomir::trainer::data::SeedText text = palomir::trainer::data::FileSeedSource::mapNow(path());
        if (isValidUtf8(text.text)) return text;
    } catch (const std::exception&) {
    }
    logFallback();
    // The first member is null because no mapping stands behind the built-in text.
    return {nullptr, palomir::trainer::data::FallbackQuestions::JSON};
}

palomir::trainer::async::Future<std::string> BundleSeedSource::readJson() {
    // The job holds its own copy, so this object may be gone before the worker gets to it.
    BundleSeedSource copy = *this;
    return palomir::trainer::async::WorkerPool::shared().submit([copy] { return copy.readNow(); });
}

palomir::trainer::async::Future<palomir::trainer::data::SeedText> BundleSeedSource::readText() {
    BundleSeedSource copy = *this;
    // The UTF-8 check walks the mapping, so its pages are first read on the worker, not by the
    // caller.
    return palomir::trainer::async::WorkerPool::shared().submit([copy] { return copy.mapNow(); });
}

}  // namespace brevanto::app
