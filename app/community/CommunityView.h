#pragma once
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/accounts/GuestAccounts.h"
#include "app/community/CommunityCore.h"
#include "core/data/community/CommunityRows.h"
#include "core/data/community/MyProfile.h"

class QAbstractButton;
class QDialog;
class QLineEdit;
class QMenu;
class QVBoxLayout;

namespace brevanto::app {

namespace community {
class SessionWatch;
}
class AccountSheets;
class ParallaxDrifter;

// Where a row note is shown.
enum class HinweisOrt { bestenliste, suche };

// The player a row action applies to.
struct PilotRef {
    std::string id;
    std::optional<std::string> name;
    HinweisOrt ort = HinweisOrt::bestenliste;
    bool operator==(const PilotRef&) const = default;
};

// The outcome note of the last row action.
struct ZeilenHinweis {
    QString text;
    HinweisOrt ort = HinweisOrt::bestenliste;
    bool operator==(const ZeilenHinweis&) const = default;
};

// A display row of either leaderboard.
struct LeaderboardEntry {
    std::string userId;
    std::optional<std::string> username;
    std::optional<std::string> avatarUrl;
    std::string metric;
    const std::string& id() const { return userId; }
    bool operator==(const LeaderboardEntry&) const = default;
};

// The community hub: identity, leaderboards, the own feed, player search and
// the ways to the flight schools and the logbook.
class CommunityView : public QWidget {
    Q_OBJECT
public:
    using MyProfile = palomir::trainer::data::community::MyProfile;
    using WrongRow = palomir::trainer::data::community::LeaderboardWrongRow;
    using XpRow = palomir::trainer::data::community::LeaderboardXpRow;
    using PlayerRow = palomir::trainer::data::community::PlayerRow;
    using ProfilFeed = CommunityCore::ProfilFeed;
    using Done = std::function<void()>;

    static constexpr int FEED_LIMIT = 60;
    static constexpr int SEARCH_PAUSE_MS = 300;
    static constexpr int WATCH_MS = 500;

    enum class Slot { none, preparing, kontoProblem, signIn, loadFailed, identity };

    CommunityView(CommunityCore core, Done onBack, Done onFlightSchools, Done onLogbook, QWidget* parent = nullptr);
    ~CommunityView() override;

    // ---- flows ----
    void betreten(Done done = {});
    void loadAll(Done done = {});
    void sitzungGewechselt(bool angemeldet, Done done = {});
    void ladeProfil(Done done = {});
    void reloadBoard(Done done = {});
    void ladeFeed(Done done = {});
    void setOptIn(bool v);
    void scheduleSearch(const QString& text);
    void melden(const PilotRef& ref);
    void askBlock(const PilotRef& ref);
    void blockieren(const PilotRef& ref);
    void setTab(int tab);
    void setFeedTab(int tab);
    void openFeedQuestion(const std::string& questionId);
    void openUsernameSheet();

    // ---- derived helpers ----
    bool hasUsername() const;
    bool kannHandeln(const std::string& userId) const;
    static int zeilenPadding(bool kannHandeln) { return kannHandeln ? 5 : 10; }
    std::vector<LeaderboardEntry> boardEntries() const;  // the selected board without blocked players
    std::vector<PlayerRow> shownResults() const;         // search results without blocked players
    Slot slot() const;

    // ---- state, read by tests ----
    const std::optional<MyProfile>& profile() const { return profile_; }
    bool loadedProfile() const { return loadedProfile_; }
    int tab() const { return tab_; }
    bool loadingBoard() const { return loadingBoard_; }
    const std::vector<WrongRow>& wrongRows() const { return wrongRows_; }
    const std::vector<XpRow>& xpRows() const { return xpRows_; }
    QString query() const;
    void setQuery(const QString& text);
    const std::vector<PlayerRow>& searchResults() const { return searchResults_; }
    bool searchFailed() const { return searchFailed_; }
    bool optIn() const { return optIn_; }
    bool optInBestaetigt() const { return optInBestaetigt_; }
    const std::optional<QString>& optInFehler() const { return optInFehler_; }
    bool istGast() const { return istGast_; }
    bool bereitstellen() const { return bereitstellen_; }
    const GuestAccounts::Problem& kontoProblem() const { return kontoProblem_; }
    bool abmeldenGewollt() const { return abmeldenGewollt_; }
    const std::optional<std::string>& myUserId() const { return myUserId_; }
    bool loadFailed() const { return loadFailed_; }
    const std::optional<PilotRef>& blockZiel() const { return blockZiel_; }
    const std::set<std::string>& blockiert() const { return blockiert_; }
    const std::set<std::string>& gemeldet() const { return gemeldet_; }
    const std::optional<ZeilenHinweis>& zeilenHinweis() const { return zeilenHinweis_; }
    const std::optional<ProfilFeed>& feed() const { return feed_; }
    int feedTab() const { return feedTab_; }
    const std::optional<std::string>& offeneFrage() const { return offeneFrage_; }

