#pragma once
#include <functional>
#include <memory>

#include "core/db/PalomirDatabaseQueries.h"
#include "core/db/SqlSchema.h"
#include "core/db/SqliteDriver.h"

namespace palomir::trainer::db {

// The local database: runs transactions over one driver and hands out the
// one query object. Creating it runs no SQL.
class PalomirDatabase {
public:
    virtual ~PalomirDatabase() = default;

    static std::shared_ptr<PalomirDatabase> invoke(std::shared_ptr<SqliteDriver> driver);
    // Version 1; `create` builds the six tables and two indexes; `migrate` changes nothing.
    static std::shared_ptr<const SqlSchema> Schema();

    virtual PalomirDatabaseQueries& palomirDatabaseQueries() = 0;
    virtual SqliteDriver& driver() = 0;
    virtual std::shared_ptr<SqliteDriver> sharedDriver() = 0;

    void transaction(const std::function<void()>& body, bool noEnclosing = false) {
        driver().transaction(body, noEnclosing);
    }
    template <class F>
    auto transactionWithResult(F body, bool noEnclosing = false) {
        return driver().transactionWithResult(std::move(body), noEnclosing);
    }
};

// Whether the triggers that keep the answer tallies are all in the file.
bool answerTalliesKept(SqliteDriver& driver);
// Moves the per-subject answer tallies of questions stored, removed or moved
// to another subject since they were tallied; after a catalogue write, so
// the statistics need not correct for them at every read. Joins the open
// write transaction; does nothing on a file without the tallies.
void settleMovedQuestions(SqliteDriver& driver);

class PalomirDatabaseImpl final : public PalomirDatabase {
public:
    explicit PalomirDatabaseImpl(std::shared_ptr<SqliteDriver> driver)
        : driver_(std::move(driver)), queries_(driver_) {}
    PalomirDatabaseQueries& palomirDatabaseQueries() override { return queries_; }
    SqliteDriver& driver() override { return *driver_; }
    std::shared_ptr<SqliteDriver> sharedDriver() override { return driver_; }

private:
    std::shared_ptr<SqliteDriver> driver_;
    PalomirDatabaseQueries queries_;
};

}  // namespace palomir::trainer::db
