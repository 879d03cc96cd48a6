/*
 * Puts the settings screen in a real window over in-memory fakes, so a test can drive it and then
 * look at what it asked for. The test sets the account's flags, then calls make(), which builds
 * the mirror, turns the account into the view's core and shows the window. The core's lambdas read
 * the flags when called, so a flag changed later affects the next call. Mirror, account and view
 * share state by reference and have to stay in place together.
 */
#pragma once
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

#include "SettingsFixture.h"
#include "app/design/Theme.h"
#include "app/settings/SettingsView.h"
#include "core/design/BrandTokens.h"

namespace settingstest {

using palomir::trainer::domain::AuthResult;
using palomir::trainer::domain::Failure;
using palomir::trainer::domain::LinkedIdentity;
using palomir::trainer::domain::Success;
using palomir::trainer::domain::UserProfile;

// The screen's core: game state, consent and an account the test sets up.
struct FakeAccount {
    bool backend = true;
    std::optional<UserProfile> profile;
    bool failProfile = false;
    std::vector<LinkedIdentity> identities;
    bool failIdentities = false;
    std::optional<bool> optIn;
    bool optInWrites = true;
    bool consent = false;
    std::vector<bool> consentWrites;
    int resets = 0;
    bool failReset = false;
    std::vector<int> goals;
    // Pending until the test completes them (sign-out, deletion).
    std::vector<async::Promise<SettingsCore::Done>> signOuts, deletions;
    std::vector<std::string> unlinked;
    std::vector<std::pair<std::string, std::string>> emails;
    bool refuseEmail = false;
    bool holdEmail = false;  // the answer waits in heldEmail
    async::Promise<SettingsCore::Done> heldEmail;
    std::vector<QUrl> opened;
    bool mailOpens = true;
    int notificationPanes = 0;
    // Null until core() runs; then it points into the store given there and is valid only as long
    // as that store.
    GameState* game = nullptr;

    static SettingsCore::Done ok() { return Success<std::monostate>{}; }
    static SettingsCore::Done fail() { return Failure{"backend said no", nullptr}; }

    // The lambdas capture this, and some also the store by reference, so neither may move or be
    // destroyed while the returned core is in use.
    SettingsCore core(FakeSettingsStore& store) {
        SettingsCore c;
        game = &store.game;
        c.snapshot = [&store] { return async::readyFuture(store.game); };
        // Writes the goal through to the store's game, so the returned state and a later snapshot
        // agree.
        c.setDailyGoal = [this, &store](std::int32_t m) {
            goals.push_back(m);
            store.game.dailyGoalXp = m;
            return async::readyFuture(store.game);
        };
        // Counts the attempt before choosing the outcome, so a refused reset is counted too.
        c.resetProgress = [this] {
            ++resets;
            return failReset ? failed<void>("locked") : async::readyFuture();
        };
        c.analyticsConsent = [this] { return consent; };
        c.setAnalyticsConsent = [this](bool v) {
            consent = v;
            consentWrites.push_back(v);
        };
        c.hasAuthRepository = [this] { return backend; };
        c.currentProfile = [this] {
            return failProfile ? failed<std::optional<UserProfile>>("offline") : async::readyFuture(profile);
        };
        c.linkedIdentities = [this] {
            return failIdentities ? failed<std::vector<LinkedIdentity>>("offline") : async::readyFuture(identities);
        };
        // Each call appends its own promise, so two sign-outs leave two entries that the test
        // completes separately.
        c.signOut = [this] {
            signOuts.emplace_back();
            return signOuts.back().future();
        };
        c.deleteAccount = [this] {
            deletions.emplace_back();
            return deletions.back().future();
        };
        // An unknown id is still recorded and answered with ok; it just erases nothing.
        c.unlinkIdentity = [this](std::string id) {
            unlinked.push_back(id);
            std::erase_if(identities, [&](const LinkedIdentity& i) { return i.identityId == id; });
            return async::readyFuture(ok());
        };
        // The attempt is recorded even when refused, and refuseEmail wins over holdEmail.
        // Otherwise an address with an @ is linked at once: "a@b" adds an identity, while "ab"
        // also gets ok but adds none. A held answer links nothing by itself.
        c.addEmailIdentity = [this](std::string e, std::string p) {
            emails.emplace_back(e, p);
            if (refuseEmail) return async::readyFuture(fail());
            if (holdEmail) return heldEmail.future();
            if (e.find('@') != std::string::npos) identities.push_back({"new", "email", e});
            return async::readyFuture(ok());
        };
        c.emailOptIn = [this] { return async::readyFuture(optIn); };
        // A failed write leaves optIn as it was, so the next read returns the old value.
        c.setEmailOptIn = [this](bool v) {
            if (optInWrites) optIn = v;
            return optInWrites ? async::readyFuture(true) : failed<bool>("offline");
        };
        // The address is recorded whatever the outcome; only mailto can be reported as not opened,
        // when mailOpens is false.
        c.openUrl = [this](const QUrl& u) {
            opened.push_back(u);
            return u.scheme() != "mailto" || mailOpens;
        };
        c.openNotificationSettings = [this] { ++notificationPanes; };
        c.shortVersion = "2.3";
        c.buildNumber = "57";
        return c;
    }
};

inline UserProfile person(const std::string& email) {
    UserProfile p;
    p.id = "u1";
    p.email = email;
    return p;
}

// A window with the settings screen over the fakes; the window follows the
// mirror's theme as the main window does.
struct ViewRig {
    // Mirror and account are declared before the window, so they are destroyed after it: the
    // view's callbacks refer to both.
    MirrorRig mirror;
    FakeAccount account;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent chain; null until make() has run.
    SettingsView* view = nullptr;
    int backs = 0, signIns = 0, secures = 0;

