// Round starts (mixed flight and one subject) at 10k questions / 300k answers
// and 100k / 3M, each timed as a pair in one run: the same file as builds
// before the covering indexes left it, next to the file with them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>

#include "core/data/GameStateRepository.h"
#include "core/data/QuestionRepository.h"
#include "core/usecase/QuestionKeyReader.h"
#include "core/usecase/StartRoundUseCase.h"
#include "gen/StorageData.h"

using namespace palomir::trainer;
using namespace std::chrono;
using domain::Subject;

namespace {

const auto kNow = sys_days{year{2025} / March / 7} + hours{12};
const domain::RoundConfig kConfig{30, 8, 3, domain::RoundMode::LEARN};

struct Side {
    std::shared_ptr<data::QuestionRepository> questions;
    std::shared_ptr<data::GameStateRepository> state;
    std::shared_ptr<usecase::QuestionKeyReader> keys;
    std::unique_ptr<usecase::StartRoundUseCase> start;
    explicit Side(const benchgen::BenchDatabase& db)
        : questions(std::make_shared<data::QuestionRepository>(db.database)),
          state(std::make_shared<data::GameStateRepository>(db.database)),
          keys(std::make_shared<usecase::QuestionKeyReader>(db.database, questions)),
          start(std::make_unique<usecase::StartRoundUseCase>(questions, state, RandomSource::defaultSource(), keys)) {}
};

struct World {
    benchgen::BenchDatabase after;
    benchgen::BenchDatabase before;
    Side withIndexes{after};
    Side withoutIndexes{before};
    World(std::size_t questions, std::size_t history)
        : after(benchgen::benchDatabase(benchgen::tempFolder("scale-round"), questions, history, kNow)),
          before(benchgen::withoutCoveringIndexes(after, "before")) {}
    // The files run to gigabytes at the large scale: gone with the program.
    ~World() {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(after.path).parent_path(), ec);
    }
};

World& world(int scale) {
    static std::map<int, std::unique_ptr<World>> worlds;
    auto& w = worlds[scale];
    if (!w) w = scale == 0 ? std::make_unique<World>(10000, 300000) : std::make_unique<World>(100000, 3000000);
    return *w;
}

void BM_MixedFlightStart(benchmark::State& s, int scale) {
    auto& w = world(scale);
    benchgen::pairedRun(
        s, [&] { benchmark::DoNotOptimize(w.withoutIndexes.start->invoke(std::nullopt, kConfig, "PPL_A").get()); },
        [&] { benchmark::DoNotOptimize(w.withIndexes.start->invoke(std::nullopt, kConfig, "PPL_A").get()); });
}
void BM_SubjectRoundStart(benchmark::State& s, int scale) {
    auto& w = world(scale);
    benchgen::pairedRun(
        s,
        [&] { benchmark::DoNotOptimize(w.withoutIndexes.start->invoke(Subject::METEOROLOGY, kConfig, "PPL_A").get()); },
        [&] { benchmark::DoNotOptimize(w.withIndexes.start->invoke(Subject::METEOROLOGY, kConfig, "PPL_A").get()); });
}

// The key read alone (every question's id, subject and licences).
void BM_KeyRead(benchmark::State& s, int scale) {
    auto& w = world(scale);
    benchgen::pairedRun(
        s, [&] { benchmark::DoNotOptimize(w.withoutIndexes.keys->all()); },
        [&] { benchmark::DoNotOptimize(w.withIndexes.keys->all()); });
}

}  // namespace

BENCHMARK_CAPTURE(BM_MixedFlightStart, q10k_h300k, 0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK_CAPTURE(BM_SubjectRoundStart, q10k_h300k, 0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK_CAPTURE(BM_MixedFlightStart, q100k_h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
BENCHMARK_CAPTURE(BM_SubjectRoundStart, q100k_h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

BENCHMARK_CAPTURE(BM_KeyRead, q10k_h300k, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_KeyRead, q100k_h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

BENCHMARK_MAIN();
