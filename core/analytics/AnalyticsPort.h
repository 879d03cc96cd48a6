#pragma once
#include <map>
#include <memory>
#include <string>

namespace palomir::trainer::analytics {

// Sink of analytics events. Both calls return at once.
class AnalyticsPort {
public:
    virtual ~AnalyticsPort() = default;
    virtual void logEvent(const std::string& name, const std::map<std::string, std::string>& params) = 0;
    virtual void setCollectionEnabled(bool enabled) = 0;
};

// The port that sends nothing anywhere; stateless, one per process.
class NoopAnalytics final : public AnalyticsPort {
public:
    void logEvent(const std::string&, const std::map<std::string, std::string>&) override {}
    void setCollectionEnabled(bool) override {}

    static std::shared_ptr<NoopAnalytics> shared();
};

}  // namespace palomir::trainer::analytics
