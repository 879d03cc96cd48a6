#include "core/util/Log.h"

#include <cstdio>
#include <mutex>

namespace palomir::trainer::log {
namespace {
// Never destroyed: a worker may still log while the process exits.
std::mutex& sinkMutex() {
    static auto& m = *new std::mutex();
    return m;
}
Sink& sink() {
    static auto& s = *new Sink();
    return s;
}
}  // namespace

void line(std::string_view text) {
    std::lock_guard lock(sinkMutex());
    if (sink()) {
        sink()(std::string(text));
    } else {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
}

void setSink(Sink s) {
    std::lock_guard lock(sinkMutex());
    sink() = std::move(s);
}

}  // namespace palomir::trainer::log
