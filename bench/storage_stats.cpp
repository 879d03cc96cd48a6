// Statistics screen reads at 300k answers and 10k questions; all six
// together (activity 30, by subject 30, rhythm 90, coverage, badges, count)
// target <= 150 ms.
#include <benchmark/benchmark.h>

#include "core/data/StatsRepository.h"
#include "gen/StorageData.h"

using namespace palomir::trainer;
using namespace std::chrono;

namespace {

// Both the generated answers and the clock are set to this instant, so day windows such as the
// last 30 days cover the same rows on each run.
const auto kNow = sys_days{year{2025} / March / 7} + hours{12};

// Adds the badge rows that the generated database is given here, since the badge read should have
// something to return: 25 numbered ones and one theme, 26 in total.
struct World {
    std::string folder = benchgen::tempFolder("stats");
    benchgen::BenchDatabase db = benchgen::benchDatabase(folder, 10000, 300000, kNow);
    data::StatsRepository stats{db.database, db.driver, std::make_shared<FixedClock>(kNow, hours{1})};

    World() {
        auto& q = db.database->palomirDatabaseQueries();
        // The remainder keeps the day to one digit, as the text before it already ends in a zero:
        // badge 8 gets 2025-01-09, badge 9 is back at 2025-01-01. Several badges therefore share a
        // time.
        for (int i = 0; i < 25; ++i) q.unlockBadge("badge-" + std::to_string(i), "2025-01-0" + std::to_string(1 + i % 9) + "T00:00:00Z");
        q.unlockBadge("theme-stealth", "2025-01-01T00:00:00Z");
    }
};

// The benchmarks in this file read without writing, so sharing one world doesn't make a figure
// depend on which ones ran before.
World& world() {
    static World w;
    return w;
}

void BM_Activity30(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(world().stats.activity(30).get());
}
void BM_BySubject30(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(world().stats.bySubject(30).get());
}
void BM_Rhythm90(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(world().stats.rhythm(90).get());
}
// Passes no licence, where the next benchmark names one; the two figures show what the licence
// filter costs or saves.
void BM_CoverageAll(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(world().stats.coverage(std::nullopt).get());
}
void BM_CoveragePPL_A(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(world().stats.coverage(std::string("PPL_A")).get());
}
void BM_Badges(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(world().stats.unlockedBadges().get());
}
void BM_HistoryCount(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(world().stats.historyCount().get());
}
// What the statistics screen asks for when it opens, one after the other.
void BM_StatisticsScreenTogether(benchmark::State& s) {
    // This is the figure to hold against the 150 ms target. Each get() finishes before the next
    // read is asked for, so the time is the sum of the six reads and not that of the slowest.
    auto& st = world().stats;
    for (auto _ : s) {
        benchmark::DoNotOptimize(st.activity(30).get());
        benchmark::DoNotOptimize(st.bySubject(30).get());
        benchmark::DoNotOptimize(st.rhythm(90).get());
        benchmark::DoNotOptimize(st.coverage(std::string("PPL_A")).get());
        benchmark::DoNotOptimize(st.unlockedBadges().get());
        benchmark::DoNotOptimize(st.historyCount().get());
    }
}

}  // namespace

// Real time is used here and below because the benchmark thread waits in get(), and a wait adds
// nothing to its CPU time.
BENCHMARK(BM_Activity30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BySubject30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rhythm90)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CoverageAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CoveragePPL_A)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Badges)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HistoryCount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatisticsScreenTogether)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    world();  // generation is not part of any figure
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
