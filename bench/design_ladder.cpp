// The theme ladder's once-per-process build, and the colour math it runs on.
#include <benchmark/benchmark.h>

#include "core/design/BrandTokens.h"
#include "core/design/OkLch.h"
#include "core/design/ThemeLadder.h"

using namespace palomir::trainer::design;

// What the first access of the catalogue pays for the thirteen computed themes.
static void BM_ThemeLadderBuild(benchmark::State& state) {
    for (auto _ : state) {
        const auto rungs = ThemeLadder::standardRungs();
        std::vector<ThemeTokens> themes;
        themes.reserve(rungs.size());
        for (const auto& r : rungs) themes.push_back(ThemeLadder::build(r));
        benchmark::DoNotOptimize(themes);
    }
}
BENCHMARK(BM_ThemeLadderBuild)->Unit(benchmark::kMicrosecond);

static void BM_OkLchColorInGamut(benchmark::State& state) {
    double h = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(OkLch::color(0.93, 0.058, h));
        h = h >= 359 ? 0 : h + 1;
    }
}
BENCHMARK(BM_OkLchColorInGamut);

// The worst case the ladder meets: 401 chroma steps.
static void BM_OkLchColorOutOfRange(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(OkLch::color(1.2, 1.0, 0));
}
BENCHMARK(BM_OkLchColorOutOfRange);

static void BM_ShiftLightness(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(OkLch::shiftLightness(0xFFF58220, -0.16));
}
BENCHMARK(BM_ShiftLightness);

static void BM_ThemeById(benchmark::State& state) {
    BrandTokens::Themes::all();
    for (auto _ : state) benchmark::DoNotOptimize(&BrandTokens::Themes::byId("eclipse"));
}
BENCHMARK(BM_ThemeById);

BENCHMARK_MAIN();
