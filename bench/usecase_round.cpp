// Round starts and radio-area counts at 10k questions in seven languages and
// 300k answers: the light reads the use cases run with in the app, next to
// the plain repository reads for comparison.
#include <benchmark/benchmark.h>

#include "core/data/GameStateRepository.h"
#include "core/data/QuestionRepository.h"
#include "core/usecase/QuestionKeyReader.h"
#include "core/usecase/RadioAreasUseCase.h"
#include "core/usecase/StartRoundUseCase.h"
#include "gen/StorageData.h"

using namespace palomir::trainer;
using namespace std::chrono;
using domain::Subject;

namespace {

// The end point of the generated answer history.
const auto kNow = sys_days{year{2025} / March / 7} + hours{12};
// Shared by the round benchmarks, so differences between their figures come from the way questions
// are chosen and read, not from the round asked for.
const domain::RoundConfig kConfig{30, 8, 3, domain::RoundMode::LEARN};

// Radio questions as the shipped catalogue numbers them.
std::vector<domain::Question> radioQuestions() {
    // Takes 550 generated questions and replaces id, subject and licences, keeping the rest of
    // their content. The first 261 become BZF questions 900001 to 900261, the other 289 AZF
    // questions 910001 to 910289.
    std::vector<domain::Question> out;
    auto base = benchgen::catalogue(261 + 289, 9);
    for (std::size_t i = 0; i < base.size(); ++i) {
        const bool bzf = i < 261;
        // Numbering starts at 1 in both groups: index 260 gives 261, and index 261 gives 1 again.
        const int number = bzf ? static_cast<int>(i) + 1 : static_cast<int>(i) - 260;
        out.push_back(base[i]
                          .withId(std::to_string((bzf ? 900000 : 910000) + number))
                          .withSubject(Subject::COMMUNICATION)
                          .withLicenses(bzf ? std::vector<std::string>{"BZF_II", "BZF_I"}
                                            : std::vector<std::string>{"AZF"}));
    }
    return out;
}

// The database starts with 9,450 questions and the constructor adds the 550 radio ones, which
// makes the 10,000 of the benchmark. Members are built from the top down: the key reader needs the
// database and the question repository, and the use cases need the key reader.
struct World {
    benchgen::BenchDatabase db = benchgen::benchDatabase(benchgen::tempFolder("round"), 10000 - 550, 300000, kNow);
    std::shared_ptr<data::QuestionRepository> questions = std::make_shared<data::QuestionRepository>(db.database);
    std::shared_ptr<data::GameStateRepository> state = std::make_shared<data::GameStateRepository>(db.database);
    std::shared_ptr<usecase::QuestionKeyReader> keys =
        std::make_shared<usecase::QuestionKeyReader>(db.database, questions);
    // Both start-round objects share the repositories and the random source. Passing the key
    // reader is the one difference, so comparing light with plain shows what it brings. The two
    // radio-area objects are paired in the same way.
    usecase::StartRoundUseCase light{questions, state, RandomSource::defaultSource(), keys};
    usecase::StartRoundUseCase plain{questions, state, RandomSource::defaultSource()};
    usecase::RadioAreasUseCase areasLight{questions, keys};
    usecase::RadioAreasUseCase areasPlain{questions};
    // Waits for the insert, so the radio questions are there before the first round is drawn.
    World() { questions->addAll(radioQuestions()).get(); }
};

World& world() {
    static World w;
    return w;
}

void BM_SubjectRound(benchmark::State& s) {
    auto& w = world();
    for (auto _ : s) benchmark::DoNotOptimize(w.light.invoke(Subject::METEOROLOGY, kConfig, "PPL_A").get());
}
// No subject is given, so the round isn't tied to one as in BM_SubjectRound.
void BM_MixedFlight(benchmark::State& s) {
    auto& w = world();
    for (auto _ : s) benchmark::DoNotOptimize(w.light.invoke(std::nullopt, kConfig, "PPL_A").get());
}
// BZF_I is carried by the 261 BZF questions made above and not by the AZF ones. This round has no
// counterpart over the full reads.
void BM_RadioAreaRound(benchmark::State& s) {
    auto& w = world();
    for (auto _ : s) benchmark::DoNotOptimize(w.light.forRadioArea("phraseology", "BZF_I", kConfig).get());
}
void BM_RadioAreas(benchmark::State& s) {
    auto& w = world();
    for (auto _ : s) benchmark::DoNotOptimize(w.areasLight.invoke("BZF_I").get());
}
// The key reader returns its result directly, while the repository version further down hands it
// over through get(); that hand-over is part of the second figure.
void BM_RecentMistakes(benchmark::State& s) {
    auto& w = world();
    for (auto _ : s) benchmark::DoNotOptimize(w.keys->recentIncorrectIds(20));
}
// The same operations over the repositories' full reads.
void BM_SubjectRound_Repository(benchmark::State& s) {
    auto& w = world();
    for (auto _ : s) benchmark::DoNotOptimize(w.plain.invoke(Subject::METEOROLOGY, kConfig, "PPL_A").get());
}
void BM_MixedFlight_Repository(benchmark::State& s) {
    auto& w = world();
    for (auto _ : s) benchmark::DoNotOptimize(w.plain.invoke(std::nullopt, kConfig, "PPL_A").get());
}
void BM_RadioAreas_Repository(benchmark::State& s) {
    auto& w = world();
    for (auto _ : s) benchmark::DoNotOptimize(w.areasPlain.invoke("BZF_I").get());
}
void BM_RecentMistakes_Repository(benchmark::State& s) {
    auto& w = world();
    for (auto _ : s) benchmark::DoNotOptimize(w.state->recentIncorrectIds(20).get());
}

}  // namespace

BENCHMARK(BM_SubjectRound)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixedFlight)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadioAreaRound)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadioAreas)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecentMistakes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SubjectRound_Repository)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixedFlight_Repository)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadioAreas_Repository)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecentMistakes_Repository)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    world();
    // Builds the world before the first benchmark, so its cost falls outside the runs.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
