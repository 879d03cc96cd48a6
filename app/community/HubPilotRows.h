#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/community/CommunityHubModel.h"

class QMenu;
class QVBoxLayout;

namespace brevanto::app {
class CommunityAvatar;
class QVText;
}

namespace brevanto::app::community {

// One shown player of a board or the search.
struct PilotItem {
    PilotRef ref;
    int rank = 0;  // 0: no rank column
    std::optional<std::string> avatarUrl;
    QString metric;
};

// A player's row: rank, avatar, name, figure and, for another player, the
// menu to report or block. Kept while the player stays listed, so its
// avatar loads once and focus stays on it.
class PilotRow : public QWidget {
public:
    PilotRow(const CommunityHubModel& model, const PilotItem& item, bool board, std::function<void(const PilotRef&)> onReport,
             std::function<void(const PilotRef&)> onBlock, QWidget* parent);
    // Whether the row shows `item` as it is built (name, picture, actions).
    bool fits(const PilotItem& item, bool act) const;
    void update(const PilotItem& item, bool reported);
    QMenu* menu() const { return menu_; }

private:
    const CommunityHubModel& model_;
    PilotItem item_;
    bool act_;
    QVText* rank_ = nullptr;
    QVText* metric_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* report_ = nullptr;
};

// The rows of one list, by player id.
class PilotList : public QWidget {
public:
    PilotList(const CommunityHubModel& model, bool board, std::function<void(const PilotRef&)> onReport,
              std::function<void(const PilotRef&)> onBlock, QWidget* parent);
    void show(const std::vector<PilotItem>& items);
    QMenu* menuFor(const std::string& userId) const;

private:
    const CommunityHubModel& model_;
    bool board_;
    std::function<void(const PilotRef&)> onReport_, onBlock_;
    QVBoxLayout* col_;
    std::map<std::string, PilotRow*> rows_;
};

}  // namespace brevanto::app::community
