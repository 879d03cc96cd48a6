// Question repository over catalogues of 2k, 10k and 30k questions in seven
// languages: whole-catalogue and per-subject reads, counts, a full rewrite.
#include <benchmark/benchmark.h>

#include <map>

#include "core/data/QuestionRepository.h"
#include "gen/StorageData.h"

using namespace palomir::trainer;
using namespace std::chrono;

namespace {

const auto kNow = sys_days{year{2025} / March / 7} + hours{12};

// The database is filled with n questions and no history. The separate list of n questions is what
// BM_ReplaceAll writes, made here so that its generation stays out of the timed loop.
struct World {
    benchgen::BenchDatabase db;
    data::QuestionRepository repo;
    std::vector<domain::Question> questions;
    explicit World(std::size_t n)
        : db(benchgen::benchDatabase(benchgen::tempFolder("questions"), n, 0, kNow)), repo(db.database),
          questions(benchgen::catalogue(n)) {}
};

// Keeps one world per catalogue size. operator[] puts in a null pointer for a new size, which is
// the sign to build it; a second call with 2000 gets the same world back.
World& world(std::size_t n) {
    static std::map<std::size_t, std::unique_ptr<World>> worlds;
    auto& w = worlds[n];
    if (!w) w = std::make_unique<World>(n);
    return *w;
}

void BM_All(benchmark::State& s) {
    auto& w = world(s.range(0));
    for (auto _ : s) benchmark::DoNotOptimize(w.repo.all().get());
}
void BM_BySubject(benchmark::State& s) {
    auto& w = world(s.range(0));
    for (auto _ : s) benchmark::DoNotOptimize(w.repo.bySubject(domain::Subject::METEOROLOGY).get());
}
void BM_CountForLicense(benchmark::State& s) {
    auto& w = world(s.range(0));
    for (auto _ : s) benchmark::DoNotOptimize(w.repo.countForLicense("SPL").get());
}
// Writes the same list on each pass, so the table keeps its size and each pass has equal work. It
// is registered last, so in the default order the reads run on the catalogue as generated.
void BM_ReplaceAll(benchmark::State& s) {
    auto& w = world(s.range(0));
    for (auto _ : s) w.repo.replaceAll(w.questions).get();
}

}  // namespace

BENCHMARK(BM_All)->Arg(2000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BySubject)->Arg(2000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CountForLicense)->Arg(2000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplaceAll)->Arg(2000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The sizes match the Arg values above. A size missing here would be built by the first
    // benchmark that asks for it.
    for (std::size_t n : {2000, 10000, 30000}) world(n);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
