#pragma once
// The sync's report of failures it handles by itself (a local database
// failure it retries, an answer the server refused). The core writes no log
// of its own: lines go to the sink the app installs in core/util/Log.
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace palomir::trainer::data::sync {

using LogSink = std::function<void(std::string_view line)>;

// Writes "[Sync] <op> failed: <message>" once per operation until that
// operation succeeds again, so a step retried with back-off leaves one line.
class SyncLog {
public:
    // Without `sink`, lines go to the core's log line (core/util/Log).
    explicit SyncLog(LogSink sink = {});

    void failed(const std::string& op, const std::string& message);
    void succeeded(const std::string& op);
    // One line, always.
    void line(const std::string& text);

private:
    LogSink sink_;
    std::mutex mutex_;
    std::set<std::string> failing_;
};

}  // namespace palomir::trainer::data::sync
