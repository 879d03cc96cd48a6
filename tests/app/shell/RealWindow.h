#pragma once
// The main window and its content over the real core on a throwaway data folder.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "DataHome.h"
#include "app/shell/MacApp.h"
#include "app/shell/MacContentView.h"
#include "app/shell/MacNavigator.h"
#include "app/shell/PalomirAppCoreFacade.h"
#include "tests/app/shell/OfflineArgs.h"

namespace brevanto::app::testing {

class RealWindow : public ::testing::Test {
protected:
    // `active`: wait until the window has the keyboard, not only until it shows.
    void open(bool active) {
        core = std::make_unique<PalomirAppCoreFacade>(offlineArgs("en-GB"));
        ASSERT_GT(core->loadQuestions(false).get(), 0);
        window = std::make_unique<MacMainWindow>();
        content = new MacContentView(nav, *core, window.get());
        window->setCentralWidget(content);
        window->resize(1280, 840);
        window->show();
        if (active) {
            QApplication::setActiveWindow(window.get());
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        } else {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
    }
    void SetUp() override { open(false); }
    void TearDown() override {
        window.reset();
        spin(50);  // deferred deletes of dropped screens
        core.reset();
    }

    DataHome home;
    std::unique_ptr<PalomirAppCoreFacade> core;
    MacNavigator nav;
    std::unique_ptr<MacMainWindow> window;
    MacContentView* content = nullptr;
};

}  // namespace brevanto::app::testing
