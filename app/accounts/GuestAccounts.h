#pragma once
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/accounts/AccountsCore.h"

namespace brevanto::app {

// What stands between a community screen and its content, drawn as one
// account banner. None means the account is usable.
struct CommunityKontoProblem {
    std::string text;            // already in the display language
    bool voruebergehend = false;  // a connection problem, not an account one
    bool erneut = false;          // offer "common.retry"
    bool anmelden = false;        // offer "paywall.signInCta"
    bool ohneGast = false;        // the sign-in sheet hides the stored guest
    bool operator==(const CommunityKontoProblem&) const = default;
};

// The community screens' thin layer over providing an account.
struct GuestAccounts {
    using GuestAccountResult = AccountsCore::GuestAccountResult;
    using Problem = std::optional<CommunityKontoProblem>;

    // Analytics code of a result ("created", "failed_network", …).
    static std::string code(const GuestAccountResult& result);

    // Provides a community-capable account and reports the attempt (an
    // existing sign-in is not reported). Never fails: a failed call gives
    // Failed("cancelled").
    static AccountsCore::Future<GuestAccountResult> communityBereitstellen(const AccountsCore& core,
                                                                          const std::string& quelle);
    // Whether a signed-in profile is there now.
    static AccountsCore::Future<bool> sitzungSteht(const AccountsCore& core);
    static bool authStateAngemeldet(const AccountsCore& core);

    static Problem communityProblem(const AccountsCore& core, const GuestAccountResult& result,
                                    const std::string& hinweis, bool hatSitzung);

    // Judges a freshly provided account, giving its session up to `wait` (in
    // `step`s) to show up. `done` runs on the GUI thread, and not at all once
    // `receiver` is gone.
    static void problemNachBereitstellen(QObject* receiver, const AccountsCore& core, const GuestAccountResult& result,
                                         const std::string& hinweis, std::function<void(Problem)> done,
                                         std::chrono::milliseconds step = std::chrono::milliseconds(250),
                                         std::chrono::milliseconds wait = std::chrono::milliseconds(3000));
};

// One running wait of problemNachBereitstellen.
class SessionWaiter : public QObject {
    Q_OBJECT
public:
    SessionWaiter(QObject* parent, AccountsCore core, GuestAccounts::GuestAccountResult result, std::string hinweis,
                  std::function<void(GuestAccounts::Problem)> done, std::chrono::milliseconds step,
                  std::chrono::milliseconds wait);
    void check();

private:
    AccountsCore core_;
    GuestAccounts::GuestAccountResult result_;
    std::string hinweis_;
    std::function<void(GuestAccounts::Problem)> done_;
    std::chrono::milliseconds step_, wait_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace brevanto::app
