// Round starts (mixed flight and one subject) at 10k questions / 300k answers
// and 100k / 3M, each timed as a pair in one run: a start that reads the
// question keys afresh, as builds before the kept keys did, next to a start
// on the kept keys. An answer is written (untimed) ahead of every start, as
// in play, so the kept keys must outlive history writes to count.
// The key read alone is paired too: the file as builds before the covering
// indexes left it, next to the file with them; it is what the first start
// after launch or after a catalogue change pays.
// The round starts are timed at 1M questions too, and the draws of such a
// start alone.
// The stored keys: the first start after launch, before any warm-up, and
// the warm-up itself, on the file without the copy of the keys (as builds
// before it left it: every row read) next to the file with it; and a
// catalogue write with the warm-up its job runs after it, the write on the
// file with the copy storing it too.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <map>
#include <optional>

#include "core/data/GameStateRepository.h"
#include "core/data/QuestionRepository.h"
#include "core/usecase/QuestionKeyReader.h"
#include "core/usecase/StartRoundUseCase.h"
#include "core/util/Random.h"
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

    // A start whose keys are read afresh.
    domain::RoundState freshStart(std::optional<Subject> subject, const benchgen::BenchDatabase& db) const {
        auto fresh = std::make_shared<usecase::QuestionKeyReader>(db.database, questions);
        return usecase::StartRoundUseCase(questions, state, RandomSource::defaultSource(), fresh)
            .invoke(subject, kConfig, "PPL_A")
            .get();
    }
};

struct World {
    benchgen::BenchDatabase after;
    Side withIndexes{after};
    std::size_t questions;
    std::size_t answers = 0;
    World(std::size_t questions, std::size_t history)
        : after(benchgen::benchDatabase(benchgen::tempFolder("scale-round"), questions, history, kNow)),
          questions(questions) {}
    // The copy without the covering indexes, made when the key read first needs it.
    std::optional<benchgen::BenchDatabase> beforeDb;
    std::optional<Side> beforeSide;
    benchgen::BenchDatabase& before() {
        if (!beforeDb) beforeDb = benchgen::withoutCoveringIndexes(after, "before");
        return *beforeDb;
    }
    Side& withoutIndexes() {
        if (!beforeSide) beforeSide.emplace(before());
        return *beforeSide;
    }
    // The files run to gigabytes at the large scale: gone with the program.
    ~World() {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(after.path).parent_path(), ec);
    }
    // One more answer, to a question spread over the catalogue.
    void answer() {
        ++answers;
        withIndexes.state->recordAnswer(std::to_string(1000 + (answers * 7919) % questions), answers % 3 == 0).get();
    }
};

World& world(int scale) {
    static std::map<int, std::unique_ptr<World>> worlds;
    auto& w = worlds[scale];
    if (!w) {
        if (scale == 0) w = std::make_unique<World>(10000, 300000);
        else if (scale == 1) w = std::make_unique<World>(100000, 3000000);
        else w = std::make_unique<World>(1000000, 3000000);
    }
    return *w;
}

void roundStart(benchmark::State& s, int scale, std::optional<Subject> subject) {
    auto& w = world(scale);
    benchgen::pairedRun(
        s, [&] { benchmark::DoNotOptimize(w.withIndexes.freshStart(subject, w.after)); },
        [&] { benchmark::DoNotOptimize(w.withIndexes.start->invoke(subject, kConfig, "PPL_A").get()); },
        [&](int) { w.answer(); });
}
void BM_MixedFlightStart(benchmark::State& s, int scale) { roundStart(s, scale, std::nullopt); }

// The start on kept keys alone: in the pair, the worker pool may still be
// freeing the afresh start's million keys when the kept start is queued.
void BM_KeptMixedFlightStart(benchmark::State& s, int scale) {
    auto& w = world(scale);
    benchmark::DoNotOptimize(w.withIndexes.start->invoke(std::nullopt, kConfig, "PPL_A").get());
    for (auto _ : s) {
        s.PauseTiming();
        w.answer();
        s.ResumeTiming();
        benchmark::DoNotOptimize(w.withIndexes.start->invoke(std::nullopt, kConfig, "PPL_A").get());
    }
}
void BM_SubjectRoundStart(benchmark::State& s, int scale) { roundStart(s, scale, Subject::METEOROLOGY); }

