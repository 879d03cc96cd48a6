#pragma once
#include <map>
#include <string>

namespace brevanto::app {

// The app layer's analytics port: no event leaves the machine.
class FirebaseAnalyticsPort {
public:
    void logEvent(const std::string& /*name*/, const std::map<std::string, std::string>& /*params*/) {}
    void setCollectionEnabled(bool /*enabled*/) {}
};

}  // namespace brevanto::app
