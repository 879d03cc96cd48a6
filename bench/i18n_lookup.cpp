// UiStrings::get on the paths a screen takes on every redraw.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/i18n/BadgeStrings.h"
#include "core/i18n/SubjectStrings.h"
#include "core/i18n/UiStrings.h"

using palomir::trainer::i18n::BadgeStrings;
using palomir::trainer::i18n::SubjectStrings;
using palomir::trainer::i18n::UiStrings;

static void BM_GetOwnLanguage(benchmark::State& state) {
    // Touched ahead of the timed loop, so a build on first use is not counted as lookup time.
    UiStrings::shared();
    for (auto _ : state) benchmark::DoNotOptimize(UiStrings::get("DE", "settings.deleteAccountConfirmBody"));
}
BENCHMARK(BM_GetOwnLanguage);

static void BM_GetFallsBackToEnglish(benchmark::State& state) {
    UiStrings::shared();
    for (auto _ : state) benchmark::DoNotOptimize(UiStrings::get("FR", "community.comments.placeholder"));
}
BENCHMARK(BM_GetFallsBackToEnglish);

static void BM_GetLanguageWithoutTable(benchmark::State& state) {
    UiStrings::shared();
    for (auto _ : state) benchmark::DoNotOptimize(UiStrings::get("fr", "common.back"));
}
BENCHMARK(BM_GetLanguageWithoutTable);

static void BM_GetKeyInNoTable(benchmark::State& state) {
    UiStrings::shared();
    for (auto _ : state) benchmark::DoNotOptimize(UiStrings::get("DE", "radio.area.nowhere"));
}
BENCHMARK(BM_GetKeyInNoTable);

// Every key in every language in turn, so caches see a realistic spread.
static void BM_GetAllKeysAllLanguages(benchmark::State& state) {
    // Holds views rather than copies, so the loop times no string building; the text they point to
    // must outlive this vector.
    std::vector<std::pair<std::string_view, std::string_view>> lookups;
    const auto& en = *UiStrings::shared().table("EN");
    // Keys come from the English table alone, so a key that another language lacks is looked up
    // there too. With two languages and three keys, pairs 0 to 2 belong to the first and 3 to 5 to
    // the second.
    for (auto lang : UiStrings::supportedLanguages())
        for (const auto& [key, text] : en.entries()) lookups.emplace_back(lang, key);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [lang, key] = lookups[i];
        benchmark::DoNotOptimize(UiStrings::get(lang, key));
        // Wraps by comparison, sparing the timed loop a division: with six pairs, 5 steps to 6 and
        // back to 0. The list must not be empty, as a pair is read before this check.
        if (++i == lookups.size()) i = 0;
    }
}
BENCHMARK(BM_GetAllKeysAllLanguages);

// Nothing is called ahead of the loop here, so whatever a first call sets up is timed.
static void BM_SubjectName(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SubjectStrings::name("SV", "OPERATIONAL_PROCEDURES"));
}
BENCHMARK(BM_SubjectName);

static void BM_BadgeNameById(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(BadgeStrings::nameById("PL", "ppl-rating"));
}
BENCHMARK(BM_BadgeNameById);

BENCHMARK_MAIN();
