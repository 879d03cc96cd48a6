/*
 * Builds the sign-in screen and turns its buttons into asynchronous account requests. Sign-in and
 * registration share one path: the inputs are checked, runAuth sends the request, and the answer
 * becomes an error line, an information line or a success handed to the host. Resuming a stored
 * guest follows the same pattern with its own result types. These answers are handled on the GUI
 * thread even if the screen is gone, so their callbacks work on copies and reach the view only
 * through a QPointer. After a success the host's action runs first, then the close callback, and
 * the busy state ends last.
 */
#include "app/accounts/LoginView.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "app/accounts/AccountWidgets.h"
#include "app/accounts/GuestAccounts.h"
#include "app/design/AccentPill.h"
#include "app/design/AppJobs.h"
#include "app/design/ErrorInk.h"
#include "app/design/BrandMark.h"
#include "app/design/Shapes.h"
#include "app/platform/AppLog.h"
#include "app/platform/GuiDelivery.h"
#include "app/scenes/ParallaxDrifter.h"
#include "app/scenes/SceneMotion.h"
#include "core/data/auth/PasswordPageLink.h"

namespace brevanto::app {
namespace {
namespace guest = palomir::trainer::data::auth::guest;
using palomir::trainer::async::Outcome;
using palomir::trainer::domain::AuthResult;
using palomir::trainer::domain::ConfirmationPending;
using palomir::trainer::domain::Failure;
using palomir::trainer::domain::SignUpOutcome;
using palomir::trainer::domain::Success;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Runs `fn` on the GUI thread whatever became of the screen that asked.
template <class T, class F>
void onGuiAlways(const palomir::trainer::async::Future<T>& future, F fn) {
    // The application object is the receiver, not the view, so destroying the view does not drop
    // the callback. `fn` must therefore not rely on the view being alive.
    gui::onGui(QCoreApplication::instance(), future, std::move(fn));
}

// The error line's box: cardBg, corner 12, line border inside.
class MessageBox : public QWidget {
public:
    explicit MessageBox(QWidget* content, QWidget* parent = nullptr) : QWidget(parent) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(12, 8, 12, 8);
        // The layout reparents `content` to this box, so a widget created without a parent is
        // owned from here on.
        l->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto& t = palomirTheme(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the centre of the 1-wide pen inside the widget; on the bare
        // rectangle the outer half of the line would be cut off.
        QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
        p.fillPath(shape, Color(t.tokens.cardBg));
        p.setPen(QPen(Color(t.tokens.line), 1));
        p.drawPath(shape);
    }
};

// Keeps `button` at the trailing end of `row`, centred on it, above the rest.
class FollowRow : public QObject {
public:
    // The row owns this filter and both go together. `button` and `row` need the same parent,
    // because the button is placed with the row's geometry, which is in parent coordinates.
    FollowRow(QWidget* button, QWidget* row) : QObject(row), button_(button), row_(row) { row->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show) {
            QRect g = row_->geometry();
            // QRect::right() is the last column inside the rectangle, hence the + 1. A row at x =
            // 24 with width 300 has right() = 323, so a button 44 wide goes to 280 and ends flush
            // with the row.
            button_->move(g.right() + 1 - button_->width(), g.center().y() - button_->height() / 2);
            button_->raise();
        }
        // The event is only observed; returning true would keep the row from handling its own
        // moves and resizes.
        return false;
    }

private:
    QWidget* button_;
    QWidget* row_;
};

// A line-coloured rule with 12 pt above and below.
class Divider : public QWidget {
public:
    // 12 above, 1 for the line and 12 below make the 25; paintEvent draws the line at y = 12, so
    // the two numbers belong together.
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(25); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRectF(0, 12, width(), 1), Color(palomirTheme(this).tokens.line));
    }
};

// Plain substring search that respects case, so the caller must lower-case the haystack when the
// needles are lower case.
bool containsAny(const std::string& haystack, std::initializer_list<const char*> needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [&](const char* n) { return haystack.find(n) != std::string::npos; });
}

