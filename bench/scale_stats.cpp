// The statistics screen's reads (activity 30 days, by subject 30, rhythm 90,
// coverage for a licence, badges and answer count) at 300k answers over 10k
// questions and 3M over 100k, each timed as a pair in one run: the statements
// as they were on the file as builds before the covering indexes left it,
// next to the statistics store on the file with them.
// The store alone is timed at 3M and 30M answers over the same 100k
// questions (how it grows with the history), and at 3M with one answer
// written between two openings, as after a round.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <optional>

#include "core/data/StatsRepository.h"
#include "core/db/EmbeddedSql.h"
#include "core/util/IsoTime.h"
#include "gen/StorageData.h"

using namespace palomir::trainer;
using namespace std::chrono;

namespace {

const auto kNow = sys_days{year{2025} / March / 7} + hours{12};

// The joins as they read before (whole question rows per history row).
const char* const kBySubjectBefore =
    "SELECT q.subjectId, COUNT(*), CAST(SUM(h.wasCorrect) AS INTEGER) FROM AnswerHistoryEntity h "
    "JOIN QuestionEntity q ON q.id = h.questionId WHERE h.answeredAt >= ? GROUP BY q.subjectId";
const char* const kCoverageBefore =
    "SELECT q.subjectId, COUNT(DISTINCT h.questionId) FROM AnswerHistoryEntity h "
    "JOIN QuestionEntity q ON q.id = h.questionId "
    "WHERE instr(',' || q.licenses || ',', ',' || ? || ',') > 0 GROUP BY q.subjectId";

std::string embedded(const char* file) { return std::string(db::embeddedSql(file).value_or("")); }

struct World {
    benchgen::BenchDatabase after;
    // The copy without the covering indexes, made when a pair first needs it.
    std::optional<benchgen::BenchDatabase> beforeDb;
    data::StatsRepository stats;
    std::size_t questions;
    std::size_t answers = 0;
    World(std::size_t questions, std::size_t history)
        : after(benchgen::benchDatabase(benchgen::tempFolder("scale-stats"), questions, history, kNow)),
          stats(after.database, after.driver, std::make_shared<FixedClock>(kNow, hours{1})),
          questions(questions) {
        auto& q = after.database->palomirDatabaseQueries();
        for (int i = 0; i < 25; ++i)
            q.unlockBadge("badge-" + std::to_string(i), "2025-01-0" + std::to_string(1 + i % 9) + "T00:00:00Z");
    }
    benchgen::BenchDatabase& before() {
        if (!beforeDb) beforeDb = benchgen::withoutCoveringIndexes(after, "before");
        return *beforeDb;
    }
    // One more answer, a minute before now, as a round end writes it.
    void answer() {
        ++answers;
        after.database->palomirDatabaseQueries().recordAnswer(std::to_string(1000 + (answers * 7919) % questions),
                                                              answers % 3 == 0, formatIsoInstant(kNow - minutes{1}));
    }

    // The files run to gigabytes at the large scale: gone with the program.
    ~World() {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(after.path).parent_path(), ec);
    }

    std::int64_t readBefore(const std::string& sql, const db::SqlParams& params) {
        std::int64_t rows = 0;
        before().driver->query(db::SqliteDriver::kNoCache, "before", sql, params, [&](const db::SqlRow&) { ++rows; });
        return rows;
    }
    // What the screen reads when it opens, the old way and the new.
    void activityBefore() { readBefore(embedded("PalomirDatabase_answersByDay.sql"), {stats.tzModifier(), stats.sinceIso(30)}); }
    void bySubjectBefore() { readBefore(kBySubjectBefore, {stats.sinceIso(30)}); }
    void rhythmBefore() {
        readBefore(embedded("PalomirDatabase_answersByDowHourLocal.sql"), {stats.tzModifier(), stats.sinceIso(90)});
    }
    void coverageBefore() {
        readBefore(kCoverageBefore, {std::string("PPL_A")});
        readBefore(embedded("PalomirDatabase_questionCountBySubjectForLicense.sql"), {std::string("PPL_A")});
    }
    void restBefore() {
        readBefore(embedded("PalomirDatabase_unlockedBadgesByDate.sql"), {});
        readBefore(embedded("PalomirDatabase_countAnswerHistory.sql"), {});
    }
    void screenBefore() {
        activityBefore();
        bySubjectBefore();
        rhythmBefore();
        coverageBefore();
        restBefore();
    }
    void screenAfter() {
        benchmark::DoNotOptimize(stats.activityNow(30));
        benchmark::DoNotOptimize(stats.bySubjectNow(30));
        benchmark::DoNotOptimize(stats.rhythmNow(90));
        benchmark::DoNotOptimize(stats.coverageNow(std::string("PPL_A")));
        benchmark::DoNotOptimize(stats.unlockedBadgesNow());
        benchmark::DoNotOptimize(stats.historyCountNow());
    }
};

