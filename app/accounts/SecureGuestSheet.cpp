/*
 * Lets a guest attach an e-mail address and password to the account, and shows what came of it.
 * Submitting checks the input, sends one request and sorts the result into a finished state, which
 * replaces the form with a message and a close button, or a failure, which keeps the form open.
 * All handlers merely set flags and a message; refresh then derives the whole display from them.
 * The busy flag spans the request and the host's follow-up work, so a second submission or
 * sign-out cannot start in between.
 */
#include "app/accounts/SecureGuestSheet.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include "app/accounts/AccountWidgets.h"
#include "app/design/AccentPill.h"
#include "app/design/ErrorInk.h"
#include "app/platform/GuiDelivery.h"

namespace brevanto::app {
namespace {
namespace secure = palomir::trainer::data::auth::secure;
using palomir::trainer::async::Outcome;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Counts grapheme clusters, so an emoji made of several code points is one character; an empty
// text gives 0.
int characters(const QString& s) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int n = 0;
    while (finder.toNextBoundary() != -1) ++n;
    return n;
}

}  // namespace

SecureGuestSheet::SecureGuestSheet(AccountsCore core, std::function<void()> close, AsyncAction onAccountChanged,
                                   SignInRequest onSignInRequested, QWidget* parent)
    : QWidget(parent), core_(std::move(core)), close_fn_(std::move(close)),
      onAccountChanged_(std::move(onAccountChanged)), onSignInRequested_(std::move(onSignInRequested)) {
    setObjectName("SecureGuestSheet");
    using namespace accounts;
    auto L = [this](const char* key) { return q(core_.text(key)); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* column = new QWidget;
    column->setAttribute(Qt::WA_TranslucentBackground);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(14);

    auto* symbolWrap = new QVBoxLayout;
    symbolWrap->setContentsMargins(0, 8, 0, 0);
    symbolWrap->addWidget(new SymbolView(symbols::lockShield, role::accentText, QSize(34, 38), column), 0,
                          Qt::AlignHCenter);
    col->addLayout(symbolWrap);
    auto* title = new QVWrapText(L("guest.settings.secureCta"), QVTextStyle::title3(QFont::Bold), role::text, Qt::AlignHCenter, column);
    col->addWidget(title);
    col->addWidget(new QVWrapText(L("guest.secure.body"), QVTextStyle::subheadline(), role::softText, Qt::AlignHCenter, column));

    email_ = new InputField(L("login.email"), false, column);
    email_->setObjectName("emailField");
    col->addWidget(email_);
    password_ = new InputField(L("login.password"), true, column);
    password_->setObjectName("passwordField");
    col->addWidget(password_);

    messageLine_ = new QVWrapText({}, QVTextStyle::caption(QFont::DemiBold), role::accentText, Qt::AlignHCenter, column);
    messageLine_->setObjectName("messageLine");
    col->addWidget(messageLine_);

    signInInstead_ = new OutlinePillButton(L("guest.secure.signInInstead"), column);
    signInInstead_->setObjectName("signInInsteadButton");
    signInInstead_->setFullWidth(true);
    // For an address that is already taken: the guest is signed out first, and then the sign-in
    // opens with the typed address.
    connect(signInInstead_, &QAbstractButton::clicked, this, [this] { abmeldenUndAnmelden(onSignInRequested_); });
    col->addWidget(signInInstead_);

    signIn_ = new QVAccentPillButton(L("paywall.signInCta"), column);
    signIn_->setObjectName("signInButton");
    signIn_->setFullWidth(true);
    // For a secured account without a session there is nothing to sign out of, so the request goes
    // straight to the host.
    connect(signIn_, &QAbstractButton::clicked, this, [this] {
        if (onSignInRequested_) onSignInRequested_(eingegebeneAdresse());
    });
    col->addWidget(signIn_);

    submit_ = new QVAccentPillButton(L("guest.secure.submit"), column);
    submit_->setObjectName("submitButton");
    submit_->setFullWidth(true);
    connect(submit_, &QAbstractButton::clicked, this, &SecureGuestSheet::sichern);
    col->addWidget(submit_);
    later_ = new TextButton(L("guest.secure.later"), QVTextStyle::subheadline(QFont::Medium), role::softText, column);
    later_->setObjectName("laterButton");
    connect(later_, &QAbstractButton::clicked, this, [this] { close_fn_(); });
    col->addWidget(later_, 0, Qt::AlignHCenter);

    close_ = new QVAccentPillButton(L("common.close"), column);
    close_->setObjectName("closeButton");
    close_->setFullWidth(true);
    connect(close_, &QAbstractButton::clicked, this, [this] { close_fn_(); });
    col->addWidget(close_);
    col->addStretch(1);

    scroll->setWidget(accounts::centredColumn(column, 840));
    // setWidget turns on the column's fill; drawn translucent, that fill
    // would hide this sheet's gradient and leave the window black.
    scroll->widget()->setAutoFillBackground(false);
    // Sets the initial visibility; until this call the widgets of all states would appear
    // together.
    refresh();
}

// A blank field gives std::nullopt, so the sign-in is not prefilled with an empty text.
std::optional<std::string> SecureGuestSheet::eingegebeneAdresse() const {
    QString t = email_->text().trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

// Old results are cleared before the checks, so a message about a taken address does not survive a
// new attempt. The checks stop at the first failure and leave busy_ false, so the user can correct
// the input right away.
void SecureGuestSheet::sichern() {
    if (busy_) return;
    std::string adresse = email_->text().trimmed().toStdString();
    std::string password = password_->text().toStdString();
    setMessage(std::nullopt);
    emailVergeben_ = false;
    refresh();
    if (adresse.find('@') == std::string::npos) return setMessage(core_.text("login.errEmail"));
    // The minimum is 8 perceived characters: seven letters and one emoji pass, seven letters alone
    // do not.
    if (characters(password_->text()) < 8) return setMessage(core_.text("guest.secure.weakPassword"));
    if (!core_.guestManagerPresent() || !core_.secureGuestAccount) return setMessage(core_.text("guest.secure.failed"));

    setBusy(true);
    QPointer<SecureGuestSheet> self(this);
    gui::onGui(this, core_.secureGuestAccount(adresse, password),
               [this, self, adresse](const Outcome<AccountsCore::SecureGuestResult>& o) {
        if (o.error()) {
            setMessage(core_.text("guest.secure.failed"));
            setBusy(false);
            return;
        }
        // Ends an attempt: sends the analytics code and releases the form. It may run long after
        // this callback, once the host has finished, hence the test that the sheet still exists.
        auto report = [self](std::string code) {
            if (!self) return;
            self->core_.send("guest_secure", {{"result", code}});
            self->setBusy(false);
        };
        const auto& r = o.value();
        if (std::holds_alternative<secure::Secured>(r)) {
            // Set before setMessage, whose refresh reads it to hide the form and pick the message
            // colour.
            fertig_ = true;
            password_->setText({});
            setMessage(replaceEvery(core_.text("guest.secure.done"), "{email}", adresse));
            finishSecured(adresse, report);
            return;
        }
        if (const auto* pending = std::get_if<secure::ConfirmationPending>(&r)) {
            fertig_ = true;
            // The password is no longer needed and does not stay in the hidden field.
            password_->setText({});
            // Uses the address from the result, not the one typed in.
            setMessage(replaceEvery(core_.text("guest.secure.confirmPending"), "{email}", pending->email));
            // The report waits for the host, so the sheet stays busy until the account change has
            // been taken in.
            onAccountChanged_([report] { report("confirmation_pending"); });
            return;
        }
        if (std::holds_alternative<secure::NotGuest>(r)) {
            // An account that is no longer a guest has nothing left to secure, so this ends like a
            // success: the form goes and the close button appears.
            fertig_ = true;
            setMessage(core_.text("guest.secure.alreadySecured"));
            onAccountChanged_([report] { report("not_guest"); });
            return;
        }
        // The remaining results keep the form open. This code stands if none of the cases below
        // applies.
        std::string code = "failed";
        if (std::holds_alternative<secure::EmailTaken>(r)) {
            // Together with a sign-in callback this brings up the button for signing in with that
            // address instead.
            emailVergeben_ = true;
            setMessage(core_.text("guest.secure.emailTaken"));
            code = "email_taken";
        } else if (std::holds_alternative<secure::WeakPassword>(r)) {
            setMessage(core_.text("guest.secure.weakPassword"));
            code = "weak_password";
        } else if (std::holds_alternative<secure::InvalidEmail>(r)) {
            setMessage(core_.text("login.errEmail"));
            code = "invalid_email";
        } else if (const auto* f = std::get_if<secure::Failed>(&r)) {
            if (f->reason == "network") setMessage(core_.text("redeem.error.network"));
            else if (f->reason == "rate_limited") setMessage(core_.text("redeem.error.rateLimited"));
            else setMessage(core_.text("guest.secure.failed"));
            // The reason becomes part of the code: "network" gives "failed_network".
            code = "failed_" + f->reason;
        } else {
            setMessage(core_.text("guest.secure.failed"));
        }
        report(code);
    });
}

// After a secured account: tell the host, then learn whether a session stands.
void SecureGuestSheet::finishSecured(const std::string& /*adresse*/, std::function<void(std::string)> report) {
    QPointer<SecureGuestSheet> self(this);
    onAccountChanged_([self, report] {
        if (!self) return;
        // Without a way to ask for the profile the session counts as missing, and the sign-in
        // button is offered.
        if (!self->core_.authRepositoryPresent() || !self->core_.currentProfile) {
            self->anmeldenNoetig_ = true;
            self->refresh();
            return report("secured_signed_out");
        }
        gui::onGui(self.data(), self->core_.currentProfile(), [self, report](const auto& o) {
            // A failed query and an empty profile both count as no session.
            bool session = !o.error() && o.value().has_value();
            if (!session) self->anmeldenNoetig_ = true;
            self->refresh();
            report(session ? "secured" : "secured_signed_out");
        });
    });
}

// Signs out, lets the host take in the change and only then passes the address to `weiter`. The
// order matters: the sign-in must not open while the guest session is still in place.
void SecureGuestSheet::abmeldenUndAnmelden(SignInRequest weiter) {
    if (busy_) return;
    setBusy(true);
    QPointer<SecureGuestSheet> self(this);
    auto handOver = [self, weiter] {
        if (!self) return;
        self->onAccountChanged_([self, weiter] {
            if (!self) return;
            self->setBusy(false);
            // Read from the field only now; the field was locked in the meantime, so it still
            // holds the address the user saw when pressing the button.
            if (weiter) weiter(self->eingegebeneAdresse());
        });
    };
    // With nothing to sign out through, the hand-over happens at once.
    if (!core_.authRepositoryPresent() || !core_.signOut) return handOver();
    // The outcome of the sign-out does not stop the hand-over.
    gui::onGui(this, core_.signOut(), [handOver](const auto&) { handOver(); });
}

void SecureGuestSheet::setBusy(bool on) {
    busy_ = on;
    refresh();
}

void SecureGuestSheet::setMessage(std::optional<std::string> text) {
    message_ = std::move(text);
    refresh();
}

// The one place that decides what is visible and enabled, from fertig_, busy_, emailVergeben_,
// anmeldenNoetig_ and message_. After changing a flag, call it directly or through setBusy or
// setMessage, or the display stays stale.
void SecureGuestSheet::refresh() {
    email_->setVisible(!fertig_);
    password_->setVisible(!fertig_);
    email_->setEnabled(!busy_);
    password_->setEnabled(!busy_);
    messageLine_->setVisible(message_.has_value());
    messageLine_->setText(message_ ? q(*message_) : QString());
    messageLine_->setColorRole(fertig_ ? QVText::ColorRole(role::accentText)
                                       : QVText::ColorRole([](const PalomirThemeColors& t) { return errorInk(t); }));
    // Without a callback from the host neither sign-in button could do its job, so both stay
    // hidden whatever the flags say.
    const bool canSignIn = static_cast<bool>(onSignInRequested_);
    signInInstead_->setVisible(emailVergeben_ && canSignIn);
    signInInstead_->setEnabled(!busy_);
    signIn_->setVisible(anmeldenNoetig_ && canSignIn);
    submit_->setVisible(!fertig_);
    submit_->setEnabled(!busy_);
    submit_->setText(q(core_.text(busy_ ? "paywall.processing" : "guest.secure.submit")));
    later_->setVisible(!fertig_);
    later_->setEnabled(!busy_);
    close_->setVisible(fertig_);
}

// Spreads the theme's sky colours evenly from top to bottom: three colours sit at 0, 0.5 and 1. A
// single colour goes to 0, which avoids dividing by zero, and with no colours at all the palette's
// window brush is used.
void SecureGuestSheet::paintEvent(QPaintEvent*) {
    const auto& sky = palomirTheme(this).tokens.sky;
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    for (std::size_t i = 0; i < sky.size(); ++i)
        g.setColorAt(sky.size() == 1 ? 0.0 : double(i) / double(sky.size() - 1), Color(sky[i]));
    p.fillRect(rect(), sky.empty() ? QBrush(palette().window()) : QBrush(g));
}

}  // namespace brevanto::app
