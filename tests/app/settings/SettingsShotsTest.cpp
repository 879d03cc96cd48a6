#include <gtest/gtest.h>

#include <QScrollBar>

#include "ViewFixture.h"
#include "app/settings/StudyPlanSection.h"

namespace settingstest {

// Pictures of the screen for a person to look at: the window, the whole
// column, and the sheets, in a light and a dark theme.
TEST(SettingsShots, LightAndDark) {
    for (const char* theme : {"cirrus", "nocturne"}) {
        ViewRig rig;
        rig.mirror.store.stored.selectedTheme = theme;
        rig.mirror.store.stored.cockpitClockEnabled = true;
        rig.mirror.store.stored.studyCalendarEnabled = true;
        rig.account.profile = person("pilot@example.org");
        rig.account.identities = {{"i1", "email", "pilot@example.org"}, {"i2", "google", std::nullopt}};
        rig.account.optIn = false;
        auto& view = rig.make();
        ASSERT_TRUE(waitFor([&] { return view.isAuthenticated() && rig.mirror.observer->selectedTheme() == theme; }));
        settle(100);
        const QString t = QString::fromLatin1(theme);
        shot(rig.window.get(), "settings_" + t);
        // The whole column in one picture.
        QWidget* column = view.scrollArea()->widget();
        rig.window->resize(1280, column->sizeHint().height() + 40);
        settle(100);
        shot(rig.window.get(), "settings_" + t + "_full");
        rig.window->resize(1280, 840);
        view.openAddEmail();
        settle(100);
        ASSERT_TRUE(view.addEmailSheet());
        shot(view.addEmailSheet(), "settings_" + t + "_addemail");
        view.addEmailSheet()->close();
        settle();
        view.askReset();
        settle(100);
        ASSERT_TRUE(view.currentAlert());
        shot(view.currentAlert(), "settings_" + t + "_reset");
        rig.answer(rig.s("common.cancel"));
    }
}

TEST(SettingsShots, GuestAndUiOnlyLanguage) {
    ViewRig rig;
    rig.mirror.store.stored.displayLanguage = "IT";
    rig.account.profile = person("abc@" + std::string(palomir::trainer::domain::ANON_EMAIL_DOMAIN));
    auto& view = rig.make();
    ASSERT_TRUE(waitFor([&] { return rig.mirror.observer->displayLanguage() == "IT"; }));
    settle(100);
    QWidget* column = view.scrollArea()->widget();
    rig.window->resize(1280, column->sizeHint().height() + 40);
    settle(100);
    shot(rig.window.get(), "settings_guest_it_full");
}

// The study-plan card in its states: reminders on where they fire with the
// app closed and where they need it open, and the calendar entry made in a
// desktop calendar and in a file.
TEST(SettingsShots, StudyPlanCardStates) {
    struct Case {
        const char* name;
        bool closedDelivery;
        const char* file;
        const char* lang;
    } cases[] = {
        {"studyplan_timers", true, "", "EN"},
        {"studyplan_app_open", false, "", "EN"},
        {"studyplan_calendar_file", true, "/home/pilot/.local/share/palomir.trainer.Brevanto/study-plan.ics", "EN"},
        {"studyplan_app_open_de", false, "/home/pilot/.local/share/palomir.trainer.Brevanto/study-plan.ics", "DE"},
    };
    for (const auto& c : cases) {
        ViewRig rig;
        rig.mirror.store.stored.displayLanguage = c.lang;
        rig.mirror.center->closedDelivery = c.closedDelivery;
        rig.mirror.calendar->file = c.file;
        auto& view = rig.make();
        StudyPlanSection* plan = view.studyPlan();
        ASSERT_TRUE(waitFor([&] { return rig.mirror.observer->displayLanguage() == c.lang; }));
        plan->reminderToggle()->click();
        ASSERT_TRUE(waitFor([&] { return plan->reminderToggle()->value(); }));
        plan->calendarToggle()->click();
        ASSERT_TRUE(waitFor([&] { return plan->recreateButton()->isVisible(); }));
        view.scrollArea()->ensureWidgetVisible(plan, 0, 0);
        settle(100);
        shot(plan, c.name);
    }
}

}  // namespace settingstest
