#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/BackendConfig.h"
#include "app/shell/CoreFacade.h"
#include "app/shell/RoundResultStore.h"

namespace brevanto::app {

// The app layer's one way to the core. Built on first use; ended once, by
// shutdown(), after the last window has gone and before main returns.
class PalomirAppHolder {
public:
    // The inputs of creation, from the machine unless a test replaces them.
    struct Environment {
        BackendConfig::Sources backend = BackendConfig::defaultSources();
        std::function<std::optional<std::string>()> hostName;           // none: "Linux"
        std::function<std::vector<std::string>()> preferredLanguages;  // first one is handed on
        CoreFacadeFactory factory = makeCoreFacade;
    };
    static Environment systemEnvironment();

    // The process-wide instance; the first call builds the core (a failure to
    // open the database propagates, and a later call tries again).
    static PalomirAppHolder& shared();
    // The instance if it is built and not shut down; never builds it.
    static PalomirAppHolder* existing();
    // Ends the core: stops its observers, drains its jobs and frees it, while
    // every static object is still alive. Later calls of shared() throw.
    static void shutdown();
    // Chooses the inputs of the first `shared()`; no effect afterwards.
    static void configure(Environment env);

    CoreFacade& app() const { return *app_; }
    RoundResultStore& roundResults() const { return *roundResults_; }
    const std::string& supabaseUrl() const { return supabaseUrl_; }
    const std::string& supabaseAnon() const { return supabaseAnon_; }

    // The facade's arguments as the creation steps compute them.
    static FacadeArgs facadeArgs(const Environment& env, const BackendConfig& backend);

    ~PalomirAppHolder() = default;
    PalomirAppHolder(const PalomirAppHolder&) = delete;
    PalomirAppHolder& operator=(const PalomirAppHolder&) = delete;

private:
    explicit PalomirAppHolder(const Environment& env);

    std::unique_ptr<CoreFacade> app_;
    std::unique_ptr<RoundResultStore> roundResults_;
    std::string supabaseUrl_;
    std::string supabaseAnon_;
};

}  // namespace brevanto::app
