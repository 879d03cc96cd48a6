// Building the facade over an existing database of 10k questions and 300k
// answers, on the calling thread (target <= 50 ms). The history prune it
// starts runs in the background and is not part of the figure.
#include <benchmark/benchmark.h>

#include "core/data/PalomirApp.h"
#include "core/data/catalog/QuestionSeedSource.h"
#include "gen/StorageData.h"

using namespace palomir::trainer;
using namespace std::chrono;

namespace {

const auto kNow = sys_days{year{2026} / March / 7} + hours{12};

struct World {
    std::string folder = benchgen::tempFolder("facade_startup");
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(kNow);

    std::string name;

    World() {
        // Written once, then closed: every construction opens the file anew.
        auto db = benchgen::benchDatabase(folder, 10000, 300000, kNow);
        name = db.path.substr(folder.size() + 1);
    }

    std::unique_ptr<PalomirApp> build() {
        PalomirAppOptions options;
        options.clock = clock;
        return std::make_unique<PalomirApp>(data::DriverFactory(name, folder),
                                            std::make_shared<data::FallbackQuestionSeedSource>(), std::nullopt,
                                            "desktop", "bench-host", std::string("de-DE"),
                                            analytics::NoopAnalytics::shared(), options);
    }
};

World& world() {
    static World w;
    return w;
}

void construct(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        auto app = w.build();
        benchmark::DoNotOptimize(app.get());
        state.PauseTiming();
        app.reset();  // waits for the background prune if it already started
        state.ResumeTiming();
    }
}

// The first facade of the process also builds the text tables of all 28
// languages (the default display language is looked up there).
void BM_FacadeConstructFirstInProcess(benchmark::State& state) { construct(state); }
void BM_FacadeConstruct(benchmark::State& state) { construct(state); }

}  // namespace

BENCHMARK(BM_FacadeConstructFirstInProcess)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacadeConstruct)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
