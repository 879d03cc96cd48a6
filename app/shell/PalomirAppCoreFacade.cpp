#include "app/shell/PalomirAppCoreFacade.h"

#include "app/shell/BundleSeedSource.h"
#include "app/shell/FirebaseAnalyticsPort.h"

namespace brevanto::app {
namespace async = palomir::trainer::async;
namespace data = palomir::trainer::data;

namespace {

// The future of `f` with its value turned by `fn`; failures pass through.
template <class T, class R, class F>
async::Future<R> mapped(const async::Future<T>& f, F fn) {
    async::Promise<R> promise;
    auto out = promise.future();
    f.onComplete([promise, fn](const async::Outcome<T>& o) mutable {
        if (!o.ok()) {
            promise.setError(o.error());
            return;
        }
        if constexpr (std::is_void_v<R>) {
            fn(o.value());
            promise.setValue();
        } else {
            promise.setValue(fn(o.value()));
        }
    });
    return out;
}

std::optional<data::auth::SupabaseConfig> supabaseConfig(const FacadeArgs& args) {
    if (!args.supabaseConfig) return std::nullopt;
    return data::auth::SupabaseConfig{args.supabaseConfig->url, args.supabaseConfig->anonKey};
}

}  // namespace

PalomirAppCoreFacade::PalomirAppCoreFacade(const FacadeArgs& args)
    : guestStore_(args.supabaseConfig ? installKeychainStores() : nullptr),
      app_(std::make_unique<palomir::trainer::PalomirApp>(data::DriverFactory(), args.seedSource, supabaseConfig(args),
                                                          args.platform, args.deviceName, args.deviceLanguage,
                                                          args.analytics)) {}

std::optional<ShellSettings> PalomirAppCoreFacade::settingsState() const {
    return app_->settingsRepository()->state().value();
}

async::Future<void> PalomirAppCoreFacade::loadSettings() {
    return mapped<data::AppSettings, void>(app_->settingsRepository()->load(), [](const data::AppSettings&) {});
}

async::Future<int> PalomirAppCoreFacade::loadQuestions(bool force) {
    return mapped<std::int32_t, int>(app_->loadQuestions()->invoke(force), [](std::int32_t n) { return int(n); });
}

bool PalomirAppCoreFacade::hasSyncManager() const { return app_->syncManager() != nullptr; }

// Both only launch the sync manager's reconcile step and return at once.
void PalomirAppCoreFacade::syncOnAppForeground() {
    if (auto& sync = app_->syncManager()) sync->onAppForeground();
}
void PalomirAppCoreFacade::syncOnAppBackground() {
    if (auto& sync = app_->syncManager()) sync->onAppBackground();
}

async::Future<void> PalomirAppCoreFacade::touchDailyStreakNow() { return app_->touchDailyStreakNow(); }

bool PalomirAppCoreFacade::hasAuthRepository() const { return app_->authRepository() != nullptr; }

async::Future<bool> PalomirAppCoreFacade::hasCurrentProfile() {
    return mapped<std::optional<palomir::trainer::domain::UserProfile>, bool>(
        app_->authRepository()->currentProfile(),
        [](const std::optional<palomir::trainer::domain::UserProfile>& p) { return p.has_value(); });
}

std::optional<std::string> PalomirAppCoreFacade::anzeigeName() const { return app_->anzeigeName().value(); }

// The keychain store of guest credentials comes with the account screens;
// without it the core has no guest store, which it treats as "no guest yet".
void PalomirAppCoreFacade::installKeychainGuestCredentialStore() {
    // Offline there is no guest account to keep.
    if (guestStore_) app_->installGuestCredentialStore(guestStore_);
}

}  // namespace brevanto::app
