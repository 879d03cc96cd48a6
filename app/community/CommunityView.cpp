/*
 * Builds the community hub as one scrolling column over a drifting sky and keeps it in step with
 * CommunityHubModel. User actions go to the model or open a sheet; the model's changed signal
 * comes back to refresh, which redraws the keyring note and syncs the sections. Showing the view
 * enters the hub and starts the session watch, hiding it stops the watch. The account sheets and
 * the watch are made after the sections whose callbacks use them, so those callbacks read the
 * members when they run, not when they are made.
 */
#include "app/community/CommunityView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/accounts/AccountSheets.h"
#include "app/accounts/AccountWidgets.h"
#include "app/community/CommentsSheet.h"
#include "app/community/CommunityWidgets.h"
#include "app/community/HubFeed.h"
#include "app/community/HubLists.h"
#include "app/community/HubSlot.h"
#include "app/community/HubWidgets.h"
#include "app/community/UsernameSetupSheet.h"
#include "app/design/FocusRing.h"
#include "app/design/PadLayout.h"
#include "app/design/QVFont.h"
#include "app/scenes/ParallaxDrifter.h"
#include "app/scenes/SceneMotion.h"

namespace brevanto::app {

using namespace community;

CommunityView::CommunityView(CommunityCore core, Done onBack, Done onFlightSchools, Done onLogbook, QWidget* parent)
    : QWidget(parent), model_(new CommunityHubModel(std::move(core), this)), onBack_(std::move(onBack)),
      onFlightSchools_(std::move(onFlightSchools)), onLogbook_(std::move(onLogbook)) {
    setObjectName("CommunityView");
    // The core was moved into the model by the initialiser list, so from here on it is read back
    // from there. The reference holds as long as the model does.
    const CommunityCore& c = model_->core();
    const std::string lang = c.lang();
    auto* stack = new QStackedLayout(this);
    // StackAll keeps both layers visible at once, so the sky shows through the translucent column.
    stack->setStackingMode(QStackedLayout::StackAll);
    sky_ = new ParallaxDrifter(this);
    sky_->setBackgroundMotion(
        backgroundMotionFromText(c.accounts.backgroundMotion ? c.accounts.backgroundMotion() : std::string("off")));

    auto* column = new QWidget;
    column->setAttribute(Qt::WA_TranslucentBackground);
    auto* col = bareColumn(column);

    // Header.
    auto* header = new QWidget(column);
    auto* hl = new QHBoxLayout(header);
    // The right margin adds up to 56 px, which the titles leave free.
    hl->setContentsMargins(8, 8, 8 + 48, 4);
    auto* back = new QVButton(header);
    back->setObjectName("backButton");
    back->setFixedSize(44, 44);
    back->setAccessibleName(uiq(lang, "common.back"));
    back->setLabelPainter([](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        symbols::chevronLeft(p, QRectF(r.center() - QPointF(6, 9), QSizeF(12, 18)), Color(t.tokens.text));
    });
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (onBack_) onBack_();
    });
    back_ = back;
    hl->addWidget(back);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QVText(uiq(lang, "community.title"), QVFont::display(22), role::text, header);
    title->setKerning(0.4);
    title->setObjectName("title");
    titles->addWidget(title);
    auto* sub = monoText(uiq(lang, "community.subtitle"), 11, QFont::DemiBold, 3.85, role::softText, header);
    sub->setUppercase(true);
    titles->addWidget(sub);
    hl->addLayout(titles, 1);
    col->addWidget(header);

    // Scroll content, top to bottom.
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(16, 8, 16, 24);
    rows->setSpacing(18);
    keyringHost_ = new QWidget(body);
    keyringHost_->setObjectName("keyringSlot");
    // renderKeyringNote fills and clears this layout, so it has to exist before the first refresh.
    // The host starts hidden, which matches the empty signature.
    bareColumn(keyringHost_);
    keyringHost_->hide();
    rows->addWidget(keyringHost_);

    SlotActions slotActions;
    // sheets_ is still null at this point. The lambda captures this and reads the member when it
    // runs, so the action must not run before the sheets are made further down.
    slotActions.sheet = [this](AccountSheet s) { sheets_->setSheet(std::move(s)); };
    slotActions.usernameSheet = [this] { openUsernameSheet(); };
    slot_ = new HubSlot(*model_, slotActions, body);
    rows->addWidget(slot_);
    feed_ = new HubFeed(*model_, [this](const std::string& qid) { openFeedQuestion(qid); }, body);
    rows->addWidget(feed_);

    tabsHost_ = new QWidget(body);
    auto* tl = new QHBoxLayout(tabsHost_);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(8);
    // The order here is the tab numbering: index 0 is the wrongToday board, index 1 the xp board.
    // The same index goes into the object name, by which refresh finds the button again, and into
    // setTab.
    const char* keys[] = {"community.leaderboard.wrongToday", "community.leaderboard.xp"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new CapsuleTab(uiq(lang, keys[i]), QVTextStyle::subheadline(QFont::DemiBold), 10, tabsHost_);
        b->setObjectName(QStringLiteral("boardTab%1").arg(i));
        connect(b, &QAbstractButton::clicked, this, [this, i] { model_->setTab(i); });
        tl->addWidget(b, 1);
    }
    rows->addWidget(tabsHost_);

    PilotActions pilot;
    // Reporting goes straight to the model, while blocking asks for confirmation first.
    pilot.report = [this](const PilotRef& ref) { model_->melden(ref); };
    pilot.block = [this](const PilotRef& ref) { askBlock(ref); };
    board_ = new HubBoard(*model_, pilot, body);
    rows->addWidget(board_);
    rows->addWidget(buildSearch(body));
    rows->addWidget(buildDestinations(body));
    rows->addStretch(1);

    auto* scroll = scrollAround(body, column);
    scroll_ = scroll;
    col->addWidget(scroll, 1);
    auto* padded = padColumn(column, 840);
    padded->setAttribute(Qt::WA_TranslucentBackground);
    stack->addWidget(padded);
    stack->addWidget(sky_);
    // With StackAll the current widget is the one raised to the top, so the column gets the mouse
    // and the sky stays behind it.
    stack->setCurrentWidget(padded);
    sky_->lower();

    // The sheets hand a finished sign-in or account change to the model together with a done
    // callback, so the model decides when the sheets hear back.
    sheets_ = new AccountSheets(
        this, c.accounts, [this](std::function<void()> done) { model_->angemeldet(std::move(done)); },
        [this](std::function<void()> done) { model_->kontoGewechselt(std::move(done)); });
    connect(sheets_, &AccountSheets::sheetChanged, this, [this] { refresh(); });
    // A sheet that is queued next counts as up too, so the model sees no gap between two sheets
    // that follow each other.
    model_->setSheetUp([this] { return sheets_->sheet().has_value() || sheets_->next().has_value(); });

    // The watch is only made here; showEvent starts it.
    watch_ = new SessionWatch(
        WATCH_MS, c.accounts, [this](bool angemeldet, Done done) { model_->sitzungGewechselt(angemeldet, std::move(done)); },
        this);
    connect(model_, &CommunityHubModel::changed, this, &CommunityView::refresh);
    // The first refresh comes last because it touches the slot, the feed, the tabs, the board and
    // the results, which must all exist by then.
    refresh();
}

