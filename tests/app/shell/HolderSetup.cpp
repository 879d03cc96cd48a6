#include "FakeCore.h"

namespace brevanto::app::testing {
namespace {
// Before main: the holder of this test process builds a FakeCore, offline.
const bool configured = [] {
    PalomirAppHolder::Environment env;
    env.backend = BackendConfig::Sources{};
    env.hostName = [] { return std::optional<std::string>("testhost"); };
    env.preferredLanguages = [] { return std::vector<std::string>{"en-GB"}; };
    env.factory = [](const FacadeArgs&) -> std::unique_ptr<CoreFacade> {
        auto core = std::make_unique<FakeCore>();
        core->settings->displayLanguage = "EN";
        return core;
    };
    PalomirAppHolder::configure(env);
    return true;
}();
}  // namespace
}  // namespace brevanto::app::testing
