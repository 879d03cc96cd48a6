/*
 * Produces the data the storage benchmarks run on, and times two variants of a task against each
 * other. benchDatabase fills a fresh file with questions from catalogue and answers from
 * fillHistory; withoutCoveringIndexes derives a copy of such a file with fewer indexes and no key
 * copy. The values come from seeded generators, so equal arguments repeat the same data within one
 * build. tempFolder hands out folders that an exit handler removes.
 */
#include "gen/StorageData.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

#include "core/data/QuestionKeyTable.h"
#include "core/data/QuestionRepository.h"
#include "core/data/StatsRepository.h"
#include "core/db/EmbeddedSql.h"
#include "core/domain/LicenseCatalog.h"
#include "core/util/IsoTime.h"

namespace palomir::trainer::benchgen {

using namespace domain;

namespace {
const char* kWords[] = {"altitude", "pressure", "runway", "airspace", "heading", "visibility", "front",
                        "thermal",  "glider",   "balloon", "fuel",    "weight",  "balance",    "chart",
                        "frequency", "squawk",  "wind",    "cloud",   "stall",   "lift"};

// Language code, colon, random words and a question mark: two words for "EN" might give "EN: wind
// lift?".
std::string sentence(std::mt19937& rng, const std::string& lang, int words) {
    std::string out = lang + ":";
    std::uniform_int_distribution<int> pick(0, std::size(kWords) - 1);
    for (int i = 0; i < words; ++i) {
        out += ' ';
        out += kWords[pick(rng)];
    }
    return out + "?";
}
}  // namespace

// One generator feeds all fields in turn, so an added or removed draw changes everything after it.
// Fields tied to the index are regular instead: ids count up from "1000", subjects go round in
// order, and questions 3, 13, 23 and so on name an image such as "img3.webp".
std::vector<Question> catalogue(std::size_t count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const auto& subjects = subjectEntries();
    std::vector<Question> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Translations tr;
        for (auto lang : Question::SUPPORTED_LANGUAGES) {
            const std::string l(lang);
            QuestionText text{sentence(rng, l, 14), {}};
            for (int o = 0; o < 4; ++o) text.options.push_back(sentence(rng, l, 4));
            tr.put(l, std::move(text));
        }
        std::vector<std::string> licenses;
        for (auto lic : LicenseCatalog::PILOT)
            if (rng() % 2) licenses.emplace_back(lic);
        // Each licence is drawn with even odds, so a question can end up with none; it then gets
        // this one.
        if (licenses.empty()) licenses.emplace_back("PPL_A");
        std::optional<std::string> image;
        if (i % 10 == 3) image = "img" + std::to_string(i) + ".webp";
        out.emplace_back(std::to_string(1000 + i), subjects[i % subjects.size()], static_cast<std::int32_t>(rng() % 4),
                         std::move(tr), std::move(licenses), image, static_cast<std::int32_t>(1 + rng() % 3),
                         i % 5 != 0, i % 3 ? "Because " + sentence(rng, "EN", 8) : "");
    }
    return out;
}

// Spreads the answers evenly from `spanDays` before `now` up to just short of `now`, oldest first,
// and returns the oldest timestamp, or an empty string for zero rows. `questionIds` must not be
// empty, because the upper bound of the draw is its size minus one.
std::string fillHistory(db::PalomirDatabaseQueries& queries, const std::vector<std::string>& questionIds,
                        std::size_t rows, Clock::Instant now, int spanDays, std::uint32_t seed) {
    using namespace std::chrono;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> pick(0, questionIds.size() - 1);
    const auto span = duration_cast<milliseconds>(hours{24} * spanDays);
    const auto start = now - span;
    std::string oldest;
    // One transaction for all rows; a commit per row would dominate the filling time.
    queries.transaction([&] {
        for (std::size_t i = 0; i < rows; ++i) {
            // Multiplying before dividing keeps the spacing even: one day and three rows give
            // offsets of 0, 28,800,000 and 57,600,000 ms.
            const auto at = start + milliseconds{span.count() * static_cast<std::int64_t>(i) /
                                                 static_cast<std::int64_t>(rows)};
            const std::string text = formatIsoInstant(time_point_cast<Clock::Instant::duration>(at));
            if (i == 0) oldest = text;
            // About seven answers in ten are recorded as 1.
            queries.recordAnswer(questionIds[pick(rng)], rng() % 10 < 7 ? 1 : 0, text);
        }
    });
    return oldest;
}