// Characters as a reader counts them (grapheme clusters).
int perceivedLength(const std::string& s) {
    // The finder starts at position 0 and stops at each following boundary, so the number of steps
    // is the number of clusters. A letter followed by a combining accent counts as 1, although it
    // is two code units; an empty text gives 0.
    QString text = q(s);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() != -1) ++n;
    return n;
}

}  // namespace

LoginView::LoginView(AccountsCore core, std::function<void()> onClose, AsyncAction onSignedIn,
                     bool zeigeGastFortsetzen, std::optional<std::string> vorbelegteEmail, QWidget* parent)
    : QWidget(parent), core_(std::move(core)), onClose_(std::move(onClose)), onSignedIn_(std::move(onSignedIn)),
      zeigeGastFortsetzen_(zeigeGastFortsetzen), vorbelegteEmail_(std::move(vorbelegteEmail)) {
    setObjectName("LoginView");
    // Captures `this` and reads core_, not the constructor's `core` argument, which has already
    // been moved from.
    auto L = [this](const char* key) { return q(core_.text(key)); };
    using namespace accounts;

    auto* stack = new QStackedLayout(this);
    // StackAll keeps the sky and the form visible together, one over the other; the default mode
    // would show just the current one.
    stack->setStackingMode(QStackedLayout::StackAll);
    sky_ = new ParallaxDrifter(this);
    // Without a motion callback the sky gets the setting "off".
    sky_->setBackgroundMotion(
        backgroundMotionFromText(core_.backgroundMotion ? core_.backgroundMotion() : std::string("off")));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area, its viewport and the column all stay unpainted, so that the sky lying
    // beneath them shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    scroll->viewport()->setAutoFillBackground(false);

    auto* column = new QWidget;
    column->setAttribute(Qt::WA_TranslucentBackground);
    auto* col = new QVBoxLayout(column);
    col->setSpacing(14);
    // Room above for the close button, which hangs over its 8-pt row.
    col->setContentsMargins(24, 18, 24, 40);

    // 1. Close row: 8 high; the 44-pt button hangs over it at the trailing end.
    auto* closeRow = new QWidget(column);
    closeRow->setFixedHeight(8);
    col->addWidget(closeRow);
    auto* close = new QVButton(column);
    close->setObjectName("closeButton");
    close->setFixedSize(44, 44);
    close->setAccessibleName(L("common.close"));
    close->setLabelPainter([](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        symbols::xmark(p, QRectF(r.center().x() - 7, r.center().y() - 7, 14, 14), Color(t.tokens.softText));
    });
    connect(close, &QAbstractButton::clicked, this, [this] { onClose_(); });
    close_ = close;
    // The button is in no layout; this filter alone positions it, each time the row moves, resizes
    // or is shown.
    new FollowRow(close, closeRow);

    // 2., 3. Brand and tagline.
    auto* lockup = new QVBrandLockup(72, 40, true, column);
    lockup->setMinimumHeight(lockup->sizeHint().height());
    col->addWidget(lockup, 0, Qt::AlignHCenter);
    col->addSpacing(2);
    auto* tagline = new QVWrapText(L("login.tagline"), QVTextStyle::subheadline(), role::softText, Qt::AlignHCenter, column);
    auto* taglineWrap = new QWidget(column);
    auto* tl = new QVBoxLayout(taglineWrap);
    tl->setContentsMargins(32, 0, 32, 12);
    tl->addWidget(tagline);
    col->addWidget(taglineWrap);

    // 4. Resume block.
    resumeBlock_ = new QWidget(column);
    resumeBlock_->setObjectName("resumeBlock");
    auto* rb = new QVBoxLayout(resumeBlock_);
    rb->setContentsMargins(0, 0, 0, 8);
    rb->setSpacing(6);
    resume_ = new OutlinePillButton(L("guest.login.resume"), resumeBlock_);
    resume_->setObjectName("resumeButton");
    resume_->setFullWidth(true);
    resume_->setSymbol(symbols::personCircle);
    connect(resume_, &QAbstractButton::clicked, this, &LoginView::resumeGuest);
    rb->addWidget(resume_);
    auto* resumeHint = new QVWrapText(L("guest.login.resumeHintIos"), QVTextStyle::caption2(), role::softText, Qt::AlignHCenter, resumeBlock_);
    rb->addWidget(resumeHint);
    // Hidden until gastNachsehen has found a stored guest, so the offer does not flash up and
    // vanish again.
    resumeBlock_->setVisible(false);
    col->addWidget(resumeBlock_);

    // 5., 6. Fields.
    email_ = new InputField(L("login.email"), false, column);
    email_->setObjectName("emailField");
    col->addWidget(email_);
    password_ = new InputField(L("login.password"), true, column);
    password_->setObjectName("passwordField");
    col->addWidget(password_);

    // 7. Buttons; they stay enabled while a request runs.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    signIn_ = new QVAccentPillButton(L("login.signIn"), column);
    signIn_->setObjectName("signInButton");
    signIn_->setFullWidth(true);
    // A failed check has already put its message on the error line, and no request is sent.
    connect(signIn_, &QAbstractButton::clicked, this, [this] {
        if (!validateEmailInput()) return;
        runAuth(core_.signInEmail(trimmedEmail(), password_->text().toStdString()));
    });
    register_ = new OutlinePillButton(L("login.register"), column);
    register_->setObjectName("registerButton");
    register_->setLabelFont(QVAccentPill::font());
    register_->setFullWidth(true);
    connect(register_, &QAbstractButton::clicked, this, [this] {
        if (!validateEmailInput()) return;
        runAuth(core_.signUpEmail(trimmedEmail(), password_->text().toStdString()));
    });
    // Side by side the two capsules line up: the same padding and shadow room give the same
    // height and baseline, and neither insists on its text's width, so they share the row equally
    // (a long label is cut rather than pushing its neighbour narrower).
    register_->setPillMetrics(QVAccentPill::kPadH, QVAccentPill::kPadV, QVAccentPill::shadowMargins());
    // An explicit minimum replaces the size hint in the layout, and 1 is the smallest that does
    // so: Qt treats 0 as not set.
    signIn_->setMinimumWidth(1);
    register_->setMinimumWidth(1);
    buttons->addWidget(signIn_, 1);
    buttons->addWidget(register_, 1);
    col->addLayout(buttons);

    // 8. Forgotten password.
    auto* forgotBlock = new QVBoxLayout;
    forgotBlock->setSpacing(2);
    forgot_ = new TextButton(L("login.forgot"), QVTextStyle::caption(), role::softText, column);
    forgot_->setObjectName("forgotButton");
    connect(forgot_, &QAbstractButton::clicked, this, &LoginView::openPasswordPage);
    forgotBlock->addWidget(forgot_, 0, Qt::AlignHCenter);
    auto* forgotHint = new QVWrapText(L("login.forgotOpensWeb"), QVTextStyle::caption2(), role::softText, Qt::AlignHCenter, column);
    forgotHint->setOpacity(0.85);
    forgotBlock->addWidget(forgotHint);
    col->addLayout(forgotBlock);

    // 9., 10. Error and information lines.
    error_ = new QVWrapText({}, QVTextStyle::caption(), [](const PalomirThemeColors& t) { return errorInk(t); },
                        Qt::AlignHCenter);
    error_->setObjectName("errorLine");
    errorBox_ = new MessageBox(error_, column);
    errorBox_->setVisible(false);
    auto* errorWrap = new QWidget(column);
    auto* ew = new QVBoxLayout(errorWrap);
    ew->setContentsMargins(0, 8, 0, 0);
    ew->addWidget(errorBox_);
    col->addWidget(errorWrap);
    // The wrapper carries the 8 of space above the box. It is hidden along with the box, since a
    // visible empty wrapper would still take up that margin and the column's spacing.
    errorWrap->setVisible(false);
    // Stored as a property so that setError can find the wrapper again without a member for it.
    errorBox_->setProperty("wrap", QVariant::fromValue<QObject*>(errorWrap));
    info_ = new QVWrapText({}, QVTextStyle::caption(QFont::DemiBold), role::accentText, Qt::AlignHCenter, column);
    info_->setObjectName("infoLine");
    info_->setContentsMargins(0, 8, 0, 0);
    info_->setVisible(false);
    col->addWidget(info_);

    // Without a working keyring the session lasts only until quitting.
    keychainNote_ = new QVWrapText({}, QVTextStyle::caption(), role::softText, Qt::AlignHCenter, column);
    keychainNote_->setObjectName("keychainNote");
    keychainNote_->setContentsMargins(0, 8, 0, 0);
    keychainNote_->setVisible(false);
    col->addWidget(keychainNote_);

    // 11. Web account.
    auto* web = new QVBoxLayout;
    web->setSpacing(8);
    web->setContentsMargins(0, 10, 0, 0);
    web->addWidget(new QVWrapText(L("login.webAccountHintNeutral"), QVTextStyle::footnote(), role::softText, Qt::AlignHCenter, column));
    setPassword_ = new OutlinePillButton(L("login.setPasswordCta"), column);
    setPassword_->setObjectName("setPasswordButton");
    setPassword_->setLabelFont(QVTextStyle::subheadline(QFont::DemiBold));
    setPassword_->setFullWidth(true);
    connect(setPassword_, &QAbstractButton::clicked, this, &LoginView::openPasswordPage);
    web->addWidget(setPassword_);
    col->addLayout(web);

    // 12. Divider.
    auto* line = new Divider(column);
    col->addWidget(line);

    // 13. Go on without an account.
    guest_ = new TextButton(L("login.guest"), QVTextStyle::callout(QFont::DemiBold), role::softText, column);
    guest_->setObjectName("guestButton");
    guest_->setPadding(12);
    // Going on without an account is the same as closing: no request is made and onSignedIn_ is
    // not called.
    connect(guest_, &QAbstractButton::clicked, this, [this] { onClose_(); });
    col->addWidget(guest_, 0, Qt::AlignHCenter);

    // 14. Busy.
    spinner_ = new BusySpinner(column);
    spinner_->setVisible(false);
    col->addWidget(spinner_, 0, Qt::AlignHCenter);
    col->addStretch(1);

    scroll->setWidget(accounts::centredColumn(column, 840));
    stack->addWidget(scroll);
    stack->addWidget(sky_);
    // Puts the form on top, so that it and not the sky receives the mouse; lowering the sky fixes
    // the same order from the other side.
    stack->setCurrentWidget(scroll);
    sky_->lower();

}

