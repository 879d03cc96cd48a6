// Progress repository on a history of 300k answers and a 10k catalogue:
// snapshot (target <= 1 ms), update (<= 5 ms), recordAnswer (<= 2 ms).
#include <benchmark/benchmark.h>

#include "core/data/GameStateRepository.h"
#include "gen/StorageData.h"

using namespace palomir::trainer;
using namespace std::chrono;

namespace {

// The generated history and the repository's clock both get this instant, so the distance between
// them doesn't depend on the day the benchmark runs.
const auto kNow = sys_days{year{2025} / March / 7} + hours{12};

// Members are initialised in the order written: the database needs the folder, and the repository
// needs the database and the clock.
struct World {
    std::string folder = benchgen::tempFolder("gamestate");
    benchgen::BenchDatabase db = benchgen::benchDatabase(folder, 10000, 300000, kNow);
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(kNow);
    data::GameStateRepository repo{db.database, clock};

    World() {
        repo.update([](domain::GameState s) {
                for (auto subject : domain::subjectEntries()) s.perSubject.put(subject, {120, 90});
                for (int i = 0; i < 30; ++i) s.unlockedBadgeIds.insert("badge-" + std::to_string(i));
                s.unlockedBadgeIds.insert("theme-stealth");
                s.lastPlayedDay = year{2025} / March / 7;
                // Waits for the starting state to be written before a benchmark can use it.
                return s;
            }).get();
    }
};

// Built on the first call and shared by the benchmarks, so what BM_Update and BM_RecordAnswer
// write stays there for those run after them.
World& world() {
    static World w;
    return w;
}

void BM_Snapshot(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) benchmark::DoNotOptimize(w.repo.snapshot().get());
}
// Wall-clock time counts the wait in get(), which CPU time of this thread would leave out.
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

// A round end: totals, one subject, a badge.
void BM_Update(benchmark::State& state) {
    auto& w = world();
    int n = 0;
    for (auto _ : state) {
        ++n;
        w.repo.update([n](domain::GameState s) {
                  s.totalXp += 40;
                  s.totalAnswered += 10;
                  s.perSubject.put(domain::Subject::METEOROLOGY, {s.totalAnswered, s.totalCorrect});
                  // The remainder keeps the badge set bounded: passes 1 to 49 add streak-1 to
                  // streak-49, pass 50 adds streak-0, and pass 51 inserts streak-1 again.
                  s.unlockedBadgeIds.insert("streak-" + std::to_string(n % 50));
                  return s;
              })
            .get();
    }
}
BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecordAnswer(benchmark::State& state) {
    auto& w = world();
    int n = 0;
    for (auto _ : state) {
        const int i = n++;
        // The id walks from 1000 to 10999 and then starts over, so answers spread over 10,000 ids
        // rather than hitting one row.
        benchmark::DoNotOptimize(w.repo.recordAnswer(std::to_string(1000 + (i % 10000)), i % 3).get());
    }
}
BENCHMARK(BM_RecordAnswer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecentIncorrect20(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) benchmark::DoNotOptimize(w.repo.recentIncorrectIds(20).get());
}
BENCHMARK(BM_RecentIncorrect20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    world();  // generation is not part of any figure
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