QWidget* CommunityView::buildSearch(QWidget* parent) {
    const std::string lang = model_->core().lang();
    auto* search = new QWidget(parent);
    auto* sl = bareColumn(search, 10);
    auto* field = new FieldBox(search);
    auto* fl = new QHBoxLayout(field);
    fl->setContentsMargins(12, 4, 4, 4);
    fl->setSpacing(10);
    fl->addWidget(new accounts::SymbolView(symbols::magnifier, role::softText, QSize(16, 16), field));
    searchEdit_ = new QLineEdit(field);
    searchEdit_->setObjectName("searchField");
    searchEdit_->setFrame(false);
    searchEdit_->setPlaceholderText(uiq(lang, "community.search.placeholder"));
    searchEdit_->setFont(QVTextStyle::body());
    searchEdit_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    searchEdit_->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;}"));
    // searchClear_ is set further down, so the field's text must not change before this method has
    // finished. Later changes by typing, setQuery and the clear button all come through here.
    connect(searchEdit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        searchClear_->setVisible(!t.isEmpty());
        model_->scheduleSearch(t);
    });
    fl->addWidget(searchEdit_, 1);
    auto* clear = new QVButton(field);
    clear->setObjectName("searchClear");
    clear->setFixedSize(44, 44);
    clear->setAccessibleName(uiq(lang, "common.close"));
    clear->setLabelPainter([](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        symbols::xmarkCircle(p, QRectF(r.center() - QPointF(8, 8), QSizeF(16, 16)), Color(t.tokens.softText));
    });
    connect(clear, &QAbstractButton::clicked, this, [this] {
        // The results go at once. Clearing the field then emits textChanged, which hides this
        // button and passes the empty text to scheduleSearch.
        model_->clearResults();
        searchEdit_->clear();
    });
    clear->hide();
    searchClear_ = clear;
    fl->addWidget(clear);
    // The 44 px button plus the 4 px margins above and below make 52 px. Fixing the height keeps
    // the box from shrinking while the clear button is hidden.
    field->setFixedHeight(44 + 8);
    sl->addWidget(field);
    PilotActions pilot;
    pilot.report = [this](const PilotRef& ref) { model_->melden(ref); };
    pilot.block = [this](const PilotRef& ref) { askBlock(ref); };
    results_ = new HubSearchResults(*model_, pilot, search);
    sl->addWidget(results_);
    return search;
}

