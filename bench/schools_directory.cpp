// Loading, indexing and querying a directory of 3,000 schools (the size of a
// real European register export), on the generated sample layout.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "core/data/schools/FlightSchoolDirectory.h"
#include "core/data/schools/SchoolCsv.h"

namespace {

using namespace palomir::trainer::data;

// Builds the CSV text on the first call and hands the same string to both benchmarks, so
// generating and encoding are paid once. The fixed seed and the strides below give the same rows
// on each run with the same standard library.
const std::string& directoryBytes() {
    static const std::string bytes = [] {
        std::mt19937 rng(3000);
        const char* towns[] = {"Egelsbach", "Zürich", "Łódź", "Straßkirchen", "Ærø", "Cranfield", "Toulouse", "Brașov",
                               "Kraków", "Göteborg", "Reykjavík", "Sabadell", "Lelystad", "Innsbruck", "Bresso"};
        const char* words[] = {"Flugschule", "Aero Club", "Flying School", "Aéroclub", "Aeroklub", "Flight Academy",
                               "Luftsportverein", "Vliegschool", "Escuela de vuelo", "Flygklubb"};
        const char* countries[] = {"DE", "CH", "PL", "AT", "DK", "GB", "FR", "RO", "SE", "IS", "ES", "NL", "IT", "NO", "FI"};
        std::uniform_real_distribution<double> lat(36, 70), lon(-20, 30);
        FlightSchoolDatabase db;
        db.generated = "benchmark";
        // Strides pick the words and codes, so a row follows from its number: row 1 is
        // "Vliegschool Zürich 1", country AT, registration AT.DTO.1001. The country index moves in
        // steps of three, so the rows use DE, AT, FR, IS and IT, and each Zürich row gets AT.
        for (int i = 0; i < 3000; ++i) {
            FlightSchool s;
            s.id = "s" + std::to_string(i);
            s.city = towns[i % 15];
            s.name = std::string(words[(i * 7) % 10]) + " " + s.city + " " + std::to_string(i % 97);
            s.countryCode = countries[(i * 3) % 15];
            s.kind = i % 3 ? "DTO" : "ATO";
            s.registration = s.countryCode + "." + s.kind + "." + std::to_string(1000 + i);
            if (i % 4) s.email = "info" + std::to_string(i) + "@example.org";
            if (i % 5) s.website = "https://school" + std::to_string(i) + ".example";
            // One row in twenty, 150 in total, stays without coordinates. Those rows draw nothing
            // from the generator, so changing this condition shifts the positions of the rows
            // after it.
            if (i % 20) {
                s.lat = lat(rng);
                s.lon = lon(rng);
            }
            db.schools.push_back(std::move(s));
        }
        // Set by hand, so it has to follow the loop limit above.
        db.total = 3000;
        return csv::encode(db);
    }();
    return bytes;
}

void BM_LoadAndIndex3000(benchmark::State& state) {
    // Fetched before the timed loop, which keeps generation out of the load figure.
    const std::string& bytes = directoryBytes();
    for (auto _ : state) benchmark::DoNotOptimize(FlightSchoolDirectory::build(bytes, "de_DE"));
}
BENCHMARK(BM_LoadAndIndex3000)->Unit(benchmark::kMillisecond);

// 0: no text; 1: one token; 2: two tokens with a country filter.
void BM_Query3000(benchmark::State& state) {
    // Static, so the six argument pairs share one index and the timed loop holds queries alone.
    static const auto dir = FlightSchoolDirectory::build(directoryBytes(), "de_DE");
    const bool withOrigin = state.range(1) != 0;
    const char* texts[] = {"", "flug", "zurich 1"};
    const char* countryOf[] = {"", "", "AT"};
    // Picks text and country together, so both arrays need an entry for each first argument
    // registered below.
    const int k = int(state.range(0));
    const std::optional<Coordinate> origin = withOrigin ? std::optional<Coordinate>(Coordinate{50.03, 8.57}) : std::nullopt;
    std::size_t hits = 0;
    for (auto _ : state) {
        auto r = dir->query(texts[k], countryOf[k], "", false, origin);
        // Overwritten on each pass rather than summed: the counter is the result size of one
        // query.
        hits = r.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_Query3000)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
