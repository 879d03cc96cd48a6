#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace palomir::trainer::db {

class SqliteDriver;

// What the driver needs to create or upgrade a file: the version it stamps
// into user_version, and the steps for a new and an older file.
class SqlSchema {
public:
    using AfterVersion = std::function<void(SqliteDriver&)>;
    virtual ~SqlSchema() = default;
    virtual std::int64_t version() const = 0;
    virtual void create(SqliteDriver& driver) const = 0;
    virtual void migrate(SqliteDriver& driver, std::int64_t oldVersion, std::int64_t newVersion,
                         const std::vector<AfterVersion>& callbacks) const = 0;
    // Runs at every open once the version is settled: what a file of this
    // version may lack and can gain without a new version (indexes).
    virtual void opened(SqliteDriver&) const {}
};

}  // namespace palomir::trainer::db
