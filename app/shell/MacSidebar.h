#pragma once
#include <QWidget>

#include "app/shell/MacSection.h"

class QListWidget;
class QListWidgetItem;

namespace brevanto::app {

class MacNavigator;
class SettingsObserver;

// The section list: five groups, a fixed header with the product mark.
// Selecting a row asks the navigator to go there; the highlight always
// follows the navigator, so a refused switch snaps back.
class MacSidebar : public QWidget {
    Q_OBJECT
public:
    MacSidebar(MacNavigator& nav, SettingsObserver& settings, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    // The row of a section, for tests and key handling.
    QListWidgetItem* rowOf(MacSection s) const;
    // Texts of the group headers in order, empty for the first group.
    QStringList headerTexts() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void relabel();
    void syncSelection();

    MacNavigator& nav_;
    SettingsObserver& settings_;
    QListWidget* list_;
    bool syncing_ = false;
};

}  // namespace brevanto::app
