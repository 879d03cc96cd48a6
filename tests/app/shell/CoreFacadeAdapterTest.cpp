/*
 * Runs the real core offline in a throwaway data folder: once starting empty, where it has to
 * create and fill its database, and once over a garbage file, which it has to refuse and leave
 * unchanged. DataHome must come before the core in each test, so that the folder is already
 * redirected when the core opens its database.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DataHome.h"
#include "app/shell/PalomirAppCoreFacade.h"
#include "tests/app/shell/OfflineArgs.h"
#include "core/db/SqlError.h"

using namespace brevanto::app;
using brevanto::app::testing::DataHome;
using brevanto::app::testing::offlineArgs;

TEST(PalomirAppCoreFacade, offlineCoreSeedsAndReadsSettings) {
    DataHome home;
    PalomirAppCoreFacade core(offlineArgs("fr-FR"));
    EXPECT_FALSE(core.hasSyncManager());
    EXPECT_FALSE(core.hasAuthRepository());
    EXPECT_FALSE(core.anzeigeName());
    ASSERT_TRUE(core.settingsState());
    EXPECT_EQ(core.settingsState()->displayLanguage, "FR");  // from the device until one is stored
    EXPECT_GT(core.loadQuestions(false).get(), 0);
    core.loadSettings().get();
    core.touchDailyStreakNow().get();
    EXPECT_TRUE(std::ifstream(home.dbPath()).good());
}

TEST(PalomirAppCoreFacade, unreadableDatabaseFailsNamingTheFileAndLeavesIt) {
    DataHome home;
    std::filesystem::create_directories(home.folder());
    const std::string garbage(4096, '\x5a');
    // The temporary stream closes here, so the garbage is written out before the core opens the
    // file.
    std::ofstream(home.dbPath(), std::ios::binary) << garbage;
    try {
        PalomirAppCoreFacade core(offlineArgs("fr-FR"));
        FAIL() << "a garbage file opened as a database";
    } catch (const palomir::trainer::db::DatabaseOpenError& e) {
        EXPECT_EQ(e.path(), home.dbPath());
    }
    std::ifstream in(home.dbPath(), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, garbage);
}
