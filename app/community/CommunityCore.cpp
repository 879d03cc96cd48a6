/*
 * Binds the facade's services to the callbacks the community screens use, so the repository and
 * the feed are looked up at each call and not once here.
 */
#include "app/community/CommunityCore.h"

#include "core/data/PalomirApp.h"

namespace brevanto::app {

CommunityCore CommunityCore::fromFacade(palomir::trainer::PalomirApp& facade, std::string supabaseUrl,
                                       std::shared_ptr<CommunityRegeln> regeln) {
    CommunityCore core;
    palomir::trainer::PalomirApp* app = &facade;
    core.accounts = AccountsCore::fromFacade(facade);
    core.repository = [app] { return app->communityRepository(); };
    core.profilFeed = [app](std::string sprache, int limit) {
        if (auto feed = app->profilFeed()) return feed->invoke(std::move(sprache), limit);
        return palomir::trainer::async::readyFuture(ProfilFeed{});
    };
    // The address is copied into the closure, so later calls return the value passed in here.
    core.supabaseUrl = [url = std::move(supabaseUrl)] { return url; };
    core.profileSaved = [app] { app->refreshMyProfile(); };
    core.regeln = std::move(regeln);
    return core;
}

}  // namespace brevanto::app
