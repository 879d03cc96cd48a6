/*
 * Builds the study plan card once, in the constructor, and from then on refresh() copies the
 * current settings into the widgets. Clicks and picked times go out to the settings observer or
 * the core, and the observer's change signals lead back to refresh(), which is what moves the
 * switches. The goal is the exception: the card holds it in goalMinutes_, sets it on a chip click
 * and reads it again from the core's snapshot when shown. Showing the card or activating its
 * window also syncs the reminder permission.
 */
#include "app/settings/StudyPlanSection.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTime>
#include <QVBoxLayout>

#include "app/design/PalomirCard.h"
#include "app/design/QVFont.h"
#include "app/platform/GuiDelivery.h"

namespace brevanto::app {

using namespace settingsui;
namespace async = palomir::trainer::async;

namespace {
QFont eyebrowFont() {
    QFont f = QVFont::tracked(QVFont::mono(11, QFont::DemiBold), 3.85);
    f.setCapitalization(QFont::AllUppercase);
    return f;
}

// Both states use one font, so a label needs the same width whether or not its chip is selected.
ChipButton::Look goalLook() {
    ChipButton::Look l;
    l.font = QVFont::mono(12, QFont::DemiBold);
    l.selectedFont = l.font;
    l.padH = 11;
    l.padV = 0;
    l.minHeight = 34;
    l.fillWhenUnselected = true;
    l.borderLine = true;
    return l;
}
}  // namespace

// The card keeps references to settings and core, so both must outlive it.
StudyPlanSection::StudyPlanSection(SettingsObserver& settings, SettingsCore& core, QWidget* parent)
    : QWidget(parent), settings_(settings), core_(core) {
    setObjectName("studyPlan");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(14);
    outer->addWidget(palomirCard(content, 18, false));

    // Adds an empty label and stores a closure in texts_ that fetches its string by key. refresh()
    // runs these closures, so labels stay blank until the first refresh and pick up changed
    // strings at later ones. The closure keeps the bare key pointer, so pass string literals only.
    auto text = [this](QBoxLayout* into, const char* key, QFont font, ColorRole color) {
        auto* l = new ThemedLabel({}, font, std::move(color));
        l->setObjectName(QString::fromLatin1(key));
        into->addWidget(l);
        texts_.push_back([this, l, key] { l->setText(settings_.s(key)); });
        return l;
    };

    // 1. title
    text(col, "settings.studyPlan", eyebrowFont(), role::softText);

    // 2. goal block
    auto* goal = new QVBoxLayout;
    goal->setSpacing(8);
    text(goal, "settings.studyTime", subheadline(QFont::DemiBold), role::text);
    auto* chipRow = new FlowRow(8);
    auto* flow = chipRow->flow();
    for (int m : kGoals) {
        auto* chip = new ChipButton(QString::number(m) + QStringLiteral(" min"), goalLook(), chipRow);
        chip->setObjectName(QStringLiteral("goal.%1").arg(m));
        flow->addWidget(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, m] { pickGoal(m); });
        chips_.emplace_back(m, chip);
    }
    goal->addWidget(chipRow);
    text(goal, "settings.studyTimeHint", caption2(), role::softText);
    // The goal labels and the chip row have no parent widget until this call, which hands them to
    // the widget that col belongs to. The other blocks work the same way.
    col->addLayout(goal);

    col->addWidget(new Divider);

    // 4. time row
    auto* timeRow = new QHBoxLayout;
    text(timeRow, "settings.studyAt", subheadline(QFont::DemiBold), role::text);
    timeRow->addStretch(1);
    time_ = new QTimeEdit;
    time_->setObjectName("studyTime");
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    time_->setTimeRange(QTime(0, 0), QTime(23, 59));
    time_->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    time_->setAccessibleName(QString());
    // Each step of the picker would rebuild a month of reminders: the time
    // is taken when editing ends or the picker rests for a moment.
    timeSettle_.setSingleShot(true);
    timeSettle_.setInterval(kTimeSettleMs);
    connect(&timeSettle_, &QTimer::timeout, this, [this] { applyPickedTime(); });
    // Every change restarts the single-shot timer: with steps at 0, 300 and 600 ms, the time is
    // taken once, at about 1300 ms.
    connect(time_, &QTimeEdit::timeChanged, this, [this] { timeSettle_.start(); });
    connect(time_, &QTimeEdit::editingFinished, this, [this] {
        // Editing also finishes when the field merely loses focus. A running timer shows that a
        // change is still waiting; without one there is nothing to store.
        if (timeSettle_.isActive()) applyPickedTime();
    });
    timeRow->addWidget(time_);
    col->addLayout(timeRow);

    col->addWidget(new Divider);

