/*
 * Hands out one shared no-op sink, created on first call and never destroyed afterwards.
 */
#include "core/analytics/AnalyticsPort.h"

namespace palomir::trainer::analytics {

std::shared_ptr<NoopAnalytics> NoopAnalytics::shared() {
    static const auto& instance = *new std::shared_ptr<NoopAnalytics>(std::make_shared<NoopAnalytics>());
    return instance;
}

}  // namespace palomir::trainer::analytics