// The key read alone (every question's id, subject and licences), afresh.
void BM_KeyRead(benchmark::State& s, int scale) {
    auto& w = world(scale);
    auto read = [](const Side& side, const benchgen::BenchDatabase& db) {
        benchmark::DoNotOptimize(usecase::QuestionKeyReader(db.database, side.questions).keys());
    };
    benchgen::pairedRun(
        s, [&] { read(w.withoutIndexes(), w.before()); }, [&] { read(w.withIndexes, w.after); });
}

// Untimed: the other side's file. `launch`: as a launch finds it, the log
// moved into the file when the last session closed it. The reading
// connection then parses the changed schema once, as the reads ahead of a
// start at launch do.
void keyCopyOn(World& w, int side, bool launch = false) {
    if (side == 0) benchgen::withoutKeyCopy(*w.after.driver);
    else benchgen::withKeyCopy(*w.after.driver);
    if (launch) w.after.driver->execute(db::SqliteDriver::kNoCache, "PRAGMA wal_checkpoint(TRUNCATE)", {});
    w.after.driver->query(db::SqliteDriver::kNoCache, "schema", "SELECT COUNT(*) FROM sqlite_master", {},
                          [](const db::SqlRow&) {});
}

// At launch, and right after the keys were written (their pages still in
// the log): the start that comes inside the write's own warm-up.
void BM_FirstMixedStartBeforeWarmUp(benchmark::State& s, int scale, bool launch) {
    auto& w = world(scale);
    auto start = [&] { benchmark::DoNotOptimize(w.withIndexes.freshStart(std::nullopt, w.after)); };
    benchgen::pairedRun(s, start, start, [&](int side) {
        w.answer();
        keyCopyOn(w, side, launch);
    });
    keyCopyOn(w, 1);
}
void BM_FirstMixedStartAtLaunch(benchmark::State& s, int scale) { BM_FirstMixedStartBeforeWarmUp(s, scale, true); }
void BM_FirstMixedStartAfterWrite(benchmark::State& s, int scale) { BM_FirstMixedStartBeforeWarmUp(s, scale, false); }

void BM_WarmUp(benchmark::State& s, int scale, bool launch) {
    auto& w = world(scale);
    const std::atomic<bool> go{false};
    auto warm = [&] {
        usecase::QuestionKeyReader keys(w.after.database, w.withIndexes.questions);
        if (!keys.warm(go)) s.SkipWithError("warm-up stopped");
    };
    benchgen::pairedRun(s, warm, warm, [&](int side) { keyCopyOn(w, side, launch); });
    keyCopyOn(w, 1);
}
void BM_WarmUpAtLaunch(benchmark::State& s, int scale) { BM_WarmUp(s, scale, true); }
void BM_WarmUpAfterWrite(benchmark::State& s, int scale) { BM_WarmUp(s, scale, false); }

// One question's licences rewritten, as a remote catalogue's change, and the
// warm-up the facade runs in the same job.
void BM_CatalogueWrite(benchmark::State& s, int scale) {
    auto& w = world(scale);
    const auto base = benchgen::catalogue(1)[0];
    int writes = 0;
    auto write = [&] {
        std::vector<std::string> licenses{++writes % 2 ? "SPL" : "PPL_A"};
        w.withIndexes.questions
            ->addAll({domain::Question(base.id(), base.subject(), base.correctIndex(), base.translations(), licenses,
                                       base.imageRef(), base.difficulty(), base.isFree(), base.explanation())})
            .get();
        const std::atomic<bool> go{false};
        if (!usecase::QuestionKeyReader(w.after.database, w.withIndexes.questions).warm(go))
            s.SkipWithError("warm-up stopped");
    };
    benchgen::pairedRun(s, write, write, [&](int side) { keyCopyOn(w, side); });
    keyCopyOn(w, 1);
}

