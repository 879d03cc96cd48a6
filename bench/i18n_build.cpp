// The one-time cost of the text tables: what the first lookup pays.
#include <benchmark/benchmark.h>

#include "core/i18n/BadgeStrings.h"
#include "core/i18n/RatingStrings.h"
#include "core/i18n/UiStrings.h"

namespace detail = palomir::trainer::i18n::detail;

// Calls the builder itself on every pass, so no iteration reuses an earlier one's result; the
// matrix dies at the end of the loop body, which puts its destruction in the measured time too.
static void BM_BuildUiTables(benchmark::State& state) {
    for (auto _ : state) {
        auto m = detail::makeUiTextMatrix();
        benchmark::DoNotOptimize(m.keys().data());
    }
}
BENCHMARK(BM_BuildUiTables)->Unit(benchmark::kMicrosecond);

static void BM_BuildAllTables(benchmark::State& state) {
    for (auto _ : state) {
        auto ui = detail::makeUiTextMatrix();
        auto badges = detail::makeBadgeMatrix();
        auto ranks = detail::makeRatingMatrix();
        // One sink per matrix, so the optimiser cannot discard a build as unused.
        benchmark::DoNotOptimize(ui.keys().data());
        benchmark::DoNotOptimize(badges.keys().data());
        benchmark::DoNotOptimize(ranks.keys().data());
    }
}
BENCHMARK(BM_BuildAllTables)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
