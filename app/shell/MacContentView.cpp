/*
 * Shows the navigator's current section and path as a stack of screens beside a sidebar. Each
 * navigator change runs syncDetail(), which keeps the pages that still match and builds the others
 * through root() and destination(), and then applyRoundRule(), which hides the sidebar during a
 * round. Screens never switch pages themselves: their callbacks change the navigator, and the
 * change signal leads back here. With the real core facade the full screens are built; any other
 * core gets placeholders wherever a screen needs that facade. One settings mirror feeds the theme,
 * the titles and the sidebar.
 */
#include "app/shell/MacContentView.h"

#include <QPropertyAnimation>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/accounts/AccountSheets.h"
#include "app/community/CommunityRegeln.h"
#include "app/platform/BackendConfig.h"
#include "app/community/CommunityView.h"
#include "app/design/Theme.h"
#include "app/platform/NotificationCenter.h"
#include "app/platform/StudyCalendar.h"
#include "app/progress/AchievementsView.h"
#include "app/progress/FlightPathView.h"
#include "app/progress/ShopView.h"
#include "app/progress/StatisticsView.h"
#include "app/settings/SettingsView.h"
#include "app/shell/AppInfo.h"
#include "app/home/HomeCore.h"
#include "app/home/MenuView.h"
#include "app/round/PalomirAppRoundCore.h"
#include "app/round/PlayView.h"
#include "app/round/RadioView.h"
#include "app/round/ResultView.h"
#include "app/round/RoundResults.h"
#include "app/scenes/CinematicView.h"
#include "app/scenes/SceneMotion.h"
#include "app/schools/FlightSchoolDetailView.h"
#include "app/schools/FlightSchoolStore.h"
#include "app/schools/FlightSchoolsView.h"
#include "app/schools/SchoolsEnvironment.h"
#include "app/shell/AuthStateObserver.h"
#include "app/shell/CoreFacade.h"
#include "app/shell/L.h"
#include "app/shell/MacNavigator.h"
#include "app/shell/MacSidebar.h"
#include "app/shell/MacStandIns.h"
#include "app/shell/MissingRecordView.h"
#include "app/shell/PalomirAppCoreFacade.h"
#include "app/shell/PalomirAppHolder.h"
#include "app/shell/ShellText.h"
#include "app/shell/ShellWidgets.h"
#include "app/topics/TopicDetailView.h"
#include "app/topics/TopicsView.h"
#include "core/design/BrandTokens.h"

