// Sign-in end to end and the client's own cost over a bare HTTP round trip,
// against a backend stand-in started for the run (tools/backend).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "core/data/auth/AccountOperations.h"
#include "core/data/auth/SessionWait.h"
#include "core/data/auth/SupabaseBackendClient.h"
#include "gen/BackendStandIn.h"

namespace {

using namespace palomir::trainer;
using namespace palomir::trainer::data::auth;

// Started by the first call and shared by the three benchmarks; as a function static it is stopped
// at process exit, after the last of them. `url` and `key` are usable only when `ok` is true, so
// each benchmark tests that first.
benchgen::BackendStandIn& standIn() {
    static benchgen::BackendStandIn s("auth");
    return s;
}

const std::string EMAIL = "bench-" + std::to_string(::getpid()) + "@example.org";
const std::string PASSWORD = "bench-password-1";

std::shared_ptr<SupabaseBackendClient> makeClient() {
    auto c = std::make_shared<SupabaseBackendClient>(SupabaseConfig{standIn().url, standIn().key});
    sitzungGeladenNow(*c, 5000);
    return c;
}

// The library may call a benchmark function several times while it settles the iteration count.
// The sign-up therefore sits in a static's initialiser and runs once per process, whichever
// benchmark asks first.
void ensureUser() {
    static bool done = [] {
        auto c = makeClient();
        AccountOperations(c).signUpEmail(EMAIL, PASSWORD, std::nullopt);
        return true;
    }();
    (void)done;
}

void BM_SignInEndToEnd(benchmark::State& state) {
    if (!standIn().ok) return state.SkipWithError("backend stand-in did not start");
    ensureUser();
    auto c = makeClient();
    AccountOperations ops(c);
    for (auto _ : state) {
        auto r = ops.signInEmail(EMAIL, PASSWORD);
        // Leaving the loop early is allowed only after SkipWithError; the library otherwise
        // expects the loop to run to its end.
        if (!std::holds_alternative<domain::Success<domain::UserProfile>>(r))
            return state.SkipWithError(std::get<domain::Failure>(r).message.c_str());
        // Dropping the session is kept out of the time, and it makes the next round start signed
        // out like the first.
        state.PauseTiming();
        c->clearLocalSession();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SignInEndToEnd)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same password grant through the bare transport, no client in between.
void BM_BareRoundTrip(benchmark::State& state) {
    if (!standIn().ok) return state.SkipWithError("backend stand-in did not start");
    ensureUser();
    auto http = http::makeCurlHttpClient();
    // Built once before the loop, so the time covers sending and receiving but not the JSON or the
    // headers.
    http::HttpRequest r;
    r.method = "POST";
    r.url = standIn().url + "/auth/v1/token?grant_type=password";
    r.headers = {{"apikey", standIn().key}, {"Authorization", "Bearer " + standIn().key},
                 {"Content-Type", "application/json"}};
    r.body = dumpJson(Json{{"email", EMAIL}, {"password", PASSWORD}});
    for (auto _ : state) {
        auto reply = http->send(r);
        if (reply.status != 200) return state.SkipWithError("bare grant failed");
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_BareRoundTrip)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The client's own work per sign-in: building the request, parsing the reply,
// adopting and storing the session — with a transport that answers at once.
class CannedHttp final : public http::HttpClient {
public:
    explicit CannedHttp(std::string reply) : reply_(std::move(reply)) {}
    // Ignores the request and copies the stored reply, so that copy is part of the measured
    // overhead.
    http::HttpResponse send(const http::HttpRequest&) override { return {200, reply_}; }
    std::string reply_;
};

// One real password grant, fetched before the loop, supplies the body that CannedHttp then
// replays. The client thus parses what the backend really sends, while no sign-in request in the
// loop reaches the network.
void BM_ClientOverhead(benchmark::State& state) {
    if (!standIn().ok) return state.SkipWithError("backend stand-in did not start");
    ensureUser();
    auto http = http::makeCurlHttpClient();
    http::HttpRequest r;
    r.method = "POST";
    r.url = standIn().url + "/auth/v1/token?grant_type=password";
    r.headers = {{"apikey", standIn().key}, {"Content-Type", "application/json"}};
    r.body = dumpJson(Json{{"email", EMAIL}, {"password", PASSWORD}});
    std::string reply = http->send(r).body;
    BackendClientOptions o;
    o.http = std::make_shared<CannedHttp>(reply);
    SupabaseBackendClient c(SupabaseConfig{standIn().url, standIn().key}, o);
    sitzungGeladenNow(c, 5000);
    for (auto _ : state) {
        c.signInWithPassword(EMAIL, PASSWORD);
        state.PauseTiming();
        c.clearLocalSession();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClientOverhead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