    // 6. reminder block
    auto* rem = new QVBoxLayout;
    rem->setSpacing(6);
    auto* remRow = new QHBoxLayout;
    text(remRow, "settings.reminder", subheadline(QFont::DemiBold), role::text);
    remRow->addStretch(1);
    reminder_ = new ToggleSwitch;
    reminder_->setObjectName("reminderToggle");
    remRow->addWidget(reminder_);
    rem->addLayout(remRow);
    connect(reminder_, &ToggleSwitch::wanted, this, [this](bool v) {
        // The answer may come after the card is gone, so the callback holds a guarded pointer and
        // checks it first.
        QPointer<StudyPlanSection> self(this);
        settings_.setStudyReminder(v, [self, v](bool on) {
            if (!self) return;
            // Asked for on but ended up off counts as denied and shows the box. Switching off, or
            // on with success, clears it again.
            self->reminderDenied_ = v && !on;
            self->refresh();
        });
    });
    text(rem, "settings.reminderHint", caption2(), role::softText);
    needsApp_ = text(rem, "settings.reminderNeedsApp", caption2(), role::softText);
    needsApp_->setWordWrap(true);
    denied_ = new PanelBox;
    denied_->setObjectName("deniedBox");
    auto* deniedCol = new QVBoxLayout(denied_);
    deniedCol->setContentsMargins(10, 10, 10, 10);
    deniedCol->setSpacing(6);
    text(deniedCol, "settings.permissionDenied", caption(), role::softText);
    auto* open = new TextButton({}, caption(QFont::DemiBold), role::accentText);
    open->setObjectName("openSystemSettings");
    texts_.push_back([this, open] {
        open->setText(settings_.s("settings.openSystemSettings"));
        // The new text may need a different width, so the layout has to ask for the size again.
        open->updateGeometry();
    });
    connect(open, &QAbstractButton::clicked, this, [this] {
        if (core_.openNotificationSettings) core_.openNotificationSettings();
    });
    openSettings_ = open;
    deniedCol->addWidget(open);
    rem->addWidget(denied_);
    col->addLayout(rem);

    col->addWidget(new Divider);

    // 8. calendar block
    auto* cal = new QVBoxLayout;
    cal->setSpacing(6);
    auto* calRow = new QHBoxLayout;
    text(calRow, "settings.calendarEntry", subheadline(QFont::DemiBold), role::text);
    calRow->addStretch(1);
    calendar_ = new ToggleSwitch;
    calendar_->setObjectName("calendarToggle");
    calRow->addWidget(calendar_);
    cal->addLayout(calRow);
    connect(calendar_, &ToggleSwitch::wanted, this,
            [this](bool v) { settings_.setStudyCalendar(v, goalMinutes_, [](bool) {}); });
    text(cal, "settings.calendarHint", caption2(), role::softText);
    auto* again = new TextButton({}, caption(QFont::DemiBold), role::accentText);
    again->setObjectName("calendarRecreate");
    texts_.push_back([this, again] {
        again->setText(settings_.s("settings.calendarRecreate"));
        again->updateGeometry();
    });
    // Sends the same request as switching on, even though the switch already is on.
    connect(again, &QAbstractButton::clicked, this, [this] { settings_.setStudyCalendar(true, goalMinutes_, [](bool) {}); });
    recreate_ = again;
    calendarFile_ = new ThemedLabel({}, caption2(), role::softText);
    calendarFile_->setObjectName("calendarFile");
    calendarFile_->setWordWrap(true);
    // Plain text keeps characters such as < or & in a file path from being read as markup.
    calendarFile_->setTextFormat(Qt::PlainText);
    calendarFile_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cal->addWidget(calendarFile_);
    calendarStatus_ = new ThemedLabel({}, caption2(QFont::DemiBold), role::softText);
    calendarStatus_->setObjectName("calendarStatus");
    calendarStatus_->setWordWrap(true);
    calendarStatus_->setTextFormat(Qt::PlainText);
    calendarStatus_->hide();
    cal->addWidget(calendarStatus_);
    cal->addWidget(again);
    col->addLayout(cal);

    connect(&settings_, &SettingsObserver::changed, this, [this] { refresh(); });
    connect(&settings_, &SettingsObserver::reminderDeliveryChanged, this, [this] { refresh(); });
    // Fills in all texts and values; until here the labels are empty and the switches off.
    refresh();
}

void StudyPlanSection::applyPickedTime() {
    // Stopping first keeps the timer from applying the same time again, and lets a refresh() set
    // off by the store below write to the picker.
    timeSettle_.stop();
    const QTime t = time_->time();
    const int hour = t.isValid() ? t.hour() : 18;
    const int minute = t.isValid() ? t.minute() : 0;
    // 18:30 is stored as 18 * 60 + 30 = 1110. An unchanged minute is not sent, which spares a
    // needless rebuild of the reminders.
    if (hour * 60 + minute != settings_.studyTimeMinute()) settings_.setStudyTimeMinute(hour * 60 + minute);
}

