#pragma once
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/accounts/GuestAccounts.h"
#include "app/community/CommunityCore.h"
#include "app/community/CommunityFlow.h"
#include "core/data/community/CommunityRows.h"
#include "core/data/community/MyProfile.h"

namespace brevanto::app {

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

// The community hub's state and flows, without a widget: the hub draws it and
// forwards its controls here; tests drive it directly. Every change ends with
// `changed`.
class CommunityHubModel : public QObject {
    Q_OBJECT
public:
    using MyProfile = palomir::trainer::data::community::MyProfile;
    using WrongRow = palomir::trainer::data::community::LeaderboardWrongRow;
    using XpRow = palomir::trainer::data::community::LeaderboardXpRow;
    using PlayerRow = palomir::trainer::data::community::PlayerRow;
    using ProfilFeed = CommunityCore::ProfilFeed;
    using Done = community::Done;

    static constexpr int FEED_LIMIT = 60;
    static constexpr int SEARCH_PAUSE_MS = 300;

    enum class Slot { none, preparing, kontoProblem, signIn, loadFailed, identity };

    explicit CommunityHubModel(CommunityCore core, QObject* parent = nullptr);

    // Whether an account sheet is shown or queued; the hub tells.
    void setSheetUp(std::function<bool()> sheetUp) { sheetUp_ = std::move(sheetUp); }

    // ---- flows ----
    void betreten(Done done = {});
    void loadAll(Done done = {});
    void sitzungGewechselt(bool angemeldet, Done done = {});
    void ladeProfil(Done done = {});
    void reloadBoard(Done done = {});
    void ladeFeed(Done done = {});
    void setOptIn(bool v);
    // The search text as typed; the search runs after a pause.
    void scheduleSearch(const QString& text);
    void clearResults();
    void melden(const PilotRef& ref);
    void blockieren(const PilotRef& ref);
    void setTab(int tab);
    void setFeedTab(int tab);
    // The student asked for a guest that lasts this run, then entry runs.
    void continueAsGuest();
    void setBlockZiel(std::optional<PilotRef> ref);
    void setOffeneFrage(std::optional<std::string> questionId);
    // A pilot name was saved in the name sheet.
    void nameGespeichert(const std::string& name);
    // The account sheets: a sign-in, and a change of account.
    void angemeldet(Done done);
    void kontoGewechselt(Done done);

    // ---- derived ----
    bool hasUsername() const;
    bool kannHandeln(const std::string& userId) const;
    static int zeilenPadding(bool kannHandeln) { return kannHandeln ? 5 : 10; }
    std::vector<LeaderboardEntry> boardEntries() const;  // the selected board without blocked players
    std::vector<PlayerRow> shownResults() const;         // search results without blocked players
    Slot slot() const;
    bool secretsForgotten() const;
    bool searchBlank() const;

    // ---- state ----
    const CommunityCore& core() const { return core_; }
    const std::optional<MyProfile>& profile() const { return profile_; }
    bool loadedProfile() const { return loadedProfile_; }
    int tab() const { return tab_; }
    bool loadingBoard() const { return loadingBoard_; }
    const std::vector<WrongRow>& wrongRows() const { return wrongRows_; }
    const std::vector<XpRow>& xpRows() const { return xpRows_; }
    const QString& query() const { return query_; }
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

signals:
    void changed();

private:
    void provisioned(GuestAccounts::Problem problem, Done done);
    void pilotNameCompletion(Done done);
    void applyProfile(std::optional<palomir::trainer::domain::UserProfile> user, std::optional<MyProfile> profile);
    void writeBoards(std::vector<WrongRow> wrong, std::vector<XpRow> xp, bool probed, std::optional<MyProfile> probe);
    void runOptInQueue();
    void optInSaved(bool v, bool confirmed);
    void search(int ticket, std::string trimmed);
    void note(const char* key, HinweisOrt ort);
    bool sheetUp() const { return sheetUp_ && sheetUp_(); }

    CommunityCore core_;
    std::function<bool()> sheetUp_;

    std::optional<MyProfile> profile_;
    bool loadedProfile_ = false;
    int tab_ = 0;
    std::vector<WrongRow> wrongRows_;
    std::vector<XpRow> xpRows_;
    bool loadingBoard_ = true;
    QString query_;
    std::vector<PlayerRow> searchResults_;
    bool optIn_ = false;
    std::deque<bool> optInQueue_;
    bool optInRunning_ = false;
    bool optInBestaetigt_ = false;
    std::optional<QString> optInFehler_;
    bool istGast_ = false;
    bool guestForRunWanted_ = false;  // the student asked for a guest that lasts this run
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
    // Only the newest load of each kind writes; an older one that ends later is dropped.
    community::Latest profileLoad_, boardLoad_, feedLoad_, searchRun_;
};

}  // namespace brevanto::app
