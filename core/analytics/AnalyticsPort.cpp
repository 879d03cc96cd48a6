#include "core/analytics/AnalyticsPort.h"

namespace palomir::trainer::analytics {

std::shared_ptr<NoopAnalytics> NoopAnalytics::shared() {
    static const auto instance = std::make_shared<NoopAnalytics>();
    return instance;
}

}  // namespace palomir::trainer::analytics
