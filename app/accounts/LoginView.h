/*
 * Declares the sign-in screen and the shape of the host action it calls after a success. The host
 * passes in the core and two callbacks, and the screen drives everything else from its own
 * buttons. Its state can be read from outside, but changes only through private setters that
 * update the matching widget in the same step.
 */
#pragma once
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "app/accounts/AccountsCore.h"
#include "app/design/QVWrapText.h"

class QVBoxLayout;

namespace brevanto::app {
class QVAccentPillButton;
class ParallaxDrifter;

namespace accounts {
class BusySpinner;
class InputField;
class OutlinePillButton;
class TextButton;
}  // namespace accounts

// An asynchronous action without arguments: calls `done` when it has finished.
using AsyncAction = std::function<void(std::function<void()> done)>;

// Sign-in and registration by e-mail and password, resuming the stored guest
// account, and the link to the web password page.
class LoginView : public QWidget {
    Q_OBJECT
public:
    // Both callbacks are called without a check, so neither may be empty. `vorbelegteEmail` fills
    // the e-mail field on the first show, and only if the field is still empty then.
    LoginView(AccountsCore core, std::function<void()> onClose, AsyncAction onSignedIn, bool zeigeGastFortsetzen,
              std::optional<std::string> vorbelegteEmail, QWidget* parent = nullptr);

    // Failure message to the translated error line; logs the raw message.
    static std::string authErrorText(const AccountsCore& core, const std::string& message);

    // Stays true after a successful sign-in until the host's action has called `done`.
    bool isLoading() const { return loading_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    const std::optional<std::string>& infoMessage() const { return infoMessage_; }
    bool gastGespeichert() const { return gastGespeichert_; }

    accounts::InputField* emailField() const { return email_; }
    accounts::InputField* passwordField() const { return password_; }
    QVAccentPillButton* signInButton() const { return signIn_; }
    accounts::OutlinePillButton* registerButton() const { return register_; }
    accounts::OutlinePillButton* resumeButton() const { return resume_; }
    accounts::TextButton* forgotButton() const { return forgot_; }
    accounts::OutlinePillButton* setPasswordButton() const { return setPassword_; }
    accounts::TextButton* guestButton() const { return guest_; }
    QWidget* closeButton() const { return close_; }
    QWidget* resumeBlock() const { return resumeBlock_; }

protected:
    void showEvent(QShowEvent*) override;

private:
    bool validateEmailInput();
    std::string trimmedEmail() const;
    // Defined in the .cpp file, so it can be instantiated only there.
    template <class T>
    void runAuth(palomir::trainer::async::Future<palomir::trainer::domain::AuthResult<T>> request);
    void succeeded();
    void openPasswordPage();
    void gastNachsehen();
    void resumeGuest();
    void setLoading(bool on);
    void setError(std::optional<std::string> text);
    void setInfo(std::optional<std::string> text);
    void updateKeychainNote();
    void setGastGespeichert(bool on);

    // Copied into running requests, which may outlive this view.
    AccountsCore core_;
    std::function<void()> onClose_;
    AsyncAction onSignedIn_;
    bool zeigeGastFortsetzen_;
    std::optional<std::string> vorbelegteEmail_;

    bool loading_ = false;
    // What the two lines currently show; std::nullopt means the line is hidden.
    std::optional<std::string> errorMessage_, infoMessage_;
    bool gastGespeichert_ = false;
    // Keeps the address prefill and the guest lookup to the first show.
    bool shownOnce_ = false;

    // The widgets from here on belong to the Qt parent tree and are not deleted by hand.
    ParallaxDrifter* sky_;
    QWidget* close_;
    QWidget* resumeBlock_;
    accounts::OutlinePillButton* resume_;
    accounts::InputField* email_;
    accounts::InputField* password_;
    QVAccentPillButton* signIn_;
    accounts::OutlinePillButton* register_;
    accounts::TextButton* forgot_;
    QVWrapText* error_;
    // Sits in a wrapper that is hidden along with it; setError finds that wrapper through the
    // box's "wrap" property.
    QWidget* errorBox_;
    QVWrapText* info_;
    QVWrapText* keychainNote_;
    accounts::OutlinePillButton* setPassword_;
    accounts::TextButton* guest_;
    accounts::BusySpinner* spinner_;
};

}  // namespace brevanto::app
