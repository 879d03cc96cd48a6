/*
 * Shows at most one row at the top of the hub and keeps it in step with the model. HubSlot::sync
 * reads the model's slot, replaces the account problem's banner if the problem changed, switches
 * the rows' visibility and hands over to IdentityCard::sync when the identity is on show. The
 * other rows are built hidden in the constructor, so nothing appears before the first sync. Clicks
 * go either straight to the model or through SlotActions to a sheet. The handlers here do not
 * refresh the slot themselves; a new state shows with the next sync.
 */
#include "app/community/HubSlot.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/accounts/AccountWidgets.h"
#include "app/community/CommunityAvatar.h"
#include "app/community/CommunityWidgets.h"
#include "app/community/HubWidgets.h"
#include "app/design/AccentPill.h"
#include "app/design/PalomirCard.h"
#include "app/design/QVText.h"
#include "app/design/QVWrapText.h"

namespace brevanto::app::community {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// ---- identity card ----

IdentityCard::IdentityCard(CommunityHubModel& model, SlotActions actions, QWidget* parent)
    : QWidget(parent), model_(model) {
    // The fixed texts are taken in the language of this moment. sync does not fetch them again, so
    // another language needs a new card.
    const std::string lang = model_.core().lang();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);

    // This row and the button for setting a name below share one place in the card: syncName shows
    // one and hides the other.
    named_ = new QWidget(this);
    auto* row = new QHBoxLayout(named_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Added before the names, so an avatar put in later still stands to their left.
    namedRow_ = new QVBoxLayout;  // holds the avatar, which follows name and picture
    namedRow_->setContentsMargins(0, 0, 0, 0);
    row->addLayout(namedRow_);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new QVText(uiq(lang, "community.username.current"), QVTextStyle::caption(), role::softText, named_));
    name_ = new QVText(QString(), QVTextStyle::headline(), role::text, named_);
    name_->setObjectName("pilotName");
    names->addWidget(name_);
    row->addLayout(names, 1);
    auto* change = new accounts::TextButton(uiq(lang, "community.username.change"), QVTextStyle::subheadline(QFont::DemiBold),
                                            role::accentText, named_);
    change->setObjectName("changeName");
    // The handler keeps its own copy of the callback, because the actions parameter ends with the
    // constructor. It is called without a test and must not be empty.
    connect(change, &QAbstractButton::clicked, this, [u = actions.usernameSheet] { u(); });
    row->addWidget(change);
    col->addWidget(named_);

    auto* set = new QVAccentPillButton(uiq(lang, "community.username.set"), this);
    set->setObjectName("setName");
    set->setFullWidth(true);
    // The icons are coloured once, from the parent's theme at this moment; sync does not tint them
    // again.
    const QColor ink = Color(palomirTheme(parent).tokens.onAccent);
    set->setLeadingIcon(symbolIcon(symbols::personPlus, ink, 18));
    set->setTrailingIcon(symbolIcon(symbols::chevronRight, ink, 10));
    connect(set, &QAbstractButton::clicked, this, [u = actions.usernameSheet] { u(); });
    unnamed_ = set;
    col->addWidget(set);

    col->addWidget(new Divider(this));
    auto* opt = new QHBoxLayout;
    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    labels->addWidget(new QVText(uiq(lang, "community.optIn.label"), QVTextStyle::subheadline(QFont::Medium), role::text, this));
    labels->addWidget(new QVWrapText(uiq(lang, "community.optIn.hint"), QVTextStyle::caption(), role::softText, this));
    opt->addLayout(labels, 1);
    toggle_ = new ToggleSwitch(this);
    toggle_->setObjectName("optInSwitch");
    // Listens to clicked and not toggled: clicked is not emitted by setChecked, so sync can set
    // the switch without calling setOptIn again.
    connect(toggle_, &QAbstractButton::clicked, this, [this](bool on) { model_.setOptIn(on); });
    opt->addWidget(toggle_, 0, Qt::AlignVCenter);
    col->addLayout(opt);
    error_ = new QVWrapText(QString(), QVTextStyle::caption(), [](const PalomirThemeColors& t) { return Color(t.tokens.wrongBg); },
                            this);
    error_->setObjectName("optInError");
    col->addWidget(error_);

