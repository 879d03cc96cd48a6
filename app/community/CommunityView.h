/*
 * Declares the hub screen as a thin shell around CommunityHubModel: most calls and getters pass
 * straight through, and the model holds the state. What the view keeps itself is the widgets, the
 * open dialogs, the session watch and the three ways out. Callers may start flows through the view
 * or through model(), and both reach the same object. The dialogs are held weakly, because they
 * can vanish on their own when closed.
 */
#pragma once
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/accounts/GuestAccounts.h"
#include "app/community/CommunityCore.h"
#include "app/community/CommunityHubModel.h"
#include "core/data/community/CommunityRows.h"
#include "core/data/community/MyProfile.h"

class QAbstractButton;
class QDialog;
class QLineEdit;
class QMenu;
class QVBoxLayout;

namespace brevanto::app {

namespace community {
// Forward declarations are enough for the pointers kept here. Code that uses these types, or turns
// them into a QWidget, needs their full headers.
class SessionWatch;
class HubBoard;
class HubFeed;
class HubSearchResults;
class HubSlot;
}  // namespace community
class AccountSheets;
class ParallaxDrifter;

// The community hub: identity, leaderboards, the own feed, player search and
// the ways to the flight schools and the logbook.
class CommunityView : public QWidget {
    Q_OBJECT
public:
    using MyProfile = CommunityHubModel::MyProfile;
    using WrongRow = CommunityHubModel::WrongRow;
    using XpRow = CommunityHubModel::XpRow;
    using PlayerRow = CommunityHubModel::PlayerRow;
    using ProfilFeed = CommunityHubModel::ProfilFeed;
    using Done = CommunityHubModel::Done;
    using Slot = CommunityHubModel::Slot;

    // Taken from the model, so view and model cannot drift apart.
    static constexpr int FEED_LIMIT = CommunityHubModel::FEED_LIMIT;
    static constexpr int SEARCH_PAUSE_MS = CommunityHubModel::SEARCH_PAUSE_MS;
    // Polling interval for the sign-in state. At 500 ms a change is noticed within about half a
    // second while the hub is shown.
    static constexpr int WATCH_MS = 500;

    // The three ways out may be empty functions; they are tested before they are called. The core
    // moves into the model.
    CommunityView(CommunityCore core, Done onBack, Done onFlightSchools, Done onLogbook, QWidget* parent = nullptr);
    ~CommunityView() override;

    // The model is a child of the view and goes with it, so do not keep this reference longer than
    // the view.
    CommunityHubModel& model() { return *model_; }
    const CommunityHubModel& model() const { return *model_; }

    // ---- flows ----
    void betreten(Done done = {}) { model_->betreten(std::move(done)); }
    void loadAll(Done done = {}) { model_->loadAll(std::move(done)); }
    void sitzungGewechselt(bool angemeldet, Done done = {}) { model_->sitzungGewechselt(angemeldet, std::move(done)); }
    void ladeProfil(Done done = {}) { model_->ladeProfil(std::move(done)); }
    void reloadBoard(Done done = {}) { model_->reloadBoard(std::move(done)); }
    void ladeFeed(Done done = {}) { model_->ladeFeed(std::move(done)); }
    void setOptIn(bool v) { model_->setOptIn(v); }
    void scheduleSearch(const QString& text) { model_->scheduleSearch(text); }
    void melden(const PilotRef& ref) { model_->melden(ref); }
    // Asks first and blocks after a yes. A call while a confirmation is open does nothing.
    void askBlock(const PilotRef& ref);
    // Blocks without asking; askBlock ends here once the user confirms.
    void blockieren(const PilotRef& ref) { model_->blockieren(ref); }
    void setTab(int tab) { model_->setTab(tab); }
    void setFeedTab(int tab) { model_->setFeedTab(tab); }
    // Does nothing while a comments sheet is still open.
    void openFeedQuestion(const std::string& questionId);
    // Does nothing while a username sheet is still open.
    void openUsernameSheet();

    // ---- derived helpers ----
    bool hasUsername() const { return model_->hasUsername(); }
    bool kannHandeln(const std::string& userId) const { return model_->kannHandeln(userId); }
    static int zeilenPadding(bool kannHandeln) { return CommunityHubModel::zeilenPadding(kannHandeln); }
    std::vector<LeaderboardEntry> boardEntries() const { return model_->boardEntries(); }
    std::vector<PlayerRow> shownResults() const { return model_->shownResults(); }
    Slot slot() const { return model_->slot(); }