// The keyring note is refreshed on each show, as its state can change between two shows. The
// prefilled address and the guest lookup belong to the first show only, so an address the user has
// cleared does not come back later.
void LoginView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    updateKeychainNote();
    if (shownOnce_) return;
    shownOnce_ = true;
    if (email_->text().isEmpty() && vorbelegteEmail_) email_->setText(q(*vorbelegteEmail_));
    gastNachsehen();
}

// Without white space and line breaks at either end; the field keeps them.
std::string LoginView::trimmedEmail() const { return email_->text().trimmed().toStdString(); }

// Checks the address first and stops at the first failure, so one message shows at a time. An
// address only needs an '@' here; the rest is left to the backend. The password is taken as typed,
// without trimming, and needs at least 6 perceived characters.
bool LoginView::validateEmailInput() {
    std::string address = trimmedEmail();
    if (address.empty() || address.find('@') == std::string::npos) {
        setError(core_.text("login.errEmail"));
        return false;
    }
    if (perceivedLength(password_->text().toStdString()) < 6) {
        setError(core_.text("login.errPassword"));
        return false;
    }
    return true;
}

// Matches known fragments in the lower-cased message and takes the first group that fits. "Invalid
// login credentials" becomes "invalid login credentials" and gives login.errCredentials. The
// network group comes first and has broad words such as "connection", so a message that also fits
// a later group is still reported as a network problem.
std::string LoginView::authErrorText(const AccountsCore& core, const std::string& message) {
    logLine("[Login] auth failed: " + message);
    // Lower-casing goes through QString because it handles letters beyond ASCII, which a byte-wise
    // conversion of UTF-8 would not.
    std::string m = q(message).toLower().toStdString();
    // The last four are how our HTTP client words a backend it cannot reach.
    if (containsAny(m, {"network", "offline", "timed out", "timeout", "unable to resolve", "could not connect",
                        "nsurlerrordomain", "connection", "couldn't connect", "couldn't resolve", "the peer",
                        "returned nothing"}))
        return core.text("redeem.error.network");
    if (containsAny(m, {"invalid login credentials", "invalid_credentials"})) return core.text("login.errCredentials");
    if (containsAny(m, {"already registered", "user_already_exists"})) return core.text("login.errExists");
    if (containsAny(m, {"email not confirmed", "email_not_confirmed"})) return core.text("login.errNotConfirmed");
    return core.text("login.errorGeneric");
}

