/*
 * Gives a storage test a real database file in a folder of its own. TestDb builds its members in
 * declaration order, since each one needs an earlier one: folder, path, driver, database, query
 * object. They are destroyed in reverse, so its references to the database and driver are dropped
 * before the folder is deleted.
 */
#pragma once
// Throwaway database files for the storage tests.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/db/PalomirDatabase.h"
#include "core/db/SqliteDriver.h"

namespace palomir::trainer::storetest {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "brevanto-storage-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and tmpl holds the
        // real name afterwards.
        if (!mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~TempDir() {
        // With an error code, remove_all reports a failed delete here instead of throwing out of a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::shared_ptr<db::SqliteDriver> openDriver(const std::string& path) {
    return std::make_shared<db::SqliteDriver>(path, db::PalomirDatabase::Schema());
}

// A fresh database in its own folder.
struct TestDb {
    TempDir dir;
    std::string path = dir.file("palomir.db");
    std::shared_ptr<db::SqliteDriver> driver = openDriver(path);
    std::shared_ptr<db::PalomirDatabase> database = db::PalomirDatabase::invoke(driver);
    db::PalomirDatabaseQueries& q = database->palomirDatabaseQueries();

    // A raw statement for setting up odd rows.
    void exec(const std::string& sql) { driver->execute(db::SqliteDriver::kNoCache, sql, {}); }
};

}  // namespace palomir::trainer::storetest