BenchDatabase benchDatabase(const std::string& folder, std::size_t questions, std::size_t historyRows,
                            Clock::Instant now) {
    BenchDatabase b;
    b.path = folder + "/bench-" + std::to_string(questions) + "-" + std::to_string(historyRows) + ".db";
    std::error_code ec;
    // The side files go too, since SQLite could take a leftover -wal for part of the new database.
    for (auto suffix : {"", "-wal", "-shm"}) std::filesystem::remove(b.path + suffix, ec);
    b.driver = std::make_shared<db::SqliteDriver>(b.path, db::PalomirDatabase::Schema());
    b.database = db::PalomirDatabase::invoke(b.driver);
    auto qs = catalogue(questions);
    async::WorkerPool pool(1);
    // Waits for the write to finish, so the questions are stored before any answer refers to them.
    data::QuestionRepository(b.database, data::JsonModule::json(), pool).replaceAll(qs).get();
    std::vector<std::string> ids;
    for (auto& q : qs) ids.push_back(q.id());
    if (historyRows) {
        // Filled without the tally triggers, then tallied in one pass, as
        // opening a file with an older history does: a row-by-row tally
        // would make the 30M file take most of an hour.
        b.driver->execute(db::SqliteDriver::kNoCache, "DROP TRIGGER IF EXISTS AnswerHistoryEntity_tally_insert", {});
        fillHistory(b.database->palomirDatabaseQueries(), ids, historyRows, now);
        if (auto build = db::embeddedSql("PalomirDatabase_buildAnswerTallies.sql"))
            b.driver->transaction([&] { b.driver->executeScript(*build); });
    }
    data::StatsRepository(b.database, b.driver, std::make_shared<FixedClock>(now), pool).ensureIndex();
    return b;
}

namespace {
// The local schema without the step that adds indexes at every open.
class SchemaWithoutOpenStep final : public db::SqlSchema {
public:
    // Only these three calls are forwarded. Forwarding the open step as well would bring back the
    // indexes that withoutCoveringIndexes has just dropped.
    std::int64_t version() const override { return inner_->version(); }
    void create(db::SqliteDriver& d) const override { inner_->create(d); }
    void migrate(db::SqliteDriver& d, std::int64_t from, std::int64_t to,
                 const std::vector<AfterVersion>& callbacks) const override {
        inner_->migrate(d, from, to, callbacks);
    }

private:
    std::shared_ptr<const db::SqlSchema> inner_ = db::PalomirDatabase::Schema();
};
}  // namespace