// Shared by sign-in and registration, which differ only in the success type T. Earlier messages
// are cleared before the request is awaited, so an old error cannot stand beside a new answer.
template <class T>
void LoginView::runAuth(palomir::trainer::async::Future<AuthResult<T>> request) {
    setLoading(true);
    setError(std::nullopt);
    setInfo(std::nullopt);
    QPointer<LoginView> self(this);
    // Everything needed after the view is gone is copied here; the callback below must not capture
    // `this`.
    AccountsCore core = core_;
    auto onSignedIn = onSignedIn_;
    auto onClose = onClose_;
    onGuiAlways(request, [self, core, onSignedIn, onClose](const Outcome<AuthResult<T>>& o) {
        std::optional<std::string> error, info;
        bool signedIn = false;
        // There are two ways to fail: the future itself ends in an error, or it delivers a Failure
        // value. Both go through authErrorText, so they read alike to the user.
        if (o.error()) {
            error = authErrorText(core, gui::errorText(o));
        } else if (const auto* f = std::get_if<Failure>(&o.value())) {
            error = authErrorText(core, f->message);
        } else {
            signedIn = true;
            // Only a registration can succeed without signing in. While the address awaits
            // confirmation the answer becomes an information line and signedIn goes back to false,
            // so neither onSignedIn nor onClose runs.
            if constexpr (std::is_same_v<T, SignUpOutcome>) {
                const auto& value = std::get<Success<SignUpOutcome>>(o.value()).value;
                if (const auto* pending = std::get_if<ConfirmationPending>(&value)) {
                    info = replaceEvery(core.text("login.confirmEmailSent"), "{email}", pending->email);
                    signedIn = false;
                }
            }
        }
        if (self) {
            if (error) self->setError(error);
            if (info) self->setInfo(info);
            self->updateKeychainNote();
        }
        // On a real sign-in the busy state deliberately outlasts this point; it ends when the host
        // calls back.
        if (!signedIn) {
            if (self) self->setLoading(false);
            return;
        }
        // A closed view still reports the sign-in to its host.
        onSignedIn([self, onClose] {
            // Closing may destroy the view, so `self` is tested after it and not before.
            onClose();
            if (self) self->setLoading(false);
        });
    });
}