QWidget* CommunityView::buildDestinations(QWidget* parent) {
    const std::string lang = model_->core().lang();
    auto* dest = new QWidget(parent);
    auto* dl = bareColumn(dest, 10);
    auto* eyebrow = monoText(uiq(lang, "community.title"), 11, QFont::DemiBold, 3.85, role::softText, dest);
    eyebrow->setUppercase(true);
    dl->addWidget(eyebrow);
    auto* schools = new DestinationPill(symbols::building, uiq(lang, "schools.navCta"), dest);
    schools->setObjectName("flightSchoolsPill");
    connect(schools, &QAbstractButton::clicked, this, [this] {
        if (onFlightSchools_) onFlightSchools_();
    });
    auto* logbook = new DestinationPill(symbols::bookClosed, uiq(lang, "menu.logbook"), dest);
    logbook->setObjectName("logbookPill");
    connect(logbook, &QAbstractButton::clicked, this, [this] {
        if (onLogbook_) onLogbook_();
    });
    destinations_ = new DestinationRow(schools, logbook, dest);
    destinations_->setObjectName("destinations");
    dl->addWidget(destinations_);
    return dest;
}

// Stops the polling before the base class deletes the children, among them the watch and the model
// that its callback calls.
CommunityView::~CommunityView() { watch_->stop(); }

void CommunityView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. They are skipped so that this does not enter the hub again.
    if (e->spontaneous()) return;
    model_->betreten();
    // Starting takes the present sign-in state as the baseline, so what betreten has already seen
    // is not reported as a change.
    watch_->start();
}

void CommunityView::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // A minimised window keeps its watch running, in step with showEvent, which would not start it
    // again on restore.
    if (!e->spontaneous()) watch_->stop();
}

QWidget* CommunityView::bannerSlot() const { return slot_; }
QWidget* CommunityView::feedSection() const { return feed_; }
QWidget* CommunityView::boardSection() const { return board_; }
QWidget* CommunityView::searchResultsBox() const { return results_; }

QString CommunityView::query() const { return searchEdit_->text(); }
void CommunityView::setQuery(const QString& text) { searchEdit_->setText(text); }

QMenu* CommunityView::pilotMenuFor(const std::string& userId, HinweisOrt ort) const {
    // Any place other than the leaderboard is looked up in the search results.
    return ort == HinweisOrt::bestenliste ? board_->menuFor(userId) : results_->menuFor(userId);
}

