#pragma once
#include <memory>
#include <string>

#include "core/db/SqliteDriver.h"

namespace palomir::trainer::data {

// Where the one local database lives and how it is opened:
// $XDG_DATA_HOME/palomir.trainer.Brevanto/<name> (default ~/.local/share/...).
class DriverFactory {
public:
    static constexpr const char* kBundleId = "palomir.trainer.Brevanto";
    static constexpr const char* kDefaultName = "palomir.db";

    DriverFactory() : DriverFactory(kDefaultName) {}
    explicit DriverFactory(std::string name) : name_(std::move(name)) {}
    // A factory for a folder of the caller's choosing (tests, tools).
    DriverFactory(std::string name, std::string folder) : name_(std::move(name)), folder_(std::move(folder)) {}

    const std::string& name() const { return name_; }
    // The folder of the file; created by createDriver when missing.
    std::string folder() const;
    std::string databasePath() const;

    // Creates the folder (its failure shows at the first statement) and
    // returns the driver for the file with the local schema, WAL, a busy
    // timeout of 5000 ms and a query-only read connection. The file is
    // opened, created and versioned at the first statement.
    std::shared_ptr<db::SqliteDriver> createDriver() const;

    // The user's data folder: $XDG_DATA_HOME when absolute, else ~/.local/share.
    static std::string userDataHome();

private:
    std::string name_;
    std::string folder_;
};

}  // namespace palomir::trainer::data
