/*
 * Shows one account dialog at a time and keeps it in step with sheet_. setSheet either presents a
 * sheet or finishes the dialog on screen. Both ways of closing, by the program or by the user, end
 * in the finished handler and then in dismissed, which settles sheet_, takes over next_ and
 * presents again if a sheet is set. closingOurselves_ tells dismissed which side closed the
 * dialog.
 */
#include "app/accounts/AccountSheets.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/accounts/SecureGuestSheet.h"

namespace brevanto::app {

// The layout makes the dialog the parent of content, so content is deleted with it.
AccountSheetDialog::AccountSheetDialog(QWidget* parent, QWidget* content, QSize minimum, QSize ideal)
    : QDialog(parent), content_(content) {
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setMinimumSize(minimum);
    resize(ideal.expandedTo(minimum));
}

// Escape arrives here. An empty guard counts as permission.
void AccountSheetDialog::reject() {
    if (canDismiss_ && !canDismiss_()) return;
    QDialog::reject();
}

void AccountSheetDialog::closeEvent(QCloseEvent* e) {
    if (canDismiss_ && !canDismiss_()) {
        // Ignoring the event keeps the window open while the guard refuses.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

AccountSheets::AccountSheets(QWidget* host, AccountsCore core, AsyncAction onSignedIn, AsyncAction onAccountChanged)
    : QObject(host), host_(host), core_(std::move(core)), onSignedIn_(std::move(onSignedIn)),
      onAccountChanged_(std::move(onAccountChanged)) {
    // Still calls done, so a caller that waits for the completion is not left hanging.
    auto noop = [](std::function<void()> done) { done(); };
    if (!onSignedIn_) onSignedIn_ = noop;
    if (!onAccountChanged_) onAccountChanged_ = noop;
}

AccountSheets::~AccountSheets() {
    if (dialog_) {
        // Cut first, so that a late finished signal cannot reach a destroyed object.
        dialog_->disconnect(this);
        dialog_->deleteLater();
    }
}

void AccountSheets::setSheet(std::optional<AccountSheet> sheet) {
    sheet_ = std::move(sheet);
    emit sheetChanged();
    if (dialog_) {
        // Same identity: the sheet on screen stays; another one replaces it
        // once the current one has gone.
        if (sheet_ && sheet_->id() == presentedId_) return;
        dialog_->setCanDismiss({});
        // Set before done(), which emits finished while it runs: dismissed would otherwise take
        // this for a close by the user and reset the sheet_ just set.
        closingOurselves_ = true;
        dialog_->done(QDialog::Rejected);
        return;
    }
    if (sheet_) present();
}

void AccountSheets::setSchliessen(bool presented) {
    if (!presented && sheet_) setSheet(std::nullopt);
}

QWidget* AccountSheets::contentFor(const AccountSheet& sheet, QSize& minimum, QSize& ideal,
                                   std::function<bool()>& canDismiss) {
    QPointer<AccountSheets> self(this);
    auto close = [self] {
        if (self) self->setSchliessen(false);
    };
    if (sheet.kind == AccountSheet::Kind::signIn) {
        minimum = {520, 640};
        ideal = {640, 760};
        if (!core_.authRepositoryPresent()) {
            // Nothing to sign in to: the sheet closes itself as it appears.
            auto* empty = new QWidget;
            // Deferred until present has stored and shown the dialog. A direct call would clear
            // sheet_ while present still reads it, with no dialog there to close.
            QTimer::singleShot(0, empty, close);
            return empty;
        }
        auto onSignedIn = onSignedIn_;
        return new LoginView(core_, close, [onSignedIn](std::function<void()> done) { onSignedIn(std::move(done)); },
                             !sheet.ohneGast, sheet.email);
    }
    minimum = {560, 600};
    ideal = {640, 760};
    SecureGuestSheet::SignInRequest signIn;
    if (core_.authRepositoryPresent()) {
        signIn = [self](std::optional<std::string> email) {
            if (!self) return;
            // next_ has to be in place before the sheet is cleared, because dismissed picks it up
            // during that very call.
            self->next_ = AccountSheet::signIn(false, std::move(email));
            self->setSheet(std::nullopt);
        };
    }
    auto* content = new SecureGuestSheet(core_, close, onAccountChanged_, signIn);
    QPointer<SecureGuestSheet> guard(content);
    canDismiss = [guard] { return !guard || !guard->busy(); };
    return content;
}

void AccountSheets::present() {
    if (!sheet_ || dialog_) return;
    QSize minimum, ideal;
    std::function<bool()> canDismiss;
    QWidget* content = contentFor(*sheet_, minimum, ideal, canDismiss);
    QWidget* parent = host_ ? host_->window() : nullptr;
    dialog_ = new AccountSheetDialog(parent, content, minimum, ideal);
    dialog_->setCanDismiss(std::move(canDismiss));
    presentedId_ = sheet_->id();
    connect(dialog_, &QDialog::finished, this, [this] {
        // Deleted later, since the dialog is still emitting. dialog_ must be null before dismissed
        // runs, or present would return at once.
        if (auto* d = dialog_.data()) d->deleteLater();
        dialog_ = nullptr;
        presentedId_.clear();
        dismissed();
    });
    dialog_->show();
}

// Runs once a presented sheet has gone, however it went.
void AccountSheets::dismissed() {
    // Closed by the user or the platform: that writes false to the binding.
    if (!std::exchange(closingOurselves_, false)) sheet_.reset();
    // A waiting next_ wins over sheet_ and is emptied, so it is presented once.
    if (next_) sheet_ = std::exchange(next_, std::nullopt);
    emit sheetChanged();
    if (sheet_) present();
}

}  // namespace brevanto::app