// ---- sheets and the block confirmation ----

void CommunityView::askBlock(const PilotRef& ref) {
    // One confirmation at a time. confirm_ is a QPointer and turns null when the box deletes
    // itself, which opens the way for the next one.
    if (confirm_) return;
    model_->setBlockZiel(ref);
    // The lambda holds its own copy of ref, so the block does not depend on the target in the
    // model, which closing the box clears.
    confirm_ = askBlockConfirm(this, model_->core().lang(), [this, ref] { model_->blockieren(ref); });
    // However it closes, the target goes.
    connect(confirm_.data(), &QObject::destroyed, this, [this] { model_->setBlockZiel(std::nullopt); });
    connect(confirm_.data(), &QDialog::finished, this, [this] { model_->setBlockZiel(std::nullopt); });
}

void CommunityView::openFeedQuestion(const std::string& questionId) {
    // A second question is ignored while a comments sheet exists.
    if (commentsSheet_) return;
    model_->setOffeneFrage(questionId);
    commentsSheet_ = presentCommentsSheet(this, model_->core(), questionId);
    // Runs when the sheet object is destroyed, however it was closed. The feed is loaded again
    // then, so it can pick up what changed while the sheet was open.
    connect(commentsSheet_, &QObject::destroyed, this, [this] {
        model_->setOffeneFrage(std::nullopt);
        model_->ladeFeed();
    });
}

void CommunityView::openUsernameSheet() {
    if (usernameSheet_) return;
    // The sheet's callback may run after the hub is gone. The QPointer is null by then and the
    // name is dropped here.
    QPointer<CommunityHubModel> model(model_);
    usernameSheet_ = presentUsernameSheet(this, model_->core(), model_->myUserId(), [model](const std::string& name) {
        if (model) model->nameGespeichert(name);
    });
}

// ---- drawing ----

// Where no keyring keeps the sign-in, the screen says so above everything,
// with the ways out: an e-mail for the guest, or a keyring and a new start.
void CommunityView::renderKeyringNote() {
    // The note needs both a forgotten secret store and a repo. The button is added for a guest
    // with a user id; others see the text alone.
    const bool shown = model_->secretsForgotten() && model_->core().repo();
    const bool secure = shown && model_->istGast() && model_->myUserId();
    const std::string sig = shown ? (secure ? "secure" : "note") : "";
    // The signature is empty, "note" or "secure". While it stays the same the banner is left
    // standing, since refresh runs on every model change and a rebuild would take the focus from
    // its button.
    if (sig == keyringSignature_) return;
    keyringSignature_ = sig;
    clearLayout(keyringHost_->layout());
    keyringHost_->setVisible(shown);
    if (!shown) return;
    const std::string lang = model_->core().lang();
    auto* banner = new Banner;
    banner->setObjectName("keyringBanner");
    banner->column()->addWidget(symbolTextRow(symbols::personQuestion, uiq(lang, "community.keyringNote"), banner));
    if (secure) {
        auto* buttons = new QHBoxLayout;
        auto* b = bannerButton(uiq(lang, "guest.settings.secureCta"), banner);
        b->setObjectName("secureGuestButton");
        connect(b, &QAbstractButton::clicked, this, [this] { sheets_->setSheet(AccountSheet::sichern()); });
        buttons->addWidget(b);
        buttons->addStretch(1);
        banner->column()->addLayout(buttons);
    }
    keyringHost_->layout()->addWidget(banner);
}

// Runs on the model's changed signal and whenever the account sheet changes. The tab order is set
// last because the syncs before it may add or remove widgets.
void CommunityView::refresh() {
    renderKeyringNote();
    slot_->sync();
    feed_->sync();
    for (int i = 0; i < 2; ++i)
        if (auto* b = tabsHost_->findChild<CapsuleTab*>(QStringLiteral("boardTab%1").arg(i))) b->setSelected(model_->tab() == i);
    board_->sync();
    results_->sync();
    // Rows come and go as the hub loads: Tab follows the layout, not the
    // order they were made in.
    orderTabsByLayout(this);
}

}  // namespace brevanto::app
