/*
 * Owns the one core instance of the process and controls when it is built and ended. configure()
 * stores an environment, the first shared() builds the holder from it, and shutdown() ends it for
 * good. One mutex guards the environment, the instance pointer and the shutdown flag. L::lang()
 * reads the language through existing(), so asking for a text never starts the core.
 */
#include "app/shell/PalomirAppHolder.h"

#include <unistd.h>

#include <QLocale>

#include <exception>
#include <mutex>
#include <stdexcept>

#include "app/platform/AppLog.h"
#include "app/shell/BundleSeedSource.h"
#include "app/shell/FirebaseAnalyticsPort.h"
#include "app/shell/L.h"
#include "core/util/Log.h"

namespace brevanto::app {
namespace {

std::mutex& holderMutex() {
    static std::mutex m;
    return m;
}
std::optional<PalomirAppHolder::Environment>& configured() {
    static std::optional<PalomirAppHolder::Environment> env;
    return env;
}

// Rethrowing is the way to reach the object inside an exception_ptr; a null pointer or a type
// outside std::exception gives the fixed text.
std::string describe(const std::exception_ptr& e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
    }
    return "unknown error";
}

}  // namespace

PalomirAppHolder::Environment PalomirAppHolder::systemEnvironment() {
    Environment env;
    env.hostName = []() -> std::optional<std::string> {
        char buf[256] = {};
        // One byte less than the zeroed buffer is offered, so a name cut short still ends in a
        // zero.
        if (gethostname(buf, sizeof buf - 1) != 0 || buf[0] == '\0') return std::nullopt;
        return std::string(buf);
    };
    env.preferredLanguages = [] {
        std::vector<std::string> out;
        for (const QString& l : QLocale::system().uiLanguages()) out.push_back(l.toStdString());
        return out;
    };
    return env;
}

// Has an effect only before the first successful shared(), as the environment is not read again
// afterwards.
void PalomirAppHolder::configure(Environment env) {
    std::lock_guard lock(holderMutex());
    configured() = std::move(env);
}

FacadeArgs PalomirAppHolder::facadeArgs(const Environment& env, const BackendConfig& backend) {
    FacadeArgs args;
    args.seedSource = std::make_shared<BundleSeedSource>("questions", "json");
    // Empty values mean no backend: the core then runs offline.
    if (backend.isConfigured()) args.supabaseConfig = backend;
    std::optional<std::string> host = env.hostName ? env.hostName() : std::nullopt;
    // A missing or empty host name becomes "Linux", so the device name is not blank.
    args.deviceName = host && !host->empty() ? *host : std::string("Linux");
    std::vector<std::string> langs = env.preferredLanguages ? env.preferredLanguages() : std::vector<std::string>{};
    if (!langs.empty()) args.deviceLanguage = langs.front();
    args.analytics = std::make_shared<FirebaseAnalyticsPort>();
    return args;
}

namespace {
// A plain pointer, not a static object: the core is ended by shutdown() at a
// point main chooses, never by the exit handlers while its workers may run.
PalomirAppHolder*& instanceSlot() {
    static PalomirAppHolder* instance = nullptr;
    return instance;
}
// Nothing sets this back to false, so the core cannot be started again in the same process.
bool& shutDown() {
    static bool done = false;
    return done;
}
}  // namespace

// Builds while holding the lock, so other threads wait for a finished core. Code run by the
// constructor on this thread must not call shared(), existing() or L::lang(), as the mutex is not
// recursive.
PalomirAppHolder& PalomirAppHolder::shared() {
    // A failed build leaves the slot empty, so a later call tries again.
    std::lock_guard lock(holderMutex());
    if (shutDown()) throw std::logic_error("the core has been shut down");
    if (!instanceSlot()) {
        Environment env = configured() ? *configured() : systemEnvironment();
        instanceSlot() = new PalomirAppHolder(env);
    }
    return *instanceSlot();
}

PalomirAppHolder* PalomirAppHolder::existing() {
    std::lock_guard lock(holderMutex());
    return shutDown() ? nullptr : instanceSlot();
}

// References obtained from shared() end here. The slot is emptied under the lock but the delete
// happens outside it, so code running during teardown can call existing() and get null instead of
// blocking. A second call returns at once.
void PalomirAppHolder::shutdown() {
    PalomirAppHolder* instance = nullptr;
    {
        std::lock_guard lock(holderMutex());
        if (shutDown()) return;
        shutDown() = true;
        instance = instanceSlot();
        instanceSlot() = nullptr;
    }
    // The facade stops its observers and drains its jobs before anything
    // they use goes.
    delete instance;
}

PalomirAppHolder::PalomirAppHolder(const Environment& env) {
    // Set before the core is built, so lines logged during its construction already reach the app
    // log.
    palomir::trainer::log::setSink([](const std::string& line) { logLine(line); });
    BackendConfig backend = BackendConfig::read(env.backend);
    supabaseUrl_ = backend.url;
    supabaseAnon_ = backend.anonKey;
    FacadeArgs args = facadeArgs(env, backend);
    app_ = (env.factory ? env.factory : CoreFacadeFactory(makeCoreFacade))(args);
    roundResults_ = std::make_unique<RoundResultStore>();
    app_->installKeychainGuestCredentialStore();

    // The constructor does not wait for either load, so callers may see the core before its
    // questions and settings are in.
    app_->loadQuestions(false).onComplete([](const palomir::trainer::async::Outcome<int>& o) {
        if (!o.ok()) logFailure("PalomirAppHolder", "loadQuestions", describe(o.error()));
    });
    app_->loadSettings().onComplete([](const palomir::trainer::async::Outcome<void>&) {});
}

// Falls back to "DE" before the core is built, after shutdown and while no settings state is
// available.
std::string L::lang() {
    PalomirAppHolder* holder = PalomirAppHolder::existing();
    if (!holder) return "DE";
    std::optional<ShellSettings> s = holder->app().settingsState();
    return s ? s->displayLanguage : std::string("DE");
}

}  // namespace brevanto::app
