#pragma once
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "app/accounts/AccountSheets.h"
#include "app/community/CommunityHubModel.h"

class QAbstractButton;
class QVBoxLayout;

namespace brevanto::app {
class CommunityAvatar;
class QVText;
class QVWrapText;
}

namespace brevanto::app::community {

class ToggleSwitch;

// What the hub's slot asks of the hub.
struct SlotActions {
    std::function<void(AccountSheet)> sheet;  // show an account sheet
    std::function<void()> usernameSheet;      // show the pilot-name sheet
};

// Who the student is in the community: pilot name, the board opt-in and, for
// a guest, the way to secure the account. Built once and updated in place,
// so the switch keeps the focus while it is turned.
class IdentityCard : public QWidget {
public:
    IdentityCard(CommunityHubModel& model, SlotActions actions, QWidget* parent);
    void sync();

private:
    void syncName();

    CommunityHubModel& model_;
    QWidget* named_;
    QVBoxLayout* namedRow_;
    CommunityAvatar* avatar_ = nullptr;
    std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>> avatarOf_;
    QVText* name_;
    QWidget* unnamed_;
    ToggleSwitch* toggle_;
    QVWrapText* error_;
    QWidget* guestLine_;
};

// The banner slot at the top of the hub: the first row of preparing,
// account problem, sign-in, load failed and identity that applies. Each row
// is built once; only the account problem's banner follows its problem.
class HubSlot : public QWidget {
public:
    HubSlot(CommunityHubModel& model, SlotActions actions, QWidget* parent);
    void sync();

private:
    QWidget* kontoBanner(const CommunityKontoProblem& p);
    QWidget* signInBanner();
    QWidget* loadFailedBanner();

    CommunityHubModel& model_;
    SlotActions actions_;
    QVBoxLayout* col_;
    QWidget* preparing_;
    QWidget* konto_ = nullptr;
    std::optional<CommunityKontoProblem> kontoOf_;
    QWidget* signIn_;
    QWidget* loadFailed_;
    QWidget* identity_;
    IdentityCard* card_;
};

}  // namespace brevanto::app::community