void BM_FirstStartAfterWarmUp(benchmark::State& s, int scale, std::optional<Subject> subject) {
    auto& w = world(scale);
    std::unique_ptr<usecase::StartRoundUseCase> start;
    const std::atomic<bool> go{false};
    auto& side = w.withIndexes;
    benchgen::pairedRun(
        s, [&] { benchmark::DoNotOptimize(start->invoke(subject, kConfig, "PPL_A").get()); },
        [&] { benchmark::DoNotOptimize(start->invoke(subject, kConfig, "PPL_A").get()); },
        [&](int warmed) {
            w.answer();
            auto keys = std::make_shared<usecase::QuestionKeyReader>(w.after.database, side.questions);
            if (warmed) keys->warm(go);
            start = std::make_unique<usecase::StartRoundUseCase>(side.questions, side.state,
                                                                 RandomSource::defaultSource(), keys);
        });
}
void BM_FirstMixedStartAfterWarmUp(benchmark::State& s, int scale) { BM_FirstStartAfterWarmUp(s, scale, std::nullopt); }
void BM_FirstSubjectStartAfterWarmUp(benchmark::State& s, int scale) {
    BM_FirstStartAfterWarmUp(s, scale, Subject::METEOROLOGY);
}

// The draws alone of a mixed start at 1M questions (about half of them in
// the licence's pool): the floor under the kept start, every swap of the
// pool's shuffle drawn, eight positions followed back.
void BM_PoolDraws(benchmark::State& s) {
    auto random = RandomSource::defaultSource();
    for (auto _ : s) benchmark::DoNotOptimize(random->shuffledPrefix(static_cast<std::size_t>(s.range(0)), 8));
}

// From the stop request to the warm-up's return, the read begun 5 ms before.
void BM_WarmUpStop(benchmark::State& s, int scale) {
    auto& w = world(scale);
    for (auto _ : s) {
        usecase::QuestionKeyReader keys(w.after.database, w.withIndexes.questions);
        std::atomic<bool> stop{false};
        std::chrono::steady_clock::time_point returned;
        std::thread warm([&] {
            keys.warm(stop);
            returned = std::chrono::steady_clock::now();
        });
        std::this_thread::sleep_for(milliseconds(5));
        const auto asked = std::chrono::steady_clock::now();
        stop = true;
        warm.join();
        s.SetIterationTime(std::chrono::duration<double>(std::max(returned - asked, nanoseconds(0))).count());
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_MixedFlightStart, q10k_h300k, 0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK_CAPTURE(BM_SubjectRoundStart, q10k_h300k, 0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK_CAPTURE(BM_MixedFlightStart, q100k_h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
BENCHMARK_CAPTURE(BM_SubjectRoundStart, q100k_h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK_CAPTURE(BM_KeptMixedFlightStart, q100k_h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK_CAPTURE(BM_KeptMixedFlightStart, q1M_h3M, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK_CAPTURE(BM_MixedFlightStart, q1M_h3M, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
BENCHMARK_CAPTURE(BM_SubjectRoundStart, q1M_h3M, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

BENCHMARK_CAPTURE(BM_KeyRead, q10k_h300k, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_KeyRead, q100k_h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

BENCHMARK_CAPTURE(BM_FirstMixedStartAfterWarmUp, q100k_h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
BENCHMARK_CAPTURE(BM_FirstMixedStartAfterWarmUp, q1M_h3M, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
BENCHMARK_CAPTURE(BM_FirstSubjectStartAfterWarmUp, q100k_h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
BENCHMARK_CAPTURE(BM_FirstMixedStartAtLaunch, q100k_h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
BENCHMARK_CAPTURE(BM_FirstMixedStartAtLaunch, q1M_h3M, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
BENCHMARK_CAPTURE(BM_FirstMixedStartAfterWrite, q100k_h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
BENCHMARK_CAPTURE(BM_FirstMixedStartAfterWrite, q1M_h3M, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
BENCHMARK_CAPTURE(BM_WarmUpAtLaunch, q100k_h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
BENCHMARK_CAPTURE(BM_WarmUpAtLaunch, q1M_h3M, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
BENCHMARK_CAPTURE(BM_WarmUpAfterWrite, q1M_h3M, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
BENCHMARK_CAPTURE(BM_CatalogueWrite, q100k_h3M, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK_CAPTURE(BM_CatalogueWrite, q1M_h3M, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_PoolDraws)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WarmUpStop, q100k_h3M, 1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);

BENCHMARK_MAIN();