    // Read once in make(), so set it before that call.
    bool withMenuBar = false;  // host the screen as the main window does: under a menu bar

    SettingsView& make(QSize size = {1280, 840}) {
        auto& settings = mirror.make();
        QWidget* host;
        // The main window owns the host as its central widget; without a menu bar the window is
        // itself the host.
        if (withMenuBar) {
            auto* main = new QMainWindow;
            main->menuBar()->addMenu(QStringLiteral("File"));
            host = new QWidget;
            main->setCentralWidget(host);
            window.reset(main);
        } else {
            window = std::make_unique<QWidget>();
            host = window.get();
        }
        window->resize(size);
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        SettingsView::Callbacks cb;
        cb.onBack = [this] { ++backs; };
        cb.onSignIn = [this] { ++signIns; };
        cb.onSecureGuest = [this] { ++secures; };
        view = new SettingsView(settings, account.core(mirror.store), cb);
        // Adding the view to the layout gives it the host as parent, so it is deleted with the
        // window.
        layout->addWidget(view);
        applyTheme();
        // The window is the connection's context, so the handler is disconnected when the window
        // goes.
        QObject::connect(&settings, &SettingsObserver::changed, window.get(), [this](SettingsObserver::Field f) {
            if (f == SettingsObserver::Field::selectedTheme) applyTheme();
        });
        window->show();
        settle(60);
        return *view;
    }
    void applyTheme() {
        setPalomirTheme(window.get(),
                        palomir::trainer::design::BrandTokens::Themes::byId(mirror.observer->selectedTheme()));
    }
    // Null when no descendant has both this object name and this type.
    template <class T = QWidget>
    T* find(const QString& name) const {
        return window->findChild<T*>(name);
    }
    // Clicks the alert's button with this text.
    bool answer(const QString& text) {
        // False when no alert is open or no button has exactly this text. It returns right after
        // the click, so the box is not used again once the click may have closed it.
        QMessageBox* box = view->currentAlert();
        if (!box) return false;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text) {
                b->click();
                settle();
                return true;
            }
        return false;
    }
    QString s(const char* key) const { return mirror.observer->s(key); }
};

inline void shot(QWidget* w, const QString& name) {
    // Saving an image does not create folders, so the path is made first.
    QDir().mkpath(QStringLiteral(BREVANTO_BINARY_DIR "/shots"));
    w->grab().save(QStringLiteral(BREVANTO_BINARY_DIR "/shots/") + name + ".png");
}

}  // namespace settingstest
