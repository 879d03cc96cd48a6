#pragma once
#include <memory>
#include <string>

#include "app/shell/BundleSeedSource.h"
#include "app/shell/CoreFacade.h"
#include "app/shell/FirebaseAnalyticsPort.h"

namespace brevanto::app::testing {

// A core without backend over the bundled catalogue, on a device speaking `deviceLanguage`.
inline FacadeArgs offlineArgs(std::string deviceLanguage) {
    FacadeArgs args;
    args.seedSource = std::make_shared<BundleSeedSource>("questions", "json");
    args.deviceName = "testhost";
    args.deviceLanguage = std::move(deviceLanguage);
    args.analytics = std::make_shared<FirebaseAnalyticsPort>();
    return args;
}

}  // namespace brevanto::app::testing
