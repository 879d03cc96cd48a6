// Pruning 100k of 500k history rows (target <= 1 s) while round ends keep
// updating progress (no update may wait more than 200 ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "core/data/GameStateRepository.h"
#include "core/data/StatsRepository.h"
#include "gen/StorageData.h"

using namespace palomir::trainer;
using namespace std::chrono;

namespace {

// The history, the clock and the cut-off in refill() are all counted from this instant, so the
// same rows are old enough to prune on any day.
const auto kNow = sys_days{year{2025} / March / 7} + hours{12};

// The constructor body runs after the members are set up, so refill() finds an open database. It
// brings the 400,000 generated rows to the 500,000 the benchmark starts from.
struct World {
    std::string folder = benchgen::tempFolder("prune");
    // 400 kept days of history plus 100 days (100k rows) beyond the cut-off.
    benchgen::BenchDatabase db = benchgen::benchDatabase(folder, 2000, 400000, kNow);
    std::vector<std::string> ids;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(kNow);
    data::GameStateRepository repo{db.database, clock};
    data::StatsRepository stats{db.database, db.driver, clock};

    World() {
        for (int i = 0; i < 2000; ++i) ids.push_back(std::to_string(1000 + i));
        refill();
    }
    // Adds back the rows a prune takes away. The time passed in lies one second beyond 400 days
    // before kNow, which puts it on the far side of the limit that prune(400) uses.
    void refill() {
        benchgen::fillHistory(db.database->palomirDatabaseQueries(), ids, 100000, kNow - days{400} - seconds{1}, 100, 9);
    }
    std::int64_t rows() { return db.database->palomirDatabaseQueries().countAnswerHistory().executeAsOne(); }
};

World& world() {
    static World w;
    return w;
}

void BM_Prune100kOf500kBesideUpdates(benchmark::State& state) {
    auto& w = world();
    double worstUpdate = 0, updates = 0, pruneMs = 0;
    std::int64_t deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The first pass finds the rows from the constructor; a later one finds about 100,000
        // missing and refills them with the timer stopped.
        if (w.rows() < 500000) w.refill();
        const auto before = w.rows();
        state.ResumeTiming();

        std::atomic<bool> done{false};
        // The thread works on the locals by reference. worstUpdate and updates are plain doubles,
        // which holds because this function doesn't read them until after join().
        std::thread roundEnds([&] {
            while (!done) {
                const auto start = steady_clock::now();
                w.repo.update([](domain::GameState s) {
                          s.totalXp += 10;
                          return s;
                      })
                    .get();
                // Measured from the call until get() returns, so time spent waiting behind the
                // prune is included.
                const double ms = duration<double, std::milli>(steady_clock::now() - start).count();
                worstUpdate = std::max(worstUpdate, ms);
                ++updates;
                std::this_thread::sleep_for(milliseconds(5));
            }
        });
        const auto start = steady_clock::now();
        w.stats.prune(400).get();
        pruneMs += duration<double, std::milli>(steady_clock::now() - start).count();
        // Has to come before join(), or the loop in the thread would not end. The thread still
        // finishes its current update and pause, which is why the prune is also timed by itself in
        // pruneMs.
        done = true;
        roundEnds.join();

        state.PauseTiming();
        deleted += before - w.rows();
        state.ResumeTiming();
    }
    state.counters["prune_ms"] = pruneMs / state.iterations();
    state.counters["deleted_rows"] = static_cast<double>(deleted) / state.iterations();
    // The maximum over the passes, so unlike the counters beside it it isn't divided by their
    // number.
    state.counters["worst_update_ms"] = worstUpdate;
    state.counters["updates"] = updates / state.iterations();
}
BENCHMARK(BM_Prune100kOf500kBesideUpdates)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    world();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