    // ---- widgets ----
    QAbstractButton* backButton() const { return back_; }
    QWidget* bannerSlot() const { return slotHost_; }
    QWidget* feedSection() const { return feedHost_; }
    QWidget* boardSection() const { return boardHost_; }
    QWidget* searchResultsBox() const { return resultsHost_; }
    QWidget* destinations() const { return destinations_; }
    QLineEdit* searchField() const { return searchEdit_; }
    QAbstractButton* searchClear() const { return searchClear_; }
    AccountSheets* accountSheets() const { return sheets_; }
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
    struct Sections;
    void refresh();
    void renderKeyringNote();
    bool secretsForgotten() const;
    void renderSlot();
    void renderFeed();
    void renderBoard();
    void renderSearch();
    void renderTabs();
    QWidget* identityCard(QWidget* parent);
    QWidget* pilotRow(const PilotRef& ref, int rank, const std::optional<std::string>& avatarUrl, const QString& metric,
                      bool mono13, QWidget* parent);
    QMenu* makePilotMenu(const PilotRef& ref, QWidget* parent);
    void pilotNameCompletion(Done done);
    void runOptInQueue();
    bool sheetUp() const;

    CommunityCore core_;
    Done onBack_, onFlightSchools_, onLogbook_;

    std::optional<MyProfile> profile_;
    bool loadedProfile_ = false;
    int tab_ = 0;
    std::vector<WrongRow> wrongRows_;
    std::vector<XpRow> xpRows_;
    bool loadingBoard_ = true;
    std::vector<PlayerRow> searchResults_;
    int searchGen_ = 0;
    bool optIn_ = false;
    std::deque<bool> optInQueue_;
    bool optInRunning_ = false;
    bool optInBestaetigt_ = false;
    std::optional<QString> optInFehler_;
    bool istGast_ = false;
    bool guestForRunWanted_ = false;  // the student asked for a guest that lasts this run
    QWidget* keyringHost_ = nullptr;
    std::string keyringSignature_;
    bool bereitstellen_ = false;
    GuestAccounts::Problem kontoProblem_;
    bool abmeldenGewollt_ = false;
    std::optional<std::string> myUserId_;
    bool loadFailed_ = false;
    bool searchFailed_ = false;
    std::optional<PilotRef> blockZiel_;
    std::set<std::string> blockiert_;
    std::set<std::string> gemeldet_;
    std::optional<ZeilenHinweis> zeilenHinweis_;
    std::optional<ProfilFeed> feed_;
    int feedTab_ = 0;
    std::optional<std::string> offeneFrage_;
    int profileGen_ = 0, boardGen_ = 0, feedGen_ = 0;

    community::SessionWatch* watch_ = nullptr;  // the signed-in state while shown

    AccountSheets* sheets_ = nullptr;
    QPointer<QDialog> usernameSheet_;
    QPointer<QDialog> commentsSheet_;
    QPointer<QMessageBox> confirm_;
    ParallaxDrifter* sky_ = nullptr;
    QWidget* scroll_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QWidget* slotHost_ = nullptr;
    QWidget* feedHost_ = nullptr;
    QWidget* tabsHost_ = nullptr;
    QWidget* boardHost_ = nullptr;
    QWidget* resultsHost_ = nullptr;
    QWidget* destinations_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    QAbstractButton* searchClear_ = nullptr;
    std::string slotSignature_, feedSignature_, boardSignature_, searchSignature_;
    std::map<std::pair<std::string, int>, QPointer<QMenu>> menus_;
};

}  // namespace brevanto::app
