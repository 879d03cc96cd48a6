#pragma once
#include <QWidget>

#include <functional>
#include <string>

#include "app/community/CommunityHubModel.h"

class QMenu;

namespace brevanto::app {
class QVWrapText;
}

namespace brevanto::app::community {

class PilotList;

// What a list of players asks of the hub.
struct PilotActions {
    std::function<void(const PilotRef&)> report;
    std::function<void(const PilotRef&)> block;  // asks first
};

// The selected leaderboard: a spinner while it loads, else the note of the
// last row action, the ranked rows or the empty row.
class HubBoard : public QWidget {
public:
    HubBoard(const CommunityHubModel& model, PilotActions actions, QWidget* parent);
    void sync();
    QMenu* menuFor(const std::string& userId) const;

private:
    const CommunityHubModel& model_;
    QWidget* spinner_;
    QVWrapText* note_;
    QWidget* empty_;
    PilotList* list_;
};

// The player search's results below the field: the note of the last row
// action, then the rows or the text for signed out, failed and none found.
class HubSearchResults : public QWidget {
public:
    HubSearchResults(const CommunityHubModel& model, PilotActions actions, QWidget* parent);
    void sync();
    QMenu* menuFor(const std::string& userId) const;

private:
    const CommunityHubModel& model_;
    QVWrapText* note_;
    QWidget* empty_;
    QVWrapText* emptyText_;
    PilotList* list_;
};

}  // namespace brevanto::app::community
