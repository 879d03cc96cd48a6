#include "app/platform/KeychainGuestCredentialStore.h"

#include "app/platform/AuthLinks.h"

#include "core/data/auth/StoredGuest.h"

namespace brevanto::app {

namespace async = palomir::trainer::async;

async::Future<void> KeychainGuestCredentialStore::clear() {
    secrets_->remove(ITEM);
    return async::readyFuture();
}

async::Future<std::optional<std::string>> KeychainGuestCredentialStore::read() {
    auto r = secrets_->read(ITEM);
    switch (r.kind) {
        case SecretStore::Kind::Found: return async::readyFuture(std::optional<std::string>(r.value));
        case SecretStore::Kind::Missing: return async::readyFuture(std::optional<std::string>{});
        case SecretStore::Kind::Unavailable: break;
    }
    return async::readyFuture(
        std::optional<std::string>(std::string(palomir::trainer::data::auth::GUEST_STORE_UNAVAILABLE)));
}

async::Future<void> KeychainGuestCredentialStore::write(std::string text) {
    secrets_->write(ITEM, text);
    return async::readyFuture();
}

}  // namespace brevanto::app

#include <atomic>
#include <vector>

#include "core/data/auth/SupabaseBackendClient.h"

namespace brevanto::app {

namespace {
// Leaked on purpose: read from any thread until the process ends.
std::atomic<SecretStore*>& installedSecrets() {
    static auto* slot = new std::atomic<SecretStore*>(nullptr);
    return *slot;
}
}  // namespace

bool secretsForgottenAtQuit() {
    SecretStore* s = installedSecrets().load();
    return s && s->inMemoryOnly();
}

void probeSecrets() {
    if (SecretStore* s = installedSecrets().load()) s->probe();
}

std::shared_ptr<KeychainGuestCredentialStore> installKeychainStores() {
    // The store lives as long as the process: the session store and the
    // screens may ask it until the very end.
    static auto* kept = new std::vector<std::shared_ptr<SecretStore>>();
    auto secrets = std::make_shared<SecretStore>();
    kept->push_back(secrets);
    installedSecrets().store(secrets.get());
    palomir::trainer::data::auth::BackendClientOptions options;
    options.store = std::make_shared<KeychainSessionStore>(secrets);
    // Identity linking continues in the browser.
    options.openLink = openBackendLinkInBrowser;
    palomir::trainer::data::auth::setDefaultBackendClientOptions(std::move(options));
    return std::make_shared<KeychainGuestCredentialStore>(secrets);
}

}  // namespace brevanto::app