// Opens the web password page for both the forgotten-password link and the set-password button.
// The address is passed along only if it contains an '@'; a half-typed one is dropped and the page
// opens without it.
void LoginView::openPasswordPage() {
    std::string address = trimmedEmail();
    std::optional<std::string> email;
    if (address.find('@') != std::string::npos) email = address;
    std::string link = palomir::trainer::data::auth::PasswordPageLink::shared().url(core_.lang(), email);
    // The parsed URL serves only as a check: a link without scheme or host opens nothing. What is
    // opened is the link string itself.
    QUrl url(q(link), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return;
    if (core_.openUrl) core_.openUrl(link);
}

// Looks up whether a stored guest can be resumed. If the host did not ask for the offer, or the
// means to check are missing, the block is hidden at once without a job being started.
void LoginView::gastNachsehen() {
    if (!zeigeGastFortsetzen_ || !core_.guestManagerPresent() || !core_.hasStoredGuest) {
        setGastGespeichert(false);
        return;
    }
    // The secret store is read off the GUI thread, as one of the app's jobs:
    // quit waits for those before the core goes, which a thread of its own
    // could still be asking.
    palomir::trainer::async::Promise<bool> answer;
    // The future is taken before the lambda copies the promise; both refer to the same answer.
    auto future = answer.future();
    // The job holds copies of the promise and the check and never touches the view, which may be
    // destroyed while it runs.
    AppJobs::start([answer, check = core_.hasStoredGuest]() mutable {
        bool stored = false;
        try {
            // A check that throws counts as no stored guest. The exception ends here so that
            // setValue below is reached in either case and the future does not stay open.
            stored = check();
        } catch (...) {
        }
        answer.setValue(stored);
    });
    // Here the view itself is the receiver, since the answer matters to nothing but its resume
    // block.
    gui::onGui(this, future, [this](const Outcome<bool>& o) { setGastGespeichert(!o.error() && o.value()); });
}

// Resumes the stored guest account and reports the attempt. Its flow mirrors runAuth, but the
// result is a variant whose cases need different texts and, for some, a change to the resume
// block.
void LoginView::resumeGuest() {
    if (!core_.guestManagerPresent() || !core_.resumeStoredGuest) return;
    setLoading(true);
    setError(std::nullopt);
    setInfo(std::nullopt);
    QPointer<LoginView> self(this);
    AccountsCore core = core_;
    auto onSignedIn = onSignedIn_;
    auto onClose = onClose_;
    onGuiAlways(core_.resumeStoredGuest(), [self, core, onSignedIn, onClose](
                                                const Outcome<AccountsCore::GuestAccountResult>& o) {
        // A failed call is turned into an ordinary Failed result, so the code below has just one
        // type to deal with.
        AccountsCore::GuestAccountResult result = o.error() ? AccountsCore::GuestAccountResult(guest::Failed{"cancelled"})
                                                            : o.value();
        std::string code = GuestAccounts::code(result);
        // Sent before the view is looked at, so the attempt is counted even if the screen was
        // closed meanwhile.
        core.send("guest_account", {{"result", code}, {"source", "login"}});
        if (palomir::trainer::data::auth::isSignedIn(result)) {
            onSignedIn([self, onClose] {
                onClose();
                if (self) self->setLoading(false);
            });
            return;
        }
        std::string error;
        if (std::holds_alternative<guest::CredentialsRejected>(result) ||
            std::holds_alternative<guest::NoStoredGuest>(result)) {
            // These two results mean that trying again is pointless, so the offer disappears.
            // After the other failures it stays for another attempt.
            if (self) self->setGastGespeichert(false);
            error = core.text("guest.login.resumeRejected");
        } else if (std::holds_alternative<guest::RateLimited>(result)) {
            // Tested ahead of isTransient, so a rate limit keeps its own wording whatever that
            // function says about it.
            error = core.text("redeem.error.rateLimited");
        } else if (palomir::trainer::data::auth::isTransient(result)) {
            error = core.text("redeem.error.network");
        } else {
            logLine("[Login] guest resume failed: " + code);
            error = core.text("login.errorGeneric");
        }
        // Only the display needs the view; reporting and logging are already done.
        if (!self) return;
        self->setError(error);
        self->setLoading(false);
    });
}

// Shows the spinner and locks the resume button alone; the other buttons stay usable.
void LoginView::setLoading(bool on) {
    loading_ = on;
    spinner_->setVisible(on);
    resume_->setEnabled(!on);
}

// std::nullopt clears the line. Text, box and wrapper change together, so no empty frame or gap
// remains.
void LoginView::setError(std::optional<std::string> text) {
    errorMessage_ = std::move(text);
    error_->setText(errorMessage_ ? q(*errorMessage_) : QString());
    errorBox_->setVisible(errorMessage_.has_value());
    if (auto* wrap = qobject_cast<QWidget*>(errorBox_->property("wrap").value<QObject*>()))
        wrap->setVisible(errorMessage_.has_value());
}

// Runs on each show and after each answered sign-in or registration, because storing a session may
// be what reveals that secrets are not kept.
void LoginView::updateKeychainNote() {
    const bool forgotten = core_.secretsForgotten();
    if (forgotten) keychainNote_->setText(q(core_.text("login.keychainUnavailable")));
    keychainNote_->setVisible(forgotten);
}

void LoginView::setInfo(std::optional<std::string> text) {
    infoMessage_ = std::move(text);
    info_->setText(infoMessage_ ? q(*infoMessage_) : QString());
    info_->setVisible(infoMessage_.has_value());
}

// Keeps the flag and the block's visibility in step; change either one only through here.
void LoginView::setGastGespeichert(bool on) {
    gastGespeichert_ = on;
    resumeBlock_->setVisible(on);
}

}  // namespace brevanto::app
