/*
 * Checks where the factory places the database file and that a second start finds what the first
 * one stored. ScopedEnv points XDG_DATA_HOME or HOME, which the whole process shares, at a temp
 * directory for the length of a test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/data/DriverFactory.h"
#include "core/db/PalomirDatabase.h"
#include "tests/core/db/TestDb.h"

using namespace palomir::trainer;
using namespace palomir::trainer::data;

namespace {
// Sets an environment variable for one test and puts it back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied into a string because a later setenv may invalidate what getenv returned. If old_
        // stays without a value, the variable was unset and the destructor unsets it again.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Not copied, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};
}  // namespace

TEST(DriverFactory, FirstStartCreatesTheFolderAndAVersionedFileSecondStartKeepsIt) {
    storetest::TempDir dir;
    ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
    DriverFactory factory;
    EXPECT_EQ(factory.databasePath(), dir.file("palomir.trainer.Brevanto/palomir.db"));
    {
        auto driver = factory.createDriver();
        EXPECT_TRUE(std::filesystem::is_directory(dir.file("palomir.trainer.Brevanto")));
        EXPECT_FALSE(std::filesystem::exists(factory.databasePath()));  // opened at the first statement
        db::PalomirDatabase::invoke(driver)->palomirDatabaseQueries().upsertSetting("k", "v");
        EXPECT_EQ(driver->userVersion(), 1);
    }
    auto again = DriverFactory().createDriver();
    EXPECT_EQ(db::PalomirDatabase::invoke(again)->palomirDatabaseQueries().settingByKey("k").executeAsOne(), "v");
}

TEST(DriverFactory, DataHomeFallsBackToHomeWhenUnsetOrRelative) {
    storetest::TempDir dir;
    ScopedEnv home("HOME", dir.path().c_str());
    // The cast is needed because a bare nullptr would keep the compiler from deducing one element
    // type for the list.
    for (const char* value : {static_cast<const char*>(nullptr), "relative/path", ""}) {
        ScopedEnv xdg("XDG_DATA_HOME", value);
        EXPECT_EQ(DriverFactory::userDataHome(), dir.file(".local/share"));
    }
    EXPECT_EQ(DriverFactory("other.db", "/tmp/x").databasePath(), "/tmp/x/other.db");
}