    // One widget holds the divider, the label and the button, so sync shows or hides the whole
    // guest part with one call.
    guestLine_ = new QWidget(this);
    auto* gcol = bareColumn(guestLine_, 12);
    gcol->addWidget(new Divider(guestLine_));
    auto* g = new QHBoxLayout;
    g->setSpacing(8);
    g->addWidget(new accounts::SymbolView(symbols::personQuestion, role::softText, QSize(14, 14), guestLine_));
    g->addWidget(new QVText(uiq(lang, "account.guest"), QVTextStyle::footnote(QFont::DemiBold), role::softText, guestLine_));
    g->addStretch(1);
    auto* secure = new accounts::TextButton(uiq(lang, "guest.settings.secureCta"), QVTextStyle::footnote(QFont::DemiBold),
                                            role::accentText, guestLine_);
    secure->setObjectName("secureGuest");
    connect(secure, &QAbstractButton::clicked, this, [s = actions.sheet] { s(AccountSheet::sichern()); });
    g->addWidget(secure);
    gcol->addLayout(g);
    col->addWidget(guestLine_);
}

// Expects a profile, which sync has checked. The name is dereferenced only after hasUsername has
// said yes.
void IdentityCard::syncName() {
    const auto& p = model_.profile();
    const bool named = model_.hasUsername();
    named_->setVisible(named);
    unnamed_->setVisible(!named);
    // Without a name the old avatar stays in the hidden row together with avatarOf_, so the same
    // name and picture coming back need no new one.
    if (!named) return;
    name_->setText(q(*p->username));
    // A new avatar only for a new name or picture: the old one has loaded.
    auto of = std::make_pair(p->username, p->avatarUrl);
    // avatarOf_ is empty at first, so the first named call builds an avatar. Later a change in
    // either half of the pair, name or picture, is enough for a new one.
    if (avatarOf_ == of) return;
    avatarOf_ = of;
    if (avatar_) {
        // Hidden first, since a hidden widget takes no room in the layout while it waits for its
        // deletion.
        avatar_->hide();
        avatar_->deleteLater();
    }
    avatar_ = new CommunityAvatar(p->username, p->avatarUrl, 44, model_.core().backendUrl(), named_);
    namedRow_->addWidget(avatar_);
}

void IdentityCard::sync() {
    // Without a profile the card keeps what it last showed.
    if (!model_.profile()) return;
    syncName();
    // The model has the last word: if it did not take over what a click set, the switch goes back
    // here.
    toggle_->setChecked(model_.optIn());
    const auto& fehler = model_.optInFehler();
    error_->setVisible(fehler.has_value());
    if (fehler) error_->setText(*fehler);
    guestLine_->setVisible(model_.istGast());
}

// ---- slot ----

