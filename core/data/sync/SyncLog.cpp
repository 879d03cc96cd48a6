#include "core/data/sync/SyncLog.h"

#include "core/util/Log.h"

namespace palomir::trainer::data::sync {

SyncLog::SyncLog(LogSink sink) : sink_(std::move(sink)) {}

void SyncLog::failed(const std::string& op, const std::string& message) {
    {
        std::lock_guard lock(mutex_);
        if (!failing_.insert(op).second) return;
    }
    line("[Sync] " + op + " failed: " + message);
}

void SyncLog::succeeded(const std::string& op) {
    std::lock_guard lock(mutex_);
    failing_.erase(op);
}

void SyncLog::line(const std::string& text) {
    // Without a sink of its own, the process's one as it is now.
    if (sink_) return sink_(text);
    log::line(text);
}

}  // namespace palomir::trainer::data::sync