// Returns null for a number that has no chip, such as 25.
ChipButton* StudyPlanSection::goalChip(int minutes) const {
    for (const auto& [m, c] : chips_)
        if (m == minutes) return c;
    return nullptr;
}

void StudyPlanSection::refresh() {
    for (auto& t : texts_) t();
    // A goal that matches no chip, such as 25 from the snapshot, leaves them all unselected.
    for (auto& [m, c] : chips_) c->setSelected(m == goalMinutes_);
    const int minute = settings_.studyTimeMinute();
    // 1110 gives 18:30. A value outside the day, such as 1440 or a negative one, makes an invalid
    // time, and the current time is shown instead.
    QTime shown(minute / 60, minute % 60);
    if (!shown.isValid()) shown = QTime::currentTime();
    // A time still being picked is not overwritten by the stored one.
    if (time_->time() != shown && !timeSettle_.isActive()) {
        // Without the blocker, setTime() would emit timeChanged and start the settle timer, as if
        // the user had picked the stored time.
        QSignalBlocker block(time_);
        time_->setTime(shown);
    }
    reminder_->setValue(settings_.studyReminderEnabled());
    calendar_->setValue(settings_.studyCalendarEnabled());
    // While the calendar works on it, the switch and the button wait.
    const bool busy = settings_.calendarBusy();
    calendar_->setEnabled(!busy);
    recreate_->setEnabled(!busy);
    using Outcome = SettingsObserver::CalendarOutcome;
    const Outcome outcome = settings_.calendarOutcome();
    // Work in progress hides an earlier outcome. With neither, the key is null and the status line
    // disappears.
    const char* statusKey = busy                       ? "settings.calendarAdding"
                            : outcome == Outcome::added  ? "settings.calendarAdded"
                            : outcome == Outcome::failed ? "settings.calendarFailed"
                                                         : nullptr;
    if (statusKey) calendarStatus_->setText(settings_.s(statusKey));
    calendarStatus_->setVisible(statusKey != nullptr);
    denied_->setVisible(reminderDenied_);
    recreate_->setVisible(settings_.studyCalendarEnabled());
    needsApp_->setVisible(settings_.studyReminderEnabled() && settings_.remindersNeedOpenApp());
    const QString file = settings_.calendarFile();
    calendarFile_->setVisible(settings_.studyCalendarEnabled() && !file.isEmpty());
    if (!file.isEmpty()) calendarFile_->setText(settings_.s("settings.calendarFile") + QLatin1Char('\n') + file);
}

// Highlights the chip at once, without waiting for the core to store the goal.
void StudyPlanSection::pickGoal(int minutes) {
    goalMinutes_ = minutes;
    refresh();
    // Without a setter a finished future stands in, so the reminders are rescheduled on this path
    // too.
    async::Future<SettingsCore::GameState> f =
        core_.setDailyGoal ? core_.setDailyGoal(minutes) : async::readyFuture(SettingsCore::GameState{});
    // Today's reminder depends on whether the goal is reached; the task
    // outlives the card, the mirror lives with the window.
    QPointer<SettingsObserver> mirror(&settings_);
    f.onComplete([mirror](const async::Outcome<SettingsCore::GameState>&) {
        // The completion may run on another thread. Queuing onto the application object moves the
        // check of the guarded pointer and the call to that object's thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [mirror] {
                if (mirror) mirror->rescheduleReminders();
            },
            Qt::QueuedConnection);
    });
}

void StudyPlanSection::cameOnScreen() {
    if (core_.snapshot) {
        gui::onGui(this, core_.snapshot(), [this](const async::Outcome<SettingsCore::GameState>& o) {
            // A failed snapshot leaves the goal as it was, 30 at the start. The permission is
            // synced either way, after the goal has been updated.
            if (o.ok()) {
                goalMinutes_ = o.value().dailyGoalXp;
                refresh();
            }
            settings_.syncReminderAuthorization();
        });
    } else {
        settings_.syncReminderAuthorization();
    }
}

// The permission can change in the system settings while this window is inactive, so it is checked
// again on return.
void StudyPlanSection::windowBecameActive() { settings_.syncReminderAuthorization(); }

void StudyPlanSection::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The card may be shown in a different window than before, so the filter moves along with it
    // and only one window is watched.
    if (window() && window() != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    cameOnScreen();
}

bool StudyPlanSection::eventFilter(QObject* o, QEvent* e) {
    // Hidden cards skip the sync, since showEvent() does it when they return. The event is only
    // observed and goes on to the window.
    if (o == watchedWindow_ && e->type() == QEvent::WindowActivate && isVisible()) windowBecameActive();
    return QWidget::eventFilter(o, e);
}

}  // namespace brevanto::app
