/*
 * Shows players in two places, the leaderboard and the search results, both built on PilotList.
 * Each constructor creates its widgets once, and sync derives from the model which of them are
 * visible and which rows the list gets. Neither class changes the model, which they hold as const;
 * row actions go out through the callbacks in PilotActions. Both share syncNote, which shows the
 * model's single note only in the list it belongs to.
 */
#include "app/community/HubLists.h"

#include <QVBoxLayout>

#include "app/accounts/AccountWidgets.h"
#include "app/community/CommunityWidgets.h"
#include "app/community/HubPilotRows.h"
#include "app/community/HubWidgets.h"
#include "app/design/QVWrapText.h"
#include "core/domain/FlightTime.h"

namespace brevanto::app::community {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// The note of the last row action, where it belongs to `ort`.
void syncNote(QVWrapText* note, const CommunityHubModel& model, HinweisOrt ort) {
    const auto& h = model.zeilenHinweis();
    // A note for the other list counts as none here, so the same note never appears in both
    // places.
    const bool here = h && h->ort == ort;
    note->setVisible(here);
    if (here) note->setText(h->text);
}
}  // namespace

HubBoard::HubBoard(const CommunityHubModel& model, PilotActions actions, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("leaderboard");
    auto* col = bareColumn(this, 8);
    spinner_ = new QWidget(this);
    spinner_->setObjectName("boardSpinner");
    auto* l = new QVBoxLayout(spinner_);
    l->setContentsMargins(0, 24, 0, 24);
    l->addWidget(new accounts::BusySpinner(spinner_), 0, Qt::AlignHCenter);
    col->addWidget(spinner_);
    note_ = hinweisZeile(QString(), this);
    col->addWidget(note_);
    empty_ = emptyRow(uiq(model_.core().lang(), "community.leaderboard.empty"), this);
    col->addWidget(empty_);
    list_ = new PilotList(model_, true, actions.report, actions.block, this);
    col->addWidget(list_);
}

void HubBoard::sync() {
    const bool loading = model_.loadingBoard();
    spinner_->setVisible(loading);
    // Returns before the rows are rebuilt, so the list keeps its previous ones while the spinner
    // shows.
    if (loading) {
        // The rows wait hidden: most come back with the load.
        note_->hide();
        empty_->hide();
        list_->hide();
        return;
    }
    std::vector<PilotItem> items;
    // Ranks come from the order of the entries alone: the third gets 3, even if its metric equals
    // that of the second.
    int rank = 0;
    for (const auto& e : model_.boardEntries())
        items.push_back({PilotRef{e.userId, e.username, HinweisOrt::bestenliste}, ++rank, e.avatarUrl, q(e.metric)});
    syncNote(note_, model_, HinweisOrt::bestenliste);
    // The empty text appears only for a signed-in user whose load succeeded, so being signed out
    // or a failed load is not reported as an empty board.
    empty_->setVisible(items.empty() && model_.myUserId() && !model_.loadFailed());
    list_->show(items);
}

QMenu* HubBoard::menuFor(const std::string& userId) const { return list_->menuFor(userId); }

HubSearchResults::HubSearchResults(const CommunityHubModel& model, PilotActions actions, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("searchResults");
    auto* col = bareColumn(this, 10);
    note_ = hinweisZeile(QString(), this);
    col->addWidget(note_);
    empty_ = emptyRow(QString(), this);
    // Found by object name, so "emptyText" must stay the name emptyRow gives its label; otherwise
    // this is null and sync would write through it.
    emptyText_ = empty_->findChild<QVWrapText*>("emptyText");
    col->addWidget(empty_);
    list_ = new PilotList(model_, false, actions.report, actions.block, this);
    col->addWidget(list_);
}

void HubSearchResults::sync() {
    syncNote(note_, model_, HinweisOrt::suche);
    std::vector<PilotItem> items;
    // Stays null for a blank search and when rows are found, and both hide the empty row.
    const char* emptyKey = nullptr;
    if (!model_.searchBlank()) {
        const auto rows = model_.shownResults();
        // The first match wins: a signed-out user is asked to sign in even if the search also
        // failed, and "none found" needs a search that did not fail.
        if (!model_.myUserId()) emptyKey = "community.signInToSearch";
        else if (model_.searchFailed()) emptyKey = "community.loadFailed";
        else if (rows.empty()) emptyKey = "community.search.empty";
        else
            for (const auto& r : rows)
                items.push_back({PilotRef{r.userId, r.username, HinweisOrt::suche}, 0, r.avatarUrl,
                                 q(palomir::trainer::domain::FlightTime::label(r.totalXp))});
    }
    empty_->setVisible(emptyKey != nullptr);
    if (emptyKey) emptyText_->setText(uiq(model_.core().lang(), emptyKey));
    list_->show(items);
}

QMenu* HubSearchResults::menuFor(const std::string& userId) const { return list_->menuFor(userId); }

}  // namespace brevanto::app::community
