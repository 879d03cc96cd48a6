#pragma once
// One line for the application's log. Core has no log of its own: the app
// points the sink at its log; without a sink lines go to standard error.
#include <functional>
#include <string>
#include <string_view>

namespace palomir::trainer::log {

void line(std::string_view text);

using Sink = std::function<void(const std::string&)>;
// Pass nothing to go back to standard error.
void setSink(Sink sink);

}  // namespace palomir::trainer::log
