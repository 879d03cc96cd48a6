#pragma once
#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

#include "app/accounts/AccountsCore.h"
#include "app/accounts/LoginView.h"

namespace brevanto::app {

// The two account dialogs a screen can ask for.
struct AccountSheet {
    enum class Kind { signIn, sichern };
    Kind kind = Kind::signIn;
    bool ohneGast = false;             // signIn: hide the stored-guest offer
    std::optional<std::string> email;  // signIn: pre-fills the e-mail field

    static AccountSheet signIn(bool ohneGast = false, std::optional<std::string> email = std::nullopt) {
        return {Kind::signIn, ohneGast, std::move(email)};
    }
    static AccountSheet sichern() { return {Kind::sichern, false, std::nullopt}; }
    // The identity the sheet is presented under: payloads do not count.
    std::string id() const { return kind == Kind::signIn ? "signIn" : "sichern"; }
    bool operator==(const AccountSheet&) const = default;
};

// A window-modal sheet that refuses to be dismissed while `canDismiss` says no.
class AccountSheetDialog : public QDialog {
    Q_OBJECT
public:
    AccountSheetDialog(QWidget* parent, QWidget* content, QSize minimum, QSize ideal);
    void setCanDismiss(std::function<bool()> canDismiss) { canDismiss_ = std::move(canDismiss); }
    QWidget* content() const { return content_; }
    void reject() override;

protected:
    void closeEvent(QCloseEvent*) override;

private:
    QWidget* content_;
    std::function<bool()> canDismiss_;
};

// Presents the sheet a screen keeps in `sheet`, closes it through the same
// state, and moves on to `next` once the current one has gone.
class AccountSheets : public QObject {
    Q_OBJECT
public:
    AccountSheets(QWidget* host, AccountsCore core, AsyncAction onSignedIn = {}, AsyncAction onAccountChanged = {});
    ~AccountSheets() override;

    const std::optional<AccountSheet>& sheet() const { return sheet_; }
    void setSheet(std::optional<AccountSheet> sheet);
    const std::optional<AccountSheet>& next() const { return next_; }
    void setNext(std::optional<AccountSheet> next) { next_ = std::move(next); }

    // The presentation binding handed to the sheets: true while a sheet is
    // set; writing false clears it, writing true does nothing.
    bool schliessen() const { return sheet_.has_value(); }
    void setSchliessen(bool presented);

    AccountSheetDialog* presented() const { return dialog_; }

signals:
    void sheetChanged();

private:
    void present();
    void dismissed();
    QWidget* contentFor(const AccountSheet& sheet, QSize& minimum, QSize& ideal, std::function<bool()>& canDismiss);

    QPointer<QWidget> host_;
    AccountsCore core_;
    AsyncAction onSignedIn_, onAccountChanged_;
    std::optional<AccountSheet> sheet_, next_;
    QPointer<AccountSheetDialog> dialog_;
    std::string presentedId_;
    bool closingOurselves_ = false;
};

}  // namespace brevanto::app
