#pragma once
#include <map>
#include <string>

#include "core/analytics/AnalyticsPort.h"

namespace brevanto::app {

// The app layer's analytics port: no event leaves the machine.
class FirebaseAnalyticsPort : public palomir::trainer::analytics::AnalyticsPort {
public:
    void logEvent(const std::string& /*name*/, const std::map<std::string, std::string>& /*params*/) override {}
    void setCollectionEnabled(bool /*enabled*/) override {}
};

}  // namespace brevanto::app
