/*
 * Supplies the two control pieces of the community screens: a runner for callback-style steps and
 * the decision on entry between a session and a provided account. Control moves on only when a
 * step calls its continuation, so a step that drops it ends the flow there.
 */
#include "app/community/CommunityFlow.h"

#include <memory>

#include "app/platform/GuiDelivery.h"

namespace brevanto::app::community {

using palomir::trainer::async::Outcome;
using palomir::trainer::domain::UserProfile;

namespace {
// Lives as long as the step under way holds on to its `next`.
struct Runner : std::enable_shared_from_this<Runner> {
    std::vector<Step> steps;
    Done done;
    std::size_t at = 0;
    void go() {
        if (at == steps.size()) {
            if (done) done();
            return;
        }
        // The continuation owns the runner, which nothing else does once inTurn has returned. The
        // index moves on before the step runs, because a step may call its continuation at once
        // and so re-enter go().
        auto self = shared_from_this();
        steps[at++]([self] { self->go(); });
    }
};
}  // namespace

void inTurn(std::vector<Step> steps, Done done) {
    auto r = std::make_shared<Runner>();
    r->steps = std::move(steps);
    r->done = std::move(done);
    r->go();
}

void eintreten(QObject* receiver, const CommunityCore& core, const std::string& quelle, const char* hinweisKey, Eintritt e) {
    // Taken by value, since the callbacks below run after this function has returned and the
    // caller's references may be gone.
    const AccountsCore accounts = core.accounts;
    const std::string hinweis = core.text(hinweisKey);
    auto provide = [receiver, accounts, quelle, hinweis, e] {
        auto ask = [receiver, accounts, quelle, hinweis, e] {
            e.vorBereitstellen([receiver, accounts, quelle, hinweis, e] {
                gui::onGui(receiver, GuestAccounts::communityBereitstellen(accounts, quelle),
                           [receiver, accounts, hinweis, e](const Outcome<GuestAccounts::GuestAccountResult>& o) {
                               GuestAccounts::problemNachBereitstellen(receiver, accounts, o.value(), hinweis,
                                                                       e.bereitgestellt);
                           });
            });
        };
        // Whether the keyring keeps a new guest must be known before one is
        // made: the first call to it may still be under way.
        if (!accounts.checkSecrets) return ask();
        gui::onGui(receiver, accounts.checkSecrets(), [ask](const Outcome<void>&) { ask(); });
    };
    if (!accounts.authRepositoryPresent()) {
        provide();
        return;
    }
    // A failed lookup counts as no session and leads to providing an account, just as an empty
    // profile does.
    gui::onGui(receiver, accounts.currentProfile(), [e, provide](const Outcome<std::optional<UserProfile>>& o) {
        if (!o.error() && o.value()) e.mitSitzung();
        else provide();
    });
}

}  // namespace brevanto::app::community
