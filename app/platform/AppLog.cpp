/*
 * Writes each line to standard output, syslog and an optional sink under one mutex, so lines from
 * several threads do not mix.
 */
#include "app/platform/AppLog.h"

#include <syslog.h>

#include <cstdio>
#include <mutex>

namespace brevanto::app {
namespace {
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
LogSink& sinkSlot() {
    static LogSink sink;
    return sink;
}
}  // namespace

void logLine(std::string_view line) {
    std::string text(line);
    std::lock_guard lock(logMutex());
    static const bool opened = [] {
        openlog("brevanto", LOG_PID, LOG_USER);
        return true;
    }();
    (void)opened;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    syslog(LOG_NOTICE, "%s", text.c_str());
    // Runs with the mutex held, so a sink must neither log nor call setLogSink().
    if (sinkSlot()) sinkSlot()(text);
}

void logFailure(std::string_view component, std::string_view op, std::string_view error) {
    std::string line;
    // The 12 are the fixed characters "[", "] " and " failed: ", 1 + 2 + 9.
    line.reserve(component.size() + op.size() + error.size() + 12);
    line += '[';
    line += component;
    line += "] ";
    line += op;
    line += " failed: ";
    line += error;
    logLine(line);
}

void setLogSink(LogSink sink) {
    std::lock_guard lock(logMutex());
    sinkSlot() = std::move(sink);
}

}  // namespace brevanto::app
