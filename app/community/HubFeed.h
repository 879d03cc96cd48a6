#pragma once
#include <QWidget>

#include <functional>
#include <map>
#include <string>

#include "app/community/CommunityHubModel.h"

class QGridLayout;

namespace brevanto::app::community {

class CapsuleTab;

// The student's own activity: three tabs over a grid of tiles. Tiles are
// kept by their key while their content stays, so focus stays on them.
class HubFeed : public QWidget {
public:
    HubFeed(CommunityHubModel& model, std::function<void(const std::string& questionId)> open, QWidget* parent);
    void sync();

private:
    struct Tile;
    QWidget* makeTile(const Tile& t);

    CommunityHubModel& model_;
    std::function<void(const std::string&)> open_;
    CapsuleTab* tabs_[3] = {};
    QWidget* empty_;
    QWidget* gridHost_;
    QGridLayout* grid_;
    std::map<std::string, std::pair<std::string, QWidget*>> tiles_;  // key: content signature, tile
};

}  // namespace brevanto::app::community
