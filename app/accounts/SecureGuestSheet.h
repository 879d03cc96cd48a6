/*
 * Declares a form widget that keeps its state in four flags and an optional message, which callers
 * can read but not set. sichern() is the public way to start an attempt; the accessors for state
 * and child controls let a host follow it. The account core and the callbacks are stored as
 * members, so the sheet does not depend on the caller keeping its arguments alive.
 */
#pragma once
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "app/accounts/AccountsCore.h"
#include "app/accounts/LoginView.h"

namespace brevanto::app {

// Turns the signed-in guest account into an e-mail account.
class SecureGuestSheet : public QWidget {
    Q_OBJECT
public:
    using SignInRequest = std::function<void(std::optional<std::string>)>;

    // `close` ends the presentation; without `onSignInRequested` the sheet
    // offers no sign-in buttons.
    SecureGuestSheet(AccountsCore core, std::function<void()> close, AsyncAction onAccountChanged,
                     SignInRequest onSignInRequested, QWidget* parent = nullptr);

    bool busy() const { return busy_; }
    bool fertig() const { return fertig_; }
    bool emailVergeben() const { return emailVergeben_; }
    bool anmeldenNoetig() const { return anmeldenNoetig_; }
    // A reference to the member, so it is valid only as long as the sheet and shows later changes.
    const std::optional<std::string>& message() const { return message_; }
    // The trimmed address, none when that leaves nothing.
    std::optional<std::string> eingegebeneAdresse() const;

    accounts::InputField* emailField() const { return email_; }
    accounts::InputField* passwordField() const { return password_; }
    QVAccentPillButton* submitButton() const { return submit_; }
    accounts::TextButton* laterButton() const { return later_; }
    QVAccentPillButton* closeButton() const { return close_; }
    accounts::OutlinePillButton* signInInsteadButton() const { return signInInstead_; }
    QVAccentPillButton* signInButton() const { return signIn_; }

    // The securing attempt (the submit button).
    void sichern();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void abmeldenUndAnmelden(SignInRequest weiter);
    void finishSecured(const std::string& adresse, std::function<void(std::string)> report);
    void setBusy(bool on);
    void setMessage(std::optional<std::string> text);
    void refresh();

    AccountsCore core_;
    std::function<void()> close_fn_;
    AsyncAction onAccountChanged_;
    // May be empty, which is a valid choice; test it before a call, because calling an empty
    // std::function throws std::bad_function_call.
    SignInRequest onSignInRequested_;

    bool busy_ = false;
    bool fertig_ = false;
    bool emailVergeben_ = false;
    bool anmeldenNoetig_ = false;
    std::optional<std::string> message_;

    // Unlike the flags, these pointers have no default value, so the constructor has to set them
    // before anything reads them.
    accounts::InputField* email_;
    accounts::InputField* password_;
    QVWrapText* messageLine_;
    accounts::OutlinePillButton* signInInstead_;
    QVAccentPillButton* signIn_;
    QVAccentPillButton* submit_;
    accounts::TextButton* later_;
    QVAccentPillButton* close_;
};

}  // namespace brevanto::app