    // ---- state, read by tests ----
    const std::optional<MyProfile>& profile() const { return model_->profile(); }
    bool loadedProfile() const { return model_->loadedProfile(); }
    int tab() const { return model_->tab(); }
    bool loadingBoard() const { return model_->loadingBoard(); }
    const std::vector<WrongRow>& wrongRows() const { return model_->wrongRows(); }
    const std::vector<XpRow>& xpRows() const { return model_->xpRows(); }
    // Reads the text field itself, so it can be ahead of the results while a search is still
    // waiting.
    QString query() const;
    // Works like typing: the field's textChanged schedules the search. Setting the text it already
    // has emits nothing and so starts no search.
    void setQuery(const QString& text);
    const std::vector<PlayerRow>& searchResults() const { return model_->searchResults(); }
    bool searchFailed() const { return model_->searchFailed(); }
    bool optIn() const { return model_->optIn(); }
    bool optInBestaetigt() const { return model_->optInBestaetigt(); }
    const std::optional<QString>& optInFehler() const { return model_->optInFehler(); }
    bool istGast() const { return model_->istGast(); }
    bool bereitstellen() const { return model_->bereitstellen(); }
    const GuestAccounts::Problem& kontoProblem() const { return model_->kontoProblem(); }
    bool abmeldenGewollt() const { return model_->abmeldenGewollt(); }
    const std::optional<std::string>& myUserId() const { return model_->myUserId(); }
    bool loadFailed() const { return model_->loadFailed(); }
    // Set while the block confirmation is open and emptied when it closes.
    const std::optional<PilotRef>& blockZiel() const { return model_->blockZiel(); }
    const std::set<std::string>& blockiert() const { return model_->blockiert(); }
    const std::set<std::string>& gemeldet() const { return model_->gemeldet(); }
    const std::optional<ZeilenHinweis>& zeilenHinweis() const { return model_->zeilenHinweis(); }
    const std::optional<ProfilFeed>& feed() const { return model_->feed(); }
    int feedTab() const { return model_->feedTab(); }
    // Set when a comments sheet is opened from the feed and emptied when that sheet is destroyed.
    const std::optional<std::string>& offeneFrage() const { return model_->offeneFrage(); }

    // ---- widgets ----
    QAbstractButton* backButton() const { return back_; }
    // These four are defined in the .cpp because turning a section into a QWidget pointer needs
    // its full type, which is forward declared here.
    QWidget* bannerSlot() const;
    QWidget* feedSection() const;
    QWidget* boardSection() const;
    QWidget* searchResultsBox() const;
    QWidget* destinations() const { return destinations_; }
    QLineEdit* searchField() const { return searchEdit_; }
    QAbstractButton* searchClear() const { return searchClear_; }
    AccountSheets* accountSheets() const { return sheets_; }
    // The dialog getters give null when no such dialog is open, so test them before use.
    QDialog* usernameSheet() const { return usernameSheet_; }
    QDialog* commentsSheet() const { return commentsSheet_; }
    QMessageBox* blockConfirm() const { return confirm_; }
    // The row menu of a player in the list `ort` (null when the row has none).
    QMenu* pilotMenuFor(const std::string& userId, HinweisOrt ort) const;
    QWidget* scrollArea() const { return scroll_; }
    ParallaxDrifter* sky() const { return sky_; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    // Brings the sections in line with the model. It needs the widgets in place, so the
    // constructor calls it at its end.
    void refresh();
    void renderKeyringNote();
    QWidget* buildSearch(QWidget* parent);
    QWidget* buildDestinations(QWidget* parent);

    // A child of the view, made in the initialiser list before any widget, since the sections are
    // built on it.
    CommunityHubModel* model_;
    Done onBack_, onFlightSchools_, onLogbook_;

    QWidget* keyringHost_ = nullptr;
    // What the keyring note last showed; renderKeyringNote compares against it to avoid a rebuild.
    std::string keyringSignature_;
    community::SessionWatch* watch_ = nullptr;  // the signed-in state while shown

    // Made after the sections, whose callbacks read it when they run.
    AccountSheets* sheets_ = nullptr;
    // These three turn null when their dialog is destroyed. The guards against opening a second
    // one rest on that.
    QPointer<QDialog> usernameSheet_;
    QPointer<QDialog> commentsSheet_;
    QPointer<QMessageBox> confirm_;
    ParallaxDrifter* sky_ = nullptr;
    QWidget* scroll_ = nullptr;
    QAbstractButton* back_ = nullptr;
    community::HubSlot* slot_ = nullptr;
    community::HubFeed* feed_ = nullptr;
    // Holds the two board tabs, which have no members of their own and are found by object name.
    QWidget* tabsHost_ = nullptr;
    community::HubBoard* board_ = nullptr;
    community::HubSearchResults* results_ = nullptr;
    QWidget* destinations_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    // Shown while the search field has text.
    QAbstractButton* searchClear_ = nullptr;
};

}  // namespace brevanto::app
