#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/accounts/AccountsCore.h"
#include "core/data/community/CommunityRepository.h"
#include "core/data/community/ProfilFeedUseCase.h"

namespace brevanto::app {

class CommunityRegeln;

// What the community screens read and call of the core. The shell fills it
// from the facade; tests hand in a fake repository. Every getter is read
// afresh before each action, as the facade hands things out.
struct CommunityCore {
    using Repository = palomir::trainer::data::community::CommunityRepository;
    using ProfilFeed = palomir::trainer::usecase::ProfilFeed;

    AccountsCore accounts;
    // Null without a backend configuration: no community.
    std::function<std::shared_ptr<Repository>()> repository;
    // The own activity feed; empty function: every feed is empty.
    std::function<AccountsCore::Future<ProfilFeed>(std::string sprache, int limit)> profilFeed;
    // The configured backend address; avatars load only from its host.
    std::function<std::string()> supabaseUrl;
    // A pilot name was saved: the core reloads the profile the home
    // screen's signed-in line takes its name from. Empty: nothing to reload.
    std::function<void()> profileSaved;
    // Who accepted the community rules; one store for every screen.
    std::shared_ptr<CommunityRegeln> regeln;

    // Over the core facade, which must outlive every screen built with it.
    static CommunityCore fromFacade(palomir::trainer::PalomirApp& app, std::string supabaseUrl,
                                    std::shared_ptr<CommunityRegeln> regeln);

    std::shared_ptr<Repository> repo() const { return repository ? repository() : nullptr; }
    std::string lang() const { return accounts.lang(); }
    std::string text(const char* key) const { return accounts.text(key); }
    std::string backendUrl() const { return supabaseUrl ? supabaseUrl() : std::string(); }
};

}  // namespace brevanto::app
