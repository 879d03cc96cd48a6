#pragma once
// Generated data of realistic size for the storage, use-case and facade
// benchmarks: question catalogues in seven languages and answer histories.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/db/PalomirDatabase.h"
#include "core/domain/Question.h"
#include "core/util/Clock.h"

namespace palomir::trainer::benchgen {

// `count` questions over every pilot subject, each in the seven catalogue
// languages with four options, licence lists like the real catalogue's
// (several pilot licences per question), a tenth with an image, a fifth
// non-free. Ids are "1000" upwards. Same seed, same catalogue.
std::vector<domain::Question> catalogue(std::size_t count, std::uint32_t seed = 1);

// Appends `rows` answers in time order, spread over the `spanDays` before
// `now`, to random questions among `questionIds`, about 70 % correct; one
// transaction. Returns the answeredAt text of the oldest row written.
std::string fillHistory(db::PalomirDatabaseQueries& queries, const std::vector<std::string>& questionIds,
                        std::size_t rows, Clock::Instant now, int spanDays = 400, std::uint32_t seed = 2);

// A database file in `folder` holding `questions` questions (written as the
// question repository writes them) and `historyRows` answers, with the
// answer-time index, opened through the local schema.
struct BenchDatabase {
    std::string path;
    std::shared_ptr<db::SqliteDriver> driver;
    std::shared_ptr<db::PalomirDatabase> database;
};
BenchDatabase benchDatabase(const std::string& folder, std::size_t questions, std::size_t historyRows,
                            Clock::Instant now);

// A copy of `b`'s file as builds before the covering indexes left it: those
// indexes (and the stored keys, which came later) dropped, and opened
// through a schema that does not add them back.
BenchDatabase withoutCoveringIndexes(const BenchDatabase& b, const std::string& name);

// The file as builds before the stored round-start keys left it (no copy,
// no triggers that drop it), and back with the copy of the table as it is.
const char* withoutKeyCopySql();
void withoutKeyCopy(db::SqliteDriver& driver);
void withKeyCopy(db::SqliteDriver& driver);

// Runs `before` and `after` alternately, once each per iteration, so load on
// the machine hits both alike; reports the medians of each (wall and
// process CPU time, ms) and their ratio as counters.
void pairedRun(benchmark::State& s, const std::function<void()>& before, const std::function<void()>& after);
// As above, with `prepare(side)` (0 before, 1 after) run untimed ahead of each body.
void pairedRun(benchmark::State& s, const std::function<void()>& before, const std::function<void()>& after,
               const std::function<void(int)>& prepare);

// A fresh temporary folder for one benchmark program, removed with what is
// in it when the program ends.
std::string tempFolder(const std::string& name);

}  // namespace palomir::trainer::benchgen
