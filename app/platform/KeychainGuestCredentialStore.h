#pragma once
#include <memory>

#include "app/platform/SecretStore.h"

namespace brevanto::app {

// The stored guest account in the secret store, one item.
class KeychainGuestCredentialStore final : public palomir::trainer::data::auth::GuestCredentialStore {
public:
    explicit KeychainGuestCredentialStore(std::shared_ptr<SecretStore> secrets) : secrets_(std::move(secrets)) {}
    palomir::trainer::async::Future<void> clear() override;
    palomir::trainer::async::Future<std::optional<std::string>> read() override;
    palomir::trainer::async::Future<void> write(std::string text) override;

    static constexpr const char* ITEM = "guest-account";

private:
    std::shared_ptr<SecretStore> secrets_;
};

}  // namespace brevanto::app

namespace brevanto::app {

// Puts the backend session and the guest credentials in one secret store:
// call before the core facade is built; install the returned store with
// PalomirApp::installGuestCredentialStore.
std::shared_ptr<KeychainGuestCredentialStore> installKeychainStores();

}  // namespace brevanto::app