namespace brevanto::app {
namespace {

// Limits in pixels for the sidebar while it stands open; the ideal width is the one it is first
// laid out with.
constexpr int kSidebarMin = 210;
constexpr int kSidebarIdeal = 252;
constexpr int kSidebarMax = 300;

QString sectionTitle(const SettingsObserver& settings, MacSection s) { return settings.s(mac_section::titleKey(s)); }

// The settings mirror over a core of another kind (the shell's own tests):
// it reads the record and keeps the last one while the state holds none;
// writes and reminders are not part of that core.
SettingsObserverCore readOnlySettings(CoreFacade& core) {
    SettingsObserverCore c;
    // The last record sits behind a shared pointer so that copies of this function share it.
    // Before the first record arrives, a default-constructed one is returned. The core is captured
    // by reference and must outlive the observer.
    c.state = [&core, last = std::make_shared<ShellSettings>()] {
        if (auto s = core.settingsState()) *last = *s;
        return *last;
    };
    return c;
}

// Gives each pushed page its object name, so it can be found in the widget tree. The final return
// is reached only by a value outside the enumeration.
std::string pageName(const Route& r) {
    switch (r.kind) {
        case Route::Kind::cinematic: return "route.cinematic";
        case Route::Kind::play: return "route.play";
        case Route::Kind::result: return "route.result";
        case Route::Kind::topicDetail: return "route.topicDetail";
        case Route::Kind::flightSchoolDetail: return "route.flightSchoolDetail";
        case Route::Kind::radioPlay: return "route.radioPlay";
        case Route::Kind::flightSchools: return "route.flightSchools";
    }
    return "route";
}

// No storage id stays no subject; together with storageIdOf() this translates between the
// navigator's strings and the screens' enumeration values.
std::optional<palomir::trainer::domain::Subject> subjectOf(const std::optional<std::string>& storageId) {
    if (!storageId) return std::nullopt;
    return palomir::trainer::domain::subjectFromStorageId(*storageId);
}

std::optional<std::string> storageIdOf(const std::optional<palomir::trainer::domain::Subject>& subject) {
    if (!subject) return std::nullopt;
    return std::string(palomir::trainer::domain::storageId(*subject));
}

}  // namespace

QString communityRulesPath() { return QString::fromStdString(userConfigDir()) + QStringLiteral("/user-defaults.ini"); }

// The order matters: the core adapters and the settings mirror come first because the sidebar and
// the first syncDetail() use them, and the splitter must exist before either. The rules store
// created here serves until setCommunityRules() is called, which MacApp does right after
// construction.
MacContentView::MacContentView(MacNavigator& nav, CoreFacade& core, QWidget* parent)
    : QWidget(parent), communityRules_(std::make_shared<CommunityRegeln>(communityRulesPath())), nav_(nav), core_(core) {
    setObjectName("MacContentView");
    setMinimumSize(960, 660);
    authObserver_ = std::make_unique<AuthStateObserver>(core_);
    // The real screens need the core facade itself; a core of another kind
    // (the shell's own tests) keeps the placeholder pages.
    if (auto* facade = dynamic_cast<PalomirAppCoreFacade*>(&core_)) {
        // palomirApp_ and roundCore_ are set together in this branch only, so root() and
        // destination() test either one to know whether the full screens can be built.
        palomirApp_ = &facade->app();
        roundCore_ = std::make_unique<PalomirAppRoundCore>(*palomirApp_);
        roundResults_ = std::make_unique<RoundResultStoreAdapter<RoundResultStore>>(
            PalomirAppHolder::shared().roundResults());
        // Started once the first frame is out (see startServices).
        notifications_ = std::make_shared<DesktopNotificationCenter>();
        studyCalendar_ = std::make_shared<DesktopStudyCalendar>();
        settingsObserver_ = std::make_unique<SettingsObserver>(SettingsObserverCore::fromFacade(*palomirApp_),
                                                               notifications_, studyCalendar_);
    } else {
        // No notification centre or calendar in this case; notifications_ stays empty, which
        // startServices() tests for.
        settingsObserver_ = std::make_unique<SettingsObserver>(readOnlySettings(core_), nullptr, nullptr);
    }
    settingsObserver_->poll();
    // A theme picked on the settings screen re-colours the window at once.
    connect(settingsObserver_.get(), &SettingsObserver::changed, this, [this](SettingsObserver::Field f) {
        if (f == SettingsObserver::Field::selectedTheme) applyTheme();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setObjectName("split");
    // The user can drag the sidebar between its limits but not down to nothing; hiding it is left
    // to setColumns(), so columns_ stays true to what is shown.
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(1);
    layout->addWidget(split_);

    sidebar_ = new MacSidebar(nav_, *settingsObserver_, split_);
    sidebar_->setMinimumWidth(kSidebarMin);
    sidebar_->setMaximumWidth(kSidebarMax);
    detail_ = new QStackedWidget(split_);
    detail_->setObjectName("detail");
    split_->addWidget(sidebar_);
    split_->addWidget(detail_);
    // Extra window width goes to the detail side; the sidebar keeps its own.
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    // 252 and 1028, which add up to the 1280 pixels MacApp gives the window.
    split_->setSizes({kSidebarIdeal, 1280 - kSidebarIdeal});

    // The maximum width is animated because the splitter may not make the sidebar wider than that:
    // moving the cap moves the edge.
    sidebarAnim_ = new QPropertyAnimation(sidebar_, "maximumWidth", this);
    sidebarAnim_->setDuration(250);
    sidebarAnim_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(sidebarAnim_, &QPropertyAnimation::finished, this, &MacContentView::finishColumns);

    // The pages are brought up to date before the columns move, so the animation already runs
    // beside the new screen.
    connect(&nav_, &MacNavigator::changed, this, [this] {
        syncDetail();
        applyRoundRule();
    });
    // The navigator sends no change for the state it starts in, so the first theme, page and
    // column layout are set by hand.
    applyTheme();
    syncDetail();
    applyRoundRule();
}

// The screens hold the round core and the results adapter: they go first.
MacContentView::~MacContentView() {
    // Members are destroyed before the QWidget base deletes its children. Left to that, the
    // screens would outlive the adapters they refer to, so the splitter and everything in it is
    // deleted here, after the animation that drives the sidebar has stopped.
    sidebarAnim_->stop();
    delete split_;
}

// pages_ holds the section's root at index 0 and the pushed pages above it, so the last entry is
// the visible one.
QWidget* MacContentView::currentScreen() const { return pages_.empty() ? nullptr : pages_.back(); }

void MacContentView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A show event also comes when a hidden window returns; loading and the start of services
    // belong to the first one only.
    if (shownOnce_) return;
    shownOnce_ = true;
    // Repeated because the view may have been put into a window after it was constructed, and the
    // theme is set on the window.
    applyTheme();
    settingsObserver_->load();
    // The notification centre's first look for its service connects to the
    // session bus, which can hold the GUI thread for tens of milliseconds:
    // it waits for the window's first frame (or 2 s, should it never paint).
    if (window()) window()->installEventFilter(this);
    QTimer::singleShot(2000, this, [this] { startServices(); });
}

bool MacContentView::eventFilter(QObject* watched, QEvent* e) {
    // The frame is out once this event has been handled.
    if (watched == window() && e->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { startServices(); });
    // The filter only watches: the window still gets its paint event.
    return QWidget::eventFilter(watched, e);
}

void MacContentView::startServices() {
    // Both the paint events and the two-second timer lead here; whichever comes first starts the
    // services and the rest do nothing.
    if (servicesStarted_) return;
    servicesStarted_ = true;
    if (window()) window()->removeEventFilter(this);
    if (notifications_) notifications_->start();
}

// The theme is looked up afresh on every change; an unknown id gives Cirrus.
void MacContentView::applyTheme() {
    const std::string& id = settingsObserver_->selectedTheme();
    const auto& tokens = palomir::trainer::design::BrandTokens::Themes::byId(id);
    // The theme goes on the window and on this view. When the view has no parent, window() is the
    // view itself and one call is enough.
    QWidget* target = window() ? window() : this;
    setPalomirTheme(target, tokens);
    if (target != this) setPalomirTheme(this, tokens);
}

void MacContentView::applyRoundRule() {
    bool inRound = nav_.inRound();
    // Acts only when a round begins or ends. Other navigation leaves the columns alone, so a
    // sidebar toggled by hand stays that way until the next such change.
    if (lastInRound_ && *lastInRound_ == inRound) return;
    bool first = !lastInRound_;
    lastInRound_ = inRound;
    // The very first layout is set without animation, since there is no earlier state to move
    // from.
    setColumns(inRound ? Columns::detailOnly : Columns::all, !first);
}

void MacContentView::toggleSidebar() {
    // Turns round the intended state, not the visible one, so a second call during the animation
    // reverses it.
    setColumns(columns_ == Columns::all ? Columns::detailOnly : Columns::all, true);
}

void MacContentView::setColumns(Columns c, bool animated) {
    // Returns early only when the wanted state is fully reached: no animation running and the
    // sidebar's visibility matching. A call made halfway still goes through.
    if (c == columns_ && sidebarAnim_->state() != QAbstractAnimation::Running &&
        sidebar_->isVisibleTo(this) == (c == Columns::all))
        return;
    // Remembers the width the user dragged to before it is lost, so a sidebar hidden at 280 comes
    // back at 280. Widths during an animation are passing values and are not stored.
    if (columns_ == Columns::all && sidebar_->isVisibleTo(this) && sidebarAnim_->state() != QAbstractAnimation::Running)
        sidebarWidth_ = std::clamp(sidebar_->width(), kSidebarMin, kSidebarMax);
    columns_ = c;
    sidebarAnim_->stop();
    int target = c == Columns::all ? sidebarWidth_ : 0;
    // Nobody would see the movement in a hidden view, so the end state is set directly.
    if (!animated || !isVisible()) {
        finishColumns();
        return;
    }
    // Starts from the present width, so a reversal halfway does not jump: a sidebar closed down to
    // 120 opens again from 120.
    int from = sidebar_->isVisibleTo(this) ? sidebar_->width() : 0;
    // The normal minimum of 210 would stop the sidebar from shrinking past it, so it is lifted
    // until finishColumns() restores it.
    sidebar_->setMinimumWidth(0);
    sidebar_->setMaximumWidth(from);
    sidebar_->setVisible(true);
    sidebarAnim_->setStartValue(from);
    sidebarAnim_->setEndValue(target);
    sidebarAnim_->start();
}

// Sets the resting state for columns_, both at the end of an animation and when there is none.
// Stopping an animation early does not emit finished, so this does not run in between.
void MacContentView::finishColumns() {
    if (columns_ == Columns::detailOnly) {
        // Hidden before the limits return; a visible sidebar would spring back to its minimum
        // width.
        sidebar_->setVisible(false);
        sidebar_->setMinimumWidth(kSidebarMin);
        sidebar_->setMaximumWidth(kSidebarMax);
        return;
    }
    sidebar_->setMinimumWidth(kSidebarMin);
    sidebar_->setMaximumWidth(kSidebarMax);
    sidebar_->setVisible(true);
    // Before the first layout the splitter may have no width, so 1280 stands in. With a sidebar of
    // 252 the detail side then gets 1028, and it never gets less than 1.
    int total = split_->width() > 0 ? split_->width() : 1280;
    split_->setSizes({sidebarWidth_, std::max(1, total - sidebarWidth_)});
}

// Switching section rebuilds the stack from its stored path; within a
// section the shared bottom of the old and new path keeps its screens and
// everything above gets fresh ones.
void MacContentView::syncDetail() {
    MacSection s = nav_.section();
    std::vector<Route> path = nav_.pathOf(s);
    // Removes pages from the top until `first` are left: 0 clears the whole stack, 1 leaves the
    // root.
    auto dropFrom = [this](std::size_t first) {
        while (pages_.size() > first) {
            QWidget* w = pages_.back();
            pages_.pop_back();
            detail_->removeWidget(w);
            w->hide();
            w->deleteLater();  // may be the sender of the click that got us here
        }
    };
    // shownSection_ is empty on the first call, so that call always builds a root. The stored path
    // is cleared because none of its pages are left to be reused.
    if (shownSection_ != s) {
        dropFrom(0);
        shownPath_.clear();
        shownSection_ = s;
        QWidget* r = root(s);
        setQvBackVisible(r, false);
        detail_->addWidget(r);
        pages_.push_back(r);
    }
    // Counts the leading routes both paths share. From A, B, C to A, D it becomes 1.
    std::size_t keep = 0;
    while (keep < shownPath_.size() && keep < path.size() && shownPath_[keep] == path[keep]) ++keep;
    // One more than keep, because the root lies below the path: route i belongs to pages_[i + 1].
    // In the example the root and A stay, B and C go, and D is built below.
    dropFrom(keep + 1);
    for (std::size_t i = keep; i < path.size(); ++i) {
        QWidget* page = destination(path[i]);
        page->setObjectName(QString::fromStdString(pageName(path[i])));
        detail_->addWidget(page);
        pages_.push_back(page);
    }
    shownPath_ = std::move(path);
    // The root is never dropped without a new one being added, so there is a last page here even
    // for an empty path.
    detail_->setCurrentWidget(pages_.back());
}

// Every section's screen comes with its own work; until then each shows its
// title on an empty page. Root back callbacks do nothing.
QWidget* MacContentView::root(MacSection s) {
    // The callbacks hold this pointer for as long as their screens live; MacApp deletes the window
    // before its navigator goes.
    MacNavigator* nav = &nav_;
    // Needs nothing from the core facade, so this root is the same for every kind of core; topics
    // further down is too.
    if (s == MacSection::schools) {
        auto* page = flightSchools([] {});
        setQvBackVisible(page, false);
        qvBackButton(page->backButton());
        page->setObjectName(QStringLiteral("root.") + QString::fromUtf8(mac_section::rawValue(s).data()));
        return page;
    }
    if (palomirApp_ && s == MacSection::cockpit) {
        MenuView::Callbacks cb;
        cb.onSelectCategory = [nav](palomir::trainer::domain::Subject subject) {
            // Routes carry subjects as storage ids, so the enumeration value is turned into its
            // string before it reaches the navigator.
            nav->startSubject(std::string(palomir::trainer::domain::storageId(subject)));
        };
        cb.onMixedFlight = [nav] { nav->startMixed(); };
        cb.onShop = [nav] { nav->go(MacSection::shop); };
        cb.onAchievements = [nav] { nav->go(MacSection::logbook); };
        cb.onCommunity = [nav] { nav->go(MacSection::community); };
        cb.onFlightPath = [nav] { nav->go(MacSection::flightPath); };
        cb.onSettings = [nav] { nav->go(MacSection::settings); };
        cb.onStatistics = [nav] { nav->go(MacSection::statistics); };
        cb.onTopics = [nav] { nav->go(MacSection::topics); };
        cb.onOpenTopic = [nav](const std::string& slug) { nav->openTopic(slug); };
        cb.onRadio = [nav] { nav->go(MacSection::radio); };
        cb.onRadioArea = [nav](const std::string& license, const std::optional<std::string>& areaId) {
            nav->startRadio(license, areaId);
        };
        HomeCore home = HomeCore::fromFacade(*palomirApp_);
        // The status bar and the header follow the language the moment it is picked.
        home.displayLanguage = [obs = QPointer<SettingsObserver>(settingsObserver_.get())] {
            return obs ? obs->displayLanguage() : std::string();
        };
        auto* page = new MenuView(std::move(home), std::move(cb));
        page->setObjectName(QStringLiteral("root.") + QString::fromUtf8(mac_section::rawValue(s).data()));
        return page;
    }
    if (roundCore_ && s == MacSection::radio) {
        auto* page = new RadioView(
            *roundCore_, [] {},
            [nav](const std::string& license, const std::optional<std::string>& areaId) {
                nav->startRadio(license, areaId);
            });
        // A section root has no way back: its back button stays hidden.
        setQvBackVisible(page, false);
        qvBackButton(page->backButton());
        page->setObjectName(QStringLiteral("root.") + QString::fromUtf8(mac_section::rawValue(s).data()));
        return page;
    }
    if (palomirApp_ && (s == MacSection::statistics || s == MacSection::flightPath || s == MacSection::shop ||
                        s == MacSection::logbook)) {
        ProgressCore core = ProgressCore::fromFacade(*palomirApp_);
        // A bought theme shows at once through the window's settings mirror.
        core.setTheme = [mirror = QPointer<SettingsObserver>(settingsObserver_.get())](const std::string& id) {
            if (mirror) mirror->setTheme(id);
        };
        QWidget* page = nullptr;
        if (s == MacSection::statistics) {
            page = new StatisticsView(std::move(core), {[] {}, [nav] { nav->go(MacSection::shop); }});
        } else if (s == MacSection::flightPath) {
            FlightPathView::Callbacks fc;
            fc.onBack = [] {};
            fc.onSelectSubject = [nav](palomir::trainer::domain::Subject subject) {
                nav->startSubject(std::string(palomir::trainer::domain::storageId(subject)));
            };
            fc.onCommunity = [nav] { nav->go(MacSection::community); };
            fc.onStatistics = [nav] { nav->go(MacSection::statistics); };
            page = new FlightPathView(std::move(core), std::move(fc));
        } else if (s == MacSection::shop) {
            page = new ShopView(std::move(core), [] {});
        } else {
            // The outer condition admits four sections and three are handled above, so this branch
            // is the logbook.
            page = new AchievementsView(std::move(core), [] {}, palomir::trainer::domain::Badge::ALL());
        }
        // A section root has no way back: its back controls stay hidden.
        setQvBackVisible(page, false);
        // The page is held as a plain QWidget here, so its type is asked for again; exactly one of
        // these four casts succeeds.
        if (auto* v = qobject_cast<StatisticsView*>(page)) qvBackButton(v->backButton());
        if (auto* v = qobject_cast<FlightPathView*>(page)) qvBackButton(v->backButton());
        if (auto* v = qobject_cast<AchievementsView*>(page)) qvBackButton(v->backButton());
        if (auto* v = qobject_cast<ShopView*>(page)) {
            qvBackButton(v->backButton());
            qvBackButton(v->backLink());
        }
        page->setObjectName(QStringLiteral("root.") + QString::fromUtf8(mac_section::rawValue(s).data()));
        return page;
    }
    if (palomirApp_ && s == MacSection::community) {
        // The hub's destinations are the sidebar's own sections.
        auto* page = new CommunityView(CommunityCore::fromFacade(*palomirApp_, PalomirAppHolder::shared().supabaseUrl(), communityRules_),
                                       [] {}, [nav] { nav->go(MacSection::schools); },
                                       [nav] { nav->go(MacSection::logbook); });
        setQvBackVisible(page, false);
        qvBackButton(page->backButton());
        page->setObjectName(QStringLiteral("root.") + QString::fromUtf8(mac_section::rawValue(s).data()));
        return page;
    }
    if (palomirApp_ && s == MacSection::settings) {
        SettingsCore core = SettingsCore::fromFacade(*palomirApp_);
        core.shortVersion = kAppVersion;
        core.buildNumber = kBuildNumber;
        // The account dialogs hang off the page once it exists.
        auto sheets = std::make_shared<QPointer<AccountSheets>>();
        SettingsView::Callbacks cb;
        cb.onBack = [] {};
        // The callbacks are needed to build the page, and the account sheets need the finished
        // page as their parent. The shared holder breaks that circle: it is empty until filled
        // below, and a call finding it empty does nothing.
        cb.onSignIn = [sheets] {
            if (*sheets) (*sheets)->setSheet(AccountSheet::signIn());
        };
        cb.onSecureGuest = [sheets] {
            if (*sheets) (*sheets)->setSheet(AccountSheet::sichern());
        };
        auto* page = new SettingsView(*settingsObserver_, std::move(core), std::move(cb));
        QPointer<SettingsView> guard(page);
        AsyncAction reload = [guard](std::function<void()> done) {
            // done is called even when the page has gone, so whoever waits for the reload can
            // carry on.
            if (guard) guard->loadAccount(std::move(done));
            else done();
        };
        *sheets = new AccountSheets(page, AccountsCore::fromFacade(*palomirApp_), reload, reload);
        setQvBackVisible(page, false);
        qvBackButton(page->backButton());
        page->setObjectName(QStringLiteral("root.") + QString::fromUtf8(mac_section::rawValue(s).data()));
        return page;
    }
    if (s == MacSection::topics) {
        // Pushes onto the present section's path, so back returns to the topic list.
        auto* page = new TopicsView([] {}, [nav](const std::string& slug) { nav->push(Route::topicDetail(slug)); });
        setQvBackVisible(page, false);
        qvBackButton(page->backButton());
        page->setObjectName(QStringLiteral("root.") + QString::fromUtf8(mac_section::rawValue(s).data()));
        return page;
    }
    // Reached by sections no branch above took. With another kind of core that is everything
    // except schools and topics.
    auto* page = new PlaceholderPage(sectionTitle(*settingsObserver_, s));
    page->setObjectName(QStringLiteral("root.") + QString::fromUtf8(mac_section::rawValue(s).data()));
    return page;
}

// Builds the page for one route in two steps: with a round core the first switch supplies the full
// round screens; all other routes, and every route without a round core, fall to the second
// switch. Topic and school pages come from there in both cases.
QWidget* MacContentView::destination(const Route& r) {
    MacNavigator* nav = &nav_;
    const QString title = sectionTitle(*settingsObserver_, shownSection_.value_or(MacSection::cockpit));
    if (roundCore_) {
        switch (r.kind) {
            case Route::Kind::cinematic: {
                // Copied for the callback, because r refers into a path that syncDetail() holds
                // only while it runs.
                Route next = Route::play(r.subjectStorageId);
                // The intro is replaced, not covered: the path goes from cinematic to play to
                // result with one entry throughout, so a finished intro cannot be returned to.
                auto* page = new CinematicView(subjectOf(r.subjectStorageId), [nav, next] { nav->replaceLast(next); });
                page->setLanguage(L::lang());
                std::optional<ShellSettings> st = core_.settingsState();
                page->setBackgroundMotion(
                    backgroundMotionFromText(st ? st->backgroundMotion : std::string(ShellSettings::MOTION_OFF)));
                return page;
            }
            case Route::Kind::play:
            case Route::Kind::radioPlay: {
                bool radio = r.kind == Route::Kind::radioPlay;
                // One view serves both kinds of round. A radio round passes licence and area and
                // no subject; an ordinary one passes the subject and leaves the other two empty.
                return new PlayView(
                    *roundCore_, *roundResults_, radio ? std::nullopt : subjectOf(r.subjectStorageId),
                    [nav] { nav->replaceLast(Route::result()); }, [nav] { nav->popToRoot(); },
                    radio ? std::optional<std::string>(r.license) : std::nullopt,
                    radio ? r.areaId : std::nullopt);
            }
            case Route::Kind::result:
                // Gets the same results adapter as PlayView, which is how a finished round reaches
                // this page: the result route itself carries no data.
                return new ResultView(
                    *roundCore_, *roundResults_, [nav] { nav->popToRoot(); },
                    [nav](std::optional<palomir::trainer::domain::Subject> subject) { nav->replay(storageIdOf(subject)); });
            // Topic and school routes leave this switch unbuilt and are handled by the next one.
            default: break;
        }
    }
    switch (r.kind) {
        case Route::Kind::cinematic: {
            auto* page = new PlaceholderPage(title);
            // The placeholder takes the same step as the real intro, so navigation can be followed
            // through without the full screens.
            Route next = Route::play(r.subjectStorageId);
            page->addBackButton(uiText(L::lang(), "common.next"), [nav, next] { nav->replaceLast(next); });
            return page;
        }
        case Route::Kind::play:
        case Route::Kind::radioPlay: {
            auto* page = new PlaceholderPage(title);
            page->addBackButton(uiText(L::lang(), "common.back"), [nav] { nav->popToRoot(); });
            return page;
        }
        case Route::Kind::result: {
            auto* page = new PlaceholderPage(title);
            page->addBackButton(uiText(L::lang(), "common.back"), [nav] { nav->popToRoot(); });
            return page;
        }
        case Route::Kind::topicDetail: {
            auto* page = new TopicDetailView(r.slug, [nav] { nav->back(); }, [nav](palomir::trainer::domain::Subject s) {
                nav->startSubject(std::string(palomir::trainer::domain::storageId(s)));
            });
            qvBackButton(page->backButton());
            return page;
        }
        case Route::Kind::flightSchools: {
            auto* page = flightSchools([nav] { nav->back(); });
            qvBackButton(page->backButton());
            return page;
        }
        case Route::Kind::flightSchoolDetail: {
            // The id is looked up when the page is built; one the store does not know gets a page
            // saying so, with a way back, instead of a null school.
            if (const auto* school = FlightSchoolStore::shared().school(r.id)) {
                auto* page = new FlightSchoolDetailView(*school, [nav] { nav->back(); }, nullptr,
                                                        FlightSchoolStore::shared().db().sample);
                qvBackButton(page->backButton());
                return page;
            }
            const std::string lang = L::lang();
            return new MissingRecordView(uiText(lang, "schools.emptyTitle"), uiText(lang, "schools.emptyHint"),
                                         [nav] { nav->back(); });
        }
    }
    return new PlaceholderPage(title);
}

// The directory, as a section root or pushed from another screen; a click
// on a school pushes its page onto the same stack.
FlightSchoolsView* MacContentView::flightSchools(std::function<void()> onBack) {
    MacNavigator* nav = &nav_;
    // Language and motion sources are set before the view is constructed, so they are in place for
    // whatever it reads while being built.
    SchoolsEnvironment::setLanguageSource([] { return L::lang(); });
    SchoolsEnvironment::setBackgroundMotionSource([this] {
        std::optional<ShellSettings> st = core_.settingsState();
        return st ? st->backgroundMotion : std::string(ShellSettings::MOTION_OFF);
    });
    // Only the way back differs between the two uses: a section root passes an empty function, a
    // pushed page passes the navigator's back().
    return new FlightSchoolsView(std::move(onBack),
                                 [nav](const FlightSchool& school) { nav->push(Route::flightSchoolDetail(school.id)); });
}

}  // namespace brevanto::app