World& world(int scale) {
    static std::map<int, std::unique_ptr<World>> worlds;
    auto& w = worlds[scale];
    if (!w) {
        if (scale == 0) w = std::make_unique<World>(10000, 300000);
        else if (scale == 1) w = std::make_unique<World>(100000, 3000000);
        else w = std::make_unique<World>(100000, 30000000);
    }
    return *w;
}

// The store alone; the first opening (cold cache) is left out.
void BM_StatisticsScreenStore(benchmark::State& s, int scale) {
    auto& w = world(scale);
    w.screenAfter();
    for (auto _ : s) w.screenAfter();
}
// An answer written (untimed) before every opening.
void BM_StatisticsScreenAfterAnswer(benchmark::State& s, int scale) {
    auto& w = world(scale);
    w.screenAfter();
    for (auto _ : s) {
        s.PauseTiming();
        w.answer();
        s.ResumeTiming();
        w.screenAfter();
    }
}

void BM_StatisticsScreen(benchmark::State& s, int scale) {
    auto& w = world(scale);
    benchgen::pairedRun(s, [&] { w.screenBefore(); }, [&] { w.screenAfter(); });
}
void BM_Activity30(benchmark::State& s, int scale) {
    auto& w = world(scale);
    benchgen::pairedRun(s, [&] { w.activityBefore(); }, [&] { benchmark::DoNotOptimize(w.stats.activityNow(30)); });
}
void BM_BySubject30(benchmark::State& s, int scale) {
    auto& w = world(scale);
    benchgen::pairedRun(s, [&] { w.bySubjectBefore(); }, [&] { benchmark::DoNotOptimize(w.stats.bySubjectNow(30)); });
}
void BM_Rhythm90(benchmark::State& s, int scale) {
    auto& w = world(scale);
    benchgen::pairedRun(s, [&] { w.rhythmBefore(); }, [&] { benchmark::DoNotOptimize(w.stats.rhythmNow(90)); });
}
void BM_CoveragePPL_A(benchmark::State& s, int scale) {
    auto& w = world(scale);
    benchgen::pairedRun(s, [&] { w.coverageBefore(); },
                        [&] { benchmark::DoNotOptimize(w.stats.coverageNow(std::string("PPL_A"))); });
}

void BM_HistoryCount(benchmark::State& s, int scale) {
    auto& w = world(scale);
    benchgen::pairedRun(s, [&] { w.restBefore(); }, [&] {
        benchmark::DoNotOptimize(w.stats.unlockedBadgesNow());
        benchmark::DoNotOptimize(w.stats.historyCountNow());
    });
}

}  // namespace

#define STATS_BENCH(fn)                                                                    \
    BENCHMARK_CAPTURE(fn, h300k, 0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15); \
    BENCHMARK_CAPTURE(fn, h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
STATS_BENCH(BM_StatisticsScreen)
STATS_BENCH(BM_Activity30)
STATS_BENCH(BM_BySubject30)
STATS_BENCH(BM_Rhythm90)
STATS_BENCH(BM_CoveragePPL_A)
STATS_BENCH(BM_HistoryCount)

BENCHMARK_CAPTURE(BM_StatisticsScreenStore, h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);
BENCHMARK_CAPTURE(BM_StatisticsScreenAfterAnswer, h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);
BENCHMARK_CAPTURE(BM_StatisticsScreenStore, h30M, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_StatisticsScreenAfterAnswer, h30M, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