// The copy lands beside the source, so `name` must differ from the source's file stem; otherwise
// the removal below would delete the source itself. Nothing may write to the source while it is
// being copied.
BenchDatabase withoutCoveringIndexes(const BenchDatabase& b, const std::string& name) {
    BenchDatabase out;
    out.path = std::filesystem::path(b.path).replace_filename(name + ".db").string();
    std::error_code ec;
    for (auto suffix : {"", "-wal", "-shm"}) std::filesystem::remove(out.path + suffix, ec);
    // Committed pages may still be only in the -wal file, so it is copied along. The -shm file is
    // not needed, as SQLite rebuilds it.
    for (auto suffix : {"", "-wal"})
        if (std::filesystem::exists(b.path + suffix))
            std::filesystem::copy_file(b.path + suffix, out.path + suffix);
    // A bare connection makes the changes before any SqliteDriver opens the copy, so no schema
    // step runs in between.
    sqlite3* raw = nullptr;
    sqlite3_open(out.path.c_str(), &raw);
    sqlite3_exec(raw,
                 "DROP INDEX IF EXISTS QuestionEntity_subject_id_licenses;"
                 "DROP INDEX IF EXISTS QuestionEntity_id_subject_licenses;"
                 "DROP INDEX IF EXISTS AnswerHistoryEntity_answeredAt_wasCorrect_questionId;",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(raw, withoutKeyCopySql(), nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    out.driver = std::make_shared<db::SqliteDriver>(out.path, std::make_shared<SchemaWithoutOpenStep>());
    out.database = db::PalomirDatabase::invoke(out.driver);
    out.driver->open();
    return out;
}

const char* withoutKeyCopySql() {
    // IF EXISTS lets this run on a database that has already lost the key copy.
    return "DROP TRIGGER IF EXISTS QuestionEntity_keys_insert;"
           "DROP TRIGGER IF EXISTS QuestionEntity_keys_delete;"
           "DROP TRIGGER IF EXISTS QuestionEntity_keys_update;"
           "DROP TABLE IF EXISTS QuestionKeySnapshotEntity;";
}

void withoutKeyCopy(db::SqliteDriver& driver) { driver.executeScript(withoutKeyCopySql()); }

void withKeyCopy(db::SqliteDriver& driver) {
    // Both steps share one transaction, so other connections never see the script's changes
    // without the stored keys.
    driver.transaction([&] {
        driver.executeScript(*db::embeddedSql("PalomirDatabase_ensureKeySnapshot.sql"));
        data::QuestionKeyTable::store(driver);
    });
}

void pairedRun(benchmark::State& s, const std::function<void()>& before, const std::function<void()>& after) {
    pairedRun(s, before, after, nullptr);
}

// Runs both bodies in every iteration, so slow drift of the machine touches both sides alike.
// `prepare`, if set, gets 0 ahead of `before` and 1 ahead of `after`, outside the timing. The
// benchmark's own time is the sum of both bodies; the comparison is in the counters.
void pairedRun(benchmark::State& s, const std::function<void()>& before, const std::function<void()>& after,
               const std::function<void(int)>& prepare) {
    using Ms = std::chrono::duration<double, std::milli>;
    auto cpuNow = [] {
        timespec t{};
        // Counts all threads of the process, so work on a pool is included and the CPU figure can
        // exceed the wall time.
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    std::vector<double> wall[2], cpu[2];
    for (auto _ : s) {
        int side = 0;
        for (const auto* body : {&before, &after}) {
            if (prepare) {
                s.PauseTiming();
                prepare(side);
                s.ResumeTiming();
            }
            const double c0 = cpuNow();
            const auto t0 = std::chrono::steady_clock::now();
            (*body)();
            wall[side].push_back(Ms(std::chrono::steady_clock::now() - t0).count());
            cpu[side].push_back(cpuNow() - c0);
            ++side;
        }
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        // Places only the middle element, which is enough here; for an even count it is the upper
        // middle, so 1, 2, 3, 4 gives 3. The vector is taken by value because this reorders it.
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double wb = median(wall[0]), wa = median(wall[1]);
    s.counters["before_ms"] = wb;
    s.counters["after_ms"] = wa;
    s.counters["before_cpu_ms"] = median(cpu[0]);
    s.counters["after_cpu_ms"] = median(cpu[1]);
    // Above 1 means `after` is faster: 10 ms against 4 ms gives 2.5.
    s.counters["speedup"] = wa > 0 ? wb / wa : 0;
}

namespace {
// Folders made for this process, removed when it ends: a program run again
// and again (pairs, repetitions) would otherwise fill the temporary folder
// with copies of its database.
struct MadeFolders {
    std::mutex mutex;
    std::vector<std::string> paths;
    bool registered = false;
};
MadeFolders& madeFolders() {
    static auto& s = *new MadeFolders;  // still there for the exit handler
    return s;
}
void removeMadeFolders() {
    MadeFolders& made = madeFolders();
    std::lock_guard lock(made.mutex);
    for (const std::string& p : made.paths) {
        // The error code overload keeps a failed removal from throwing inside the exit handler and
        // lets the other folders still be removed.
        std::error_code ec;
        std::filesystem::remove_all(p, ec);
    }
    made.paths.clear();
}
}  // namespace

// mkdtemp replaces the XXXXXX in place, so two calls with the same name get different folders. If
// it fails, the shared temporary folder is returned without being listed, and the exit handler
// therefore never deletes that one.
std::string tempFolder(const std::string& name) {
    std::string tmpl = (std::filesystem::temp_directory_path() / ("brevanto-bench-" + name + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) return std::filesystem::temp_directory_path().string();
    MadeFolders& made = madeFolders();
    std::lock_guard lock(made.mutex);
    // Registered before the first folder's user is made, so a static that
    // still holds a database in it is gone before the folder is.
    if (!std::exchange(made.registered, true)) std::atexit(removeMadeFolders);
    made.paths.push_back(tmpl);
    return tmpl;
}

}  // namespace palomir::trainer::benchgen
