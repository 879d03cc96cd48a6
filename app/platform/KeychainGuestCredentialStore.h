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

// True once the installed secret store keeps what it is given in memory only
// (no Secret Service, or one that failed or did not answer): a sign-in then
// ends with the run. False while none is installed.
bool secretsForgottenAtQuit();
// Blocking: lets the installed store ask the Secret Service once if it has
// not yet, so that secretsForgottenAtQuit is known before a sign-in is kept.
void probeSecrets();

}  // namespace brevanto::app
