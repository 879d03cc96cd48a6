/*
 * Obtains an account for the community screens and turns the outcome into a problem to show, or
 * none. communityBereitstellen delivers and reports the result; problemNachBereitstellen then
 * starts a SessionWaiter, which asks sitzungSteht repeatedly until a session stands or time runs
 * out, and lets communityProblem choose the text and flags. Errors in a future do not travel on:
 * they become a Failed result or false. The state of a wait lives in its waiter, which deletes
 * itself at the end.
 */
#include "app/accounts/GuestAccounts.h"

#include <QTimer>

#include <memory>

#include "app/platform/GuiDelivery.h"

namespace brevanto::app {
namespace guest = palomir::trainer::data::auth::guest;
using palomir::trainer::data::auth::isSignedIn;
using palomir::trainer::data::auth::isTransient;

// std::visit needs an overload for each alternative, so a new result type does not compile until
// it has a code here. Failed carries its reason along: "cancelled" becomes "failed_cancelled".
std::string GuestAccounts::code(const GuestAccountResult& result) {
    struct Code {
        std::string operator()(const guest::AlreadySignedIn&) const { return "already_signed_in"; }
        std::string operator()(const guest::ResumedGuest&) const { return "resumed"; }
        std::string operator()(const guest::CreatedGuest&) const { return "created"; }
        std::string operator()(const guest::NoStoredGuest&) const { return "no_stored_guest"; }
        std::string operator()(const guest::CredentialsRejected&) const { return "credentials_rejected"; }
        std::string operator()(const guest::OtherAccountOnDevice&) const { return "other_account_on_device"; }
        std::string operator()(const guest::Disabled&) const { return "disabled"; }
        std::string operator()(const guest::RateLimited&) const { return "rate_limited"; }
        std::string operator()(const guest::Failed& f) const { return "failed_" + f.reason; }
    };
    return std::visit(Code{}, result);
}

AccountsCore::Future<AccountsCore::GuestAccountResult> GuestAccounts::communityBereitstellen(
    const AccountsCore& core, const std::string& quelle) {
    palomir::trainer::async::Promise<GuestAccountResult> done;
    auto future = done.future();
    // Holds copies of core and quelle, since the result can arrive after the caller's references
    // are gone.
    auto finish = [done, core, quelle](GuestAccountResult result) mutable {
        if (!std::holds_alternative<guest::AlreadySignedIn>(result)) {
            // The code is read before the result is moved into the promise below.
            core.send("guest_account", {{"result", code(result)}, {"source", quelle}});
        }
        done.setValue(std::move(result));
    };
    if (!core.ensureCommunityAccount) {
        // communityProblem compares against this exact reason to show the caller's hint instead of
        // the general failure text; change both together.
        finish(guest::Failed{"guest_accounts_unavailable"});
        return future;
    }
    core.ensureCommunityAccount().onComplete([finish](const palomir::trainer::async::Outcome<GuestAccountResult>& o) mutable {
        // Any error of the future is reported under the one reason "cancelled".
        if (o.error()) finish(guest::Failed{"cancelled"});
        else finish(o.value());
    });
    return future;
}

// False covers a missing repository, a failed request and an answer without a profile alike.
AccountsCore::Future<bool> GuestAccounts::sitzungSteht(const AccountsCore& core) {
    palomir::trainer::async::Promise<bool> done;
    auto future = done.future();
    if (!core.authRepositoryPresent() || !core.currentProfile) {
        done.setValue(false);
        return future;
    }
    core.currentProfile().onComplete([done](const auto& o) mutable {
        done.setValue(!o.error() && o.value().has_value());
    });
    return future;
}

// Answers at once from local state, where sitzungSteht has to wait for a profile.
bool GuestAccounts::authStateAngemeldet(const AccountsCore& core) {
    return core.authRepositoryPresent() && core.authenticatedNow && core.authenticatedNow();
}

// The order of the branches matters: a transient failure must be caught before the general failure
// branch, which would also match it and give another text and other flags.
GuestAccounts::Problem GuestAccounts::communityProblem(const AccountsCore& core, const GuestAccountResult& result,
                                                       const std::string& hinweis, bool hatSitzung) {
    const bool backend = core.authRepositoryPresent();
    const auto* failed = std::get_if<guest::Failed>(&result);
    if (isSignedIn(result)) {
        // Signed in with a session is the one case without a problem. Without the session, the
        // result is treated like a transient failure.
        if (hatSitzung) return std::nullopt;
        return CommunityKontoProblem{core.text("community.loadFailed"), true, true, false, false};
    }
    if (failed && isTransient(*failed)) {
        return CommunityKontoProblem{core.text("community.loadFailed"), true, true, false, false};
    }
    if (std::holds_alternative<guest::RateLimited>(result)) {
        return CommunityKontoProblem{core.text("guest.error.rateLimited"), false, false, backend, false};
    }
    if (failed && failed->reason != "guest_accounts_unavailable") {
        return CommunityKontoProblem{core.text("guest.error.failed"), false, true, backend, false};
    }
    if (std::holds_alternative<guest::OtherAccountOnDevice>(result)) {
        return CommunityKontoProblem{hinweis, false, false, backend, true};
    }
    // The caller's hint serves every result that no branch above has taken.
    return CommunityKontoProblem{hinweis, false, false, backend, false};
}

void GuestAccounts::problemNachBereitstellen(QObject* receiver, const AccountsCore& core,
                                             const GuestAccountResult& result, const std::string& hinweis,
                                             std::function<void(Problem)> done, std::chrono::milliseconds step,
                                             std::chrono::milliseconds wait) {
    // A child of the receiver: the wait ends with the screen that asked.
    auto* waiter = new SessionWaiter(receiver, core, result, hinweis, std::move(done), step, wait);
    waiter->check();
}

// Takes everything by value, because the wait outlasts the call that started it.
SessionWaiter::SessionWaiter(QObject* parent, AccountsCore core, GuestAccounts::GuestAccountResult result, std::string hinweis,
                             std::function<void(GuestAccounts::Problem)> done, std::chrono::milliseconds step,
                             std::chrono::milliseconds wait)
    : QObject(parent), core_(std::move(core)), result_(std::move(result)), hinweis_(std::move(hinweis)),
      done_(std::move(done)), step_(step), wait_(wait) {}

// One round of the wait. With a step of 500 ms and a wait of 3 s, a first answer after 1 s puts
// the deadline at 4 s; until then each answer without a session schedules another round.
void SessionWaiter::check() {
    gui::onGui(this, GuestAccounts::sitzungSteht(core_), [this](const palomir::trainer::async::Outcome<bool>& o) {
        bool hatSitzung = !o.error() && o.value();
        auto now = std::chrono::steady_clock::now();
        // The deadline counts from the first answer.
        if (!deadline_) deadline_ = now + wait_;
        // Only a signed-in result is worth waiting for; any other one is settled by the first
        // answer.
        if (isSignedIn(result_) && !hatSitzung && now < *deadline_) {
            QTimer::singleShot(step_, this, &SessionWaiter::check);
            return;
        }
        // done may destroy the receiver and this waiter with it. So the callback moves to a local,
        // the problem is worked out first, and no member is touched after the call.
        auto done = std::move(done_);
        auto problem = GuestAccounts::communityProblem(core_, result_, hinweis_, hatSitzung);
        deleteLater();
        done(std::move(problem));
    });
}

}  // namespace brevanto::app