HubSlot::HubSlot(CommunityHubModel& model, SlotActions actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {
    setObjectName("bannerSlot");
    col_ = bareColumn(this);
    const std::string lang = model_.core().lang();

    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(16, 16, 16, 16);
    h->setSpacing(10);
    h->addWidget(new accounts::BusySpinner(row));
    h->addWidget(new QVText(uiq(lang, "common.loading"), QVTextStyle::subheadline(), role::softText, row), 1);
    preparing_ = palomirCard(row, 18, false);
    preparing_->setObjectName("preparingRow");

    // The three banners and cards are made one time each and after that only shown or hidden,
    // unlike konto_, which sync makes on demand.
    signIn_ = signInBanner();
    loadFailed_ = loadFailedBanner();
    // Passes actions_, because the parameter was moved from in the initialiser list and must not
    // be used here.
    card_ = new IdentityCard(model_, actions_, this);
    // identity_ is the frame whose visibility is switched, card_ the content whose sync is called.
    identity_ = palomirCard(card_, 18, false);
    identity_->setObjectName("identityCard");
    // Their order here gives the layout indexes: preparing 0, sign-in 1, load failed 2, identity
    // 3. sync relies on it when it inserts the account problem's banner at 1.
    for (QWidget* w : {preparing_, signIn_, loadFailed_, identity_}) {
        col_->addWidget(w);
        w->hide();
    }
}

// Makes the banner for one problem. Its flags choose the symbol and the buttons, so there can be
// two, one or none. The banner has no parent until sync puts it into the column.
QWidget* HubSlot::kontoBanner(const CommunityKontoProblem& p) {
    const std::string lang = model_.core().lang();
    auto* banner = new Banner;
    banner->setObjectName("kontoBanner");
    banner->column()->addWidget(
        symbolTextRow(p.voruebergehend ? symbols::wifiExclamation : symbols::personQuestion, q(p.text), banner));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(18);
    if (p.anmelden) {
        auto* b = bannerButton(uiq(lang, "paywall.signInCta"), banner);
        // The sign-in banner has a button of the same object name, as the load-failed banner has
        // for retry. A search by name has to start at the banner, not at the slot.
        b->setObjectName("signInButton");
        // Copied because p refers to a local of sync, which is gone by the time of a click.
        const bool ohneGast = p.ohneGast;
        connect(b, &QAbstractButton::clicked, this, [this, ohneGast] { actions_.sheet(AccountSheet::signIn(ohneGast)); });
        buttons->addWidget(b);
    }
    if (p.erneut) {
        auto* b = bannerButton(uiq(lang, "common.retry"), banner);
        b->setObjectName("retryButton");
        connect(b, &QAbstractButton::clicked, this, [this] { model_.betreten(); });
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    banner->column()->addLayout(buttons);
    return banner;
}

QWidget* HubSlot::signInBanner() {
    const std::string lang = model_.core().lang();
    auto* banner = new Banner;
    banner->setObjectName("signInBanner");
    banner->column()->addWidget(symbolTextRow(symbols::personQuestion, uiq(lang, "community.signInHint"), banner));
    const auto& accounts = model_.core().accounts;
    // Asked once, while the slot is being constructed. A repository or guest manager that turns up
    // later does not add a button; with neither, the banner is text only.
    const bool auth = accounts.authRepositoryPresent();
    const bool guest = accounts.guestManagerPresent();
    if (auth || guest) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(18);
        if (auth) {
            auto* b = bannerButton(uiq(lang, "paywall.signInCta"), banner);
            b->setObjectName("signInButton");
            connect(b, &QAbstractButton::clicked, this, [this] { actions_.sheet(AccountSheet::signIn(false)); });
            buttons->addWidget(b);
        }
        if (guest) {
            auto* b = bannerButton(uiq(lang, "guest.otherAccount.continueGuest"), banner);
            b->setObjectName("continueGuestButton");
            connect(b, &QAbstractButton::clicked, this, [this] { model_.continueAsGuest(); });
            buttons->addWidget(b);
        }
        buttons->addStretch(1);
        banner->column()->addLayout(buttons);
    }
    return banner;
}

QWidget* HubSlot::loadFailedBanner() {
    const std::string lang = model_.core().lang();
    auto* banner = new Banner;
    banner->setObjectName("loadFailedBanner");
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new accounts::SymbolView(symbols::wifiExclamation, role::accentText, QSize(20, 20), banner));
    row->addWidget(new QVWrapText(uiq(lang, "community.loadFailed"), QVTextStyle::subheadline(), role::text, banner), 1);
    auto* retry = bannerButton(uiq(lang, "common.retry"), banner);
    retry->setObjectName("retryButton");
    // Loads everything again, whereas the retry of the account problem's banner calls betreten.
    connect(retry, &QAbstractButton::clicked, this, [this] { model_.loadAll(); });
    row->addWidget(retry);
    banner->column()->addLayout(row);
    return banner;
}

void HubSlot::sync() {
    using Slot = CommunityHubModel::Slot;
    const Slot s = model_.slot();
    // The problem's banner is built for its problem and goes with it.
    const auto& problem = model_.kontoProblem();
    // Empty outside the kontoProblem slot, so leaving that slot also removes the banner. With
    // problem P the first sync builds it, a second with an equal P keeps it, and a change to
    // identity drops it.
    const std::optional<CommunityKontoProblem> want = s == Slot::kontoProblem ? problem : std::nullopt;
    if (want != kontoOf_) {
        if (konto_) {
            // Deleted later, not at once, since a click on a button of this very banner may have
            // led here.
            konto_->hide();
            konto_->deleteLater();
            konto_ = nullptr;
        }
        kontoOf_ = want;
        if (want) {
            konto_ = kontoBanner(*want);
            // Index 1 puts it right after the preparing row and before the sign-in banner.
            col_->insertWidget(1, konto_);
        }
    }
    preparing_->setVisible(s == Slot::preparing);
    if (konto_) konto_->setVisible(s == Slot::kontoProblem);
    signIn_->setVisible(s == Slot::signIn);
    loadFailed_->setVisible(s == Slot::loadFailed);
    identity_->setVisible(s == Slot::identity);
    // The card is brought up to date only while it is on show; behind another row it may hold
    // older values until its turn comes.
    if (s == Slot::identity) card_->sync();
}

}  // namespace brevanto::app::community
