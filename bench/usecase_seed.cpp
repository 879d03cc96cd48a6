// First-start seeding of a 10k-question catalogue in seven languages (decode
// and insert through the use case), next to a bare sqlite3 bulk insert of the
// same rows in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/data/JsonModule.h"
#include "core/data/QuestionRepository.h"
#include "core/usecase/LoadQuestionsUseCase.h"
#include "core/usecase/SeedDecoder.h"
#include "gen/StorageData.h"

using namespace palomir::trainer;

namespace {

// Sets the catalogue size and is also the count that each seeding run is checked against.
constexpr std::size_t kQuestions = 10000;

// Holds one catalogue in two forms: JSON text for the use case and finished table rows for the
// plain SQLite inserts. Both come from the same questions, so the two sides store the same
// content. The folder is set up before the constructor body runs, which already needs it for the
// mapper's database.
struct Seed {
    std::string json;
    std::vector<db::QuestionEntity> rows;
    std::string folder = benchgen::tempFolder("seed");
    Seed() {
        auto qs = benchgen::catalogue(kQuestions);
        Json list = Json::array();
        for (const auto& q : qs) list.push_back(domain::Question::toJson(q));
        json = dumpJson(list);
        // This repository is made for its toEntity conversion; its database plays no part in the
        // measurements.
        data::QuestionRepository mapper(freshDatabase("mapper"));
        for (const auto& q : qs) rows.push_back(mapper.toEntity(q));
    }
    ~Seed() {
        // With an error code, remove_all reports a failure there instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Gives an empty database under the given name. The -wal and -shm files go with the main file,
    // since SQLite would otherwise find a log belonging to the deleted database. Files that don't
    // exist are no error. Benchmarks that need the file ready call driver().open() before they
    // start timing.
    std::shared_ptr<db::PalomirDatabase> freshDatabase(const std::string& name) {
        const std::string path = folder + "/" + name + ".db";
        std::error_code ec;
        for (auto suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
        return db::PalomirDatabase::invoke(std::make_shared<db::SqliteDriver>(path, db::PalomirDatabase::Schema()));
    }
};

Seed& seed() {
    static Seed s;
    return s;
}

// Mean seconds per pass, left by the two benchmarks for the closing line in main(). A value stays
// 0 when its benchmark was filtered out.
double useCaseSeconds = 0;
double bareSeconds = 0;

void BM_FirstStartSeed(benchmark::State& s) {
    auto& seedData = seed();
    double total = 0;
    for (auto _ : s) {
        s.PauseTiming();
        auto database = seedData.freshDatabase("seed");
        // Opened while the timer is paused, so setting up the file isn't counted as seeding.
        database->driver().open();
        auto repo = std::make_shared<data::QuestionRepository>(database);
        usecase::LoadQuestionsUseCase useCase{repo, std::make_shared<data::InMemorySeedSource>(seedData.json)};
        s.ResumeTiming();
        // A stopwatch of its own around the use case. BM_BareSqliteInsert takes its time in the
        // same way, which makes the ratio printed at the end comparable.
        const auto t0 = std::chrono::steady_clock::now();
        auto n = useCase.invoke(false).get();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // A seed that stores fewer questions would look fast; it is reported as an error instead.
        if (n != static_cast<std::int32_t>(kQuestions)) s.SkipWithError("seed did not store every question");
    }
    useCaseSeconds = total / static_cast<double>(s.iterations());
    s.counters["questions"] = kQuestions;
    s.counters["json_MB"] = static_cast<double>(seedData.json.size()) / 1e6;
}

// SQLITE_STATIC tells SQLite not to copy the text, so the string has to stay alive and unchanged
// until the step is done. The rows passed to insertAll outlive the statement. Parameter numbers
// start at 1.
void bind(sqlite3_stmt* st, int i, const std::string& v) { sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC); }

// The same rows by hand: one prepared insert in one transaction.
void insertAll(sqlite3* conn, const std::vector<db::QuestionEntity>& rows) {
    // Without the surrounding transaction each insert would commit by itself, and the figure would
    // mostly show commits.
    sqlite3_exec(conn, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(conn, "DELETE FROM QuestionEntity", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(conn,
                       "INSERT INTO QuestionEntity(id, subjectId, translations, correctIndex, licenses, imageRef, "
                       "explanation, difficulty, isFree) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    for (const auto& r : rows) {
        bind(st, 1, r.id);
        bind(st, 2, r.subjectId);
        bind(st, 3, r.translations);
        sqlite3_bind_int64(st, 4, r.correctIndex);
        bind(st, 5, r.licenses);
        // A missing image needs an explicit null: sqlite3_reset keeps the bindings, so the
        // reference of the row before would otherwise be stored again.
        if (r.imageRef) bind(st, 6, *r.imageRef);
        else sqlite3_bind_null(st, 6);
        bind(st, 7, r.explanation);
        sqlite3_bind_int64(st, 8, r.difficulty);
        sqlite3_bind_int64(st, 9, r.isFree);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    // sqlite3_close refuses to close a connection that still has open statements, so the statement
    // ends here.
    sqlite3_finalize(st);
    sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr);
}

// Expects a file that already has its tables. In BM_SeedPaired opening and closing the connection
// belong to the measured side, whereas BM_BareSqliteInsert leaves them untimed.
void bareInsert(const std::string& path, const std::vector<db::QuestionEntity>& rows) {
    sqlite3* conn = nullptr;
    sqlite3_open(path.c_str(), &conn);
    sqlite3_exec(conn, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    insertAll(conn, rows);
    sqlite3_close(conn);
}

// Doubles each single quote, as SQL text needs: l'air becomes 'l''air', and an empty string
// becomes ''.
std::string sqlQuoted(const std::string& v) {
    std::string out = "'";
    for (char c : v) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// CPU time of finished child processes so far, in milliseconds.
double childCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// Takes a copy because nth_element reorders it. With an even count the upper of the two middle
// values is returned: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The seed as a whole process each (this program started again to seed a
// fresh file from the catalogue file), next to the sqlite3 tool running a
// script that inserts the same rows in one transaction. The CPU counters of
// the pair are the parent's; the children's are counted apart.
std::string self;
void BM_SeedProcessVsSqliteTool(benchmark::State& s) {
    auto& seedData = seed();
    const std::string jsonPath = seedData.folder + "/catalogue.json";
    const std::string scriptPath = seedData.folder + "/insert.sql";
    {
        // The unnamed stream closes at the end of this statement and the script at the end of the
        // block, so both files are complete before another process reads them.
        std::ofstream(jsonPath, std::ios::binary) << seedData.json;
        std::ofstream script(scriptPath, std::ios::binary);
        script << "PRAGMA journal_mode=WAL;\nBEGIN;\nDELETE FROM QuestionEntity;\n";
        for (const auto& r : seedData.rows)
            script << "INSERT INTO QuestionEntity(id, subjectId, translations, correctIndex, licenses, imageRef, "
                      "explanation, difficulty, isFree) VALUES ("
                   << sqlQuoted(r.id) << ',' << sqlQuoted(r.subjectId) << ',' << sqlQuoted(r.translations) << ','
                   << r.correctIndex << ',' << sqlQuoted(r.licenses) << ','
                   << (r.imageRef ? sqlQuoted(*r.imageRef) : "NULL") << ',' << sqlQuoted(r.explanation) << ','
                   << r.difficulty << ',' << r.isFree << ");\n";
        script << "COMMIT;\n";
    }
    // The database object is local and lets go of the file on return. The process started next
    // finds the tables in place.
    auto fresh = [&](const std::string& name) {
        auto database = seedData.freshDatabase(name);
        database->driver().open();
        return database->driver().path();
    };
    // Filled in by the last function given to pairedRun; the commands read them at the moment they
    // are put together.
    std::string toolDb, seedDb;
    std::vector<double> childCpu[2];
    // std::system waits for the command, so the CPU time read after it includes that child. Side 0
    // is the sqlite3 tool and side 1 this program, whose exit code 1 for a wrong count ends up as
    // the failure here.
    auto run = [&](int side, const std::string& command, const char* failure) {
        const double c0 = childCpuMs();
        if (std::system(command.c_str()) != 0) s.SkipWithError(failure);
        childCpu[side].push_back(childCpuMs() - c0);
    };
    benchgen::pairedRun(
        s, [&] { run(0, "sqlite3 '" + toolDb + "' < '" + scriptPath + "' > /dev/null", "the sqlite3 tool failed"); },
        [&] {
            run(1, "'" + self + "' --seed-into '" + seedDb + "' '" + jsonPath + "'", "the seeding process failed");
        },
        [&](int side) { (side == 0 ? toolDb : seedDb) = fresh(side == 0 ? "tool" : "process"); });
    // speedup is side 0 over side 1, so its inverse says how many times longer side 1 takes: 0.5
    // becomes 2. Without a positive value the result is 0 instead of a division by zero.
    s.counters["process_over_tool"] = s.counters["speedup"].value > 0 ? 1.0 / s.counters["speedup"].value : 0;
    s.counters["tool_child_cpu_ms"] = median(childCpu[0]);
    s.counters["process_child_cpu_ms"] = median(childCpu[1]);
}

// The child of the pair above: seeds `db` from the catalogue file and exits.
int seedInto(const std::string& path, const std::string& jsonPath) {
    auto database = db::PalomirDatabase::invoke(std::make_shared<db::SqliteDriver>(path, db::PalomirDatabase::Schema()));
    auto repo = std::make_shared<data::QuestionRepository>(database);
    usecase::LoadQuestionsUseCase useCase{repo, std::make_shared<data::FileSeedSource>(jsonPath)};
    return useCase.invoke(false).get() == static_cast<std::int32_t>(kQuestions) ? 0 : 1;
}

// In one process: the use case, and the bare insert of the same rows.
void BM_SeedPaired(benchmark::State& s) {
    auto& seedData = seed();
    std::string barePath;
    std::unique_ptr<usecase::LoadQuestionsUseCase> useCase;
    benchgen::pairedRun(
        s, [&] { bareInsert(barePath, seedData.rows); },
        [&] {
            if (useCase->invoke(false).get() != static_cast<std::int32_t>(kQuestions))
                s.SkipWithError("seed did not store every question");
        },
        [&](int side) {
            // Side 0 needs a path and no object. Returning lets go of the prepared database, so
            // bareInsert opens the file by itself.
            if (side == 0) {
                auto bare = seedData.freshDatabase("bare-pair");
                bare->driver().open();
                barePath = bare->driver().path();
                return;
            }
            auto database = seedData.freshDatabase("seed-pair");
            database->driver().open();
            // The use case lives outside this function because the measured step runs after it has
            // returned. Each preparation puts a new one on a fresh file in its place.
            useCase = std::make_unique<usecase::LoadQuestionsUseCase>(
                std::make_shared<data::QuestionRepository>(database),
                std::make_shared<data::InMemorySeedSource>(seedData.json));
        });
    s.counters["seed_over_bare"] = s.counters["speedup"].value > 0 ? 1.0 / s.counters["speedup"].value : 0;
}

// The use case's seed on a file without the stored round-start keys (as
// builds before them wrote it), next to the seed that stores them too.
void BM_SeedKeyCopyPaired(benchmark::State& s) {
    auto& seedData = seed();
    std::unique_ptr<usecase::LoadQuestionsUseCase> useCase;
    auto run = [&] {
        if (useCase->invoke(false).get() != static_cast<std::int32_t>(kQuestions))
            s.SkipWithError("seed did not store every question");
    };
    // Both sides run the same step, and the difference lies in the preparation alone.
    benchgen::pairedRun(s, run, run, [&](int side) {
        auto database = seedData.freshDatabase(side == 0 ? "seed-without-copy" : "seed-with-copy");
        database->driver().open();
        // Comes after open(), when the tables exist, and before the seed that is to run without
        // the copy.
        if (side == 0) benchgen::withoutKeyCopy(database->driver());
        useCase = std::make_unique<usecase::LoadQuestionsUseCase>(
            std::make_shared<data::QuestionRepository>(database),
            std::make_shared<data::InMemorySeedSource>(seedData.json));
    });
    s.counters["with_over_without"] = s.counters["speedup"].value > 0 ? 1.0 / s.counters["speedup"].value : 0;
}

void BM_BareSqliteInsert(benchmark::State& s) {
    auto& seedData = seed();
    double total = 0;
    for (auto _ : s) {
        s.PauseTiming();
        auto database = seedData.freshDatabase("bare");
        database->driver().open();
        // The path is taken before reset() gives up the database object, which is done so that the
        // plain connection doesn't share the file with the program's own.
        const std::string path = database->driver().path();
        database.reset();
        sqlite3* conn = nullptr;
        sqlite3_open(path.c_str(), &conn);
        sqlite3_exec(conn, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        s.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        insertAll(conn, seedData.rows);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // insertAll has committed by now, so closing the connection is left out of the figure.
        s.PauseTiming();
        sqlite3_close(conn);
        s.ResumeTiming();
    }
    bareSeconds = total / static_cast<double>(s.iterations());
}

// The two halves of the seed on their own.
void BM_DecodeOnly(benchmark::State& s) {
    auto& seedData = seed();
    for (auto _ : s) benchmark::DoNotOptimize(usecase::LoadQuestionsUseCase::decode(seedData.json));
}
// The seed's own reader: rows in stored form, viewed in the document.
void BM_DecodeStoredOnly(benchmark::State& s) {
    auto& seedData = seed();
    for (auto _ : s) benchmark::DoNotOptimize(usecase::SeedDecoder::decodeStored(seedData.json));
}
void BM_ParseOnly(benchmark::State& s) {
    auto& seedData = seed();
    for (auto _ : s) benchmark::DoNotOptimize(parseJson(seedData.json));
}
void BM_ReplaceAllOnly(benchmark::State& s) {
    auto& seedData = seed();
    // Decoded once before the loop, which leaves the write as the measured part. The database
    // stays the same between passes, so from the second pass on there are 10,000 stored rows to
    // replace.
    auto qs = usecase::LoadQuestionsUseCase::decode(seedData.json);
    auto database = seedData.freshDatabase("replace");
    data::QuestionRepository repo(database);
    for (auto _ : s) repo.replaceAll(qs).get();
}

}  // namespace

// The number of passes is fixed for these benchmarks, since one pass handles the whole catalogue
// and is long enough to time.
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DecodeStoredOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReplaceAllOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FirstStartSeed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BareSqliteInsert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SeedKeyCopyPaired)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);
BENCHMARK(BM_SeedPaired)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);
BENCHMARK(BM_SeedProcessVsSqliteTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    // Has to come first: a child started by BM_SeedProcessVsSqliteTool would otherwise generate a
    // catalogue of its own and run the benchmarks. Four arguments are the program, the switch, the
    // database path and the JSON path.
    if (argc == 4 && std::string(argv[1]) == "--seed-into") return seedInto(argv[2], argv[3]);
    // Resolved here to a real path, because /proc/self/exe names whichever process reads it and
    // would mean the shell inside std::system.
    self = std::filesystem::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    seed();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio needs both benchmarks, so a filtered run that left one out prints nothing.
    if (useCaseSeconds > 0 && bareSeconds > 0)
        std::printf("first-start seed %.1f ms, bare sqlite3 insert %.1f ms, ratio %.2f\n", useCaseSeconds * 1e3,
                    bareSeconds * 1e3, useCaseSeconds / bareSeconds);
    return 0;
}
