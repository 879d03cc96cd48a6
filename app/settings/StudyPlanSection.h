#pragma once
#include <QLabel>
#include <QTimeEdit>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/settings/SettingsCore.h"
#include "app/settings/SettingsObserver.h"
#include "app/settings/SettingsWidgets.h"

namespace brevanto::app {

// The study-plan card: daily goal chips, study time, the daily reminder and
// the calendar entry. Keeps only the highlighted goal and the permission
// hint; everything else goes through the settings mirror.
class StudyPlanSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGoals[5] = {10, 20, 30, 45, 60};
    // How long the time picker rests before its time is taken.
    static constexpr int kTimeSettleMs = 700;

    StudyPlanSection(SettingsObserver& settings, SettingsCore& core, QWidget* parent = nullptr);

    int goalMinutes() const { return goalMinutes_; }
    bool reminderDenied() const { return reminderDenied_; }
    settingsui::ChipButton* goalChip(int minutes) const;
    QTimeEdit* timePicker() const { return time_; }
    settingsui::ToggleSwitch* reminderToggle() const { return reminder_; }
    settingsui::ToggleSwitch* calendarToggle() const { return calendar_; }
    QWidget* deniedBox() const { return denied_; }
    QAbstractButton* openSettingsButton() const { return openSettings_; }
    QAbstractButton* recreateButton() const { return recreate_; }
    QLabel* needsAppHint() const { return needsApp_; }
    QLabel* calendarFileLine() const { return calendarFile_; }
    // What the calendar is doing or how it ended.
    QLabel* calendarStatusLine() const { return calendarStatus_; }

    // What the card does when it comes on screen and when the window becomes
    // active (also called by the events).
    void cameOnScreen();
    void windowBecameActive();
    void refresh();

protected:
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void pickGoal(int minutes);
    void applyPickedTime();

    SettingsObserver& settings_;
    SettingsCore& core_;
    int goalMinutes_ = 30;
    bool reminderDenied_ = false;
    std::vector<std::pair<int, settingsui::ChipButton*>> chips_;
    std::vector<std::function<void()>> texts_;
    QTimeEdit* time_ = nullptr;
    settingsui::ToggleSwitch* reminder_ = nullptr;
    settingsui::ToggleSwitch* calendar_ = nullptr;
    QWidget* denied_ = nullptr;
    QAbstractButton* openSettings_ = nullptr;
    QAbstractButton* recreate_ = nullptr;
    QWidget* watchedWindow_ = nullptr;
    QLabel* needsApp_ = nullptr;
    QLabel* calendarFile_ = nullptr;
    QLabel* calendarStatus_ = nullptr;
    QTimer timeSettle_;
};

}  // namespace brevanto::app
