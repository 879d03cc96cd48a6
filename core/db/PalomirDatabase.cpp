#include "core/db/PalomirDatabase.h"

#include <stdexcept>

#include "core/db/EmbeddedSql.h"

namespace palomir::trainer::db {

namespace {
class PalomirSchema final : public SqlSchema {
public:
    std::int64_t version() const override { return 1; }
    void create(SqliteDriver& driver) const override {
        auto text = embeddedSql("PalomirDatabase_schema_create.sql");
        if (!text) throw std::logic_error("Missing embedded SQL PalomirDatabase_schema_create.sql");
        driver.executeScript(*text);
    }
    void migrate(SqliteDriver&, std::int64_t, std::int64_t, const std::vector<AfterVersion>&) const override {}
    // The covering indexes only speed reads up: a file that cannot take them
    // (read-only, full disk) still opens.
    void opened(SqliteDriver& driver) const override {
        try {
            if (auto text = embeddedSql("PalomirDatabase_ensureCoveringIndexes.sql")) driver.executeScript(*text);
        } catch (...) {
        }
        // And the stored round-start keys: without them a start reads every row.
        try {
            if (auto text = embeddedSql("PalomirDatabase_ensureKeySnapshot.sql"))
                driver.transaction([&] { driver.executeScript(*text); });
        } catch (...) {
        }
        // So do the answer tallies: without them the statistics count rows.
        try {
            const auto build = embeddedSql("PalomirDatabase_buildAnswerTallies.sql");
            if (!build) return;
            driver.transaction([&] {
                if (!answerTalliesKept(driver)) driver.executeScript(*build);
                else settleMovedQuestions(driver);
            });
        } catch (...) {
        }
    }
};
}  // namespace

bool answerTalliesKept(SqliteDriver& driver) {
    const auto kept = embeddedSql("Stats_talliesKept.sql");
    if (!kept) return false;
    bool all = false;
    driver.query(SqliteDriver::kNoCache, "talliesKept", *kept, {}, [&](const SqlRow& r) { all = r.int64(0) == 1; });
    return all;
}

namespace {
bool anyMoved(SqliteDriver& driver) {
    const auto any = embeddedSql("Stats_anyMoved.sql");
    if (!any) return true;
    bool moved = true;
    driver.query(SqliteDriver::kNoCache, "anyMoved", *any, {}, [&](const SqlRow& r) { moved = r.int64(0) != 0; });
    return moved;
}
}  // namespace

void settleMovedQuestions(SqliteDriver& driver) {
    const auto settle = embeddedSql("Stats_settleMoved.sql");
    if (!settle) return;
    // With nothing to move the script changes no row, but emptying the empty
    // list still rewrites its page: every start would commit and sync a
    // write of the log before the core is up.
    driver.transaction([&] {
        if (answerTalliesKept(driver) && anyMoved(driver)) driver.executeScript(*settle);
    });
}

std::shared_ptr<PalomirDatabase> PalomirDatabase::invoke(std::shared_ptr<SqliteDriver> driver) {
    return std::make_shared<PalomirDatabaseImpl>(std::move(driver));
}

std::shared_ptr<const SqlSchema> PalomirDatabase::Schema() {
    static const auto& schema = *new std::shared_ptr<const SqlSchema>(std::make_shared<PalomirSchema>());
    return schema;
}

}  // namespace palomir::trainer::db
