/*
 * Works out the database path and builds a driver for it. An explicit folder is used as given;
 * otherwise the bundle id is appended to the user's data folder.
 */
#include "core/data/DriverFactory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/db/PalomirDatabase.h"

namespace palomir::trainer::data {

std::string DriverFactory::userDataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
    std::string home;
    // HOME wins over the account entry only when absolute; the last resort is relative to the
    // working directory.
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    } else {
        home = ".";
    }
    return home + "/.local/share";
}

std::string DriverFactory::folder() const {
    if (!folder_.empty()) return folder_;
    return userDataHome() + "/" + kBundleId;
}

std::string DriverFactory::databasePath() const { return folder() + "/" + name_; }

std::shared_ptr<db::SqliteDriver> DriverFactory::createDriver() const {
    // The error_code overload reports failure without throwing.
    std::error_code ignored;
    std::filesystem::create_directories(folder(), ignored);
    return std::make_shared<db::SqliteDriver>(databasePath(), db::PalomirDatabase::Schema(), 5000);
}

}  // namespace palomir::trainer::data
