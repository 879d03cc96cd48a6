#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace brevanto::app {

// One log line to standard output and syslog(3). Secrets never go here.
void logLine(std::string_view line);

// "[component] op failed: error", the app layer's one failure line.
void logFailure(std::string_view component, std::string_view op, std::string_view error);

// Tests watch the lines through a sink; pass nothing to remove it.
using LogSink = std::function<void(const std::string&)>;
void setLogSink(LogSink sink);

}  // namespace brevanto::app
