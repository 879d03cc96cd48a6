// What a request through the app's HTTP client costs over a bare libcurl
// request on one reused connection, against a backend stand-in started for
// the run (tools/backend), over plain HTTP and over TLS on loopback (with a
// certificate authority made for the run, verified). The three kinds take
// turns in one loop, so load on the machine hits them alike, and the turn
// rotates, so none always follows the closing of a fresh connection: bare
// (one handle, its one connection), the client, and a new handle and
// connection per request (a full TLS handshake each time over TLS). Wall
// and this thread's CPU time are taken per request.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>

#include "core/util/http/HttpClient.h"
#include "gen/BackendStandIn.h"

using namespace palomir::trainer;

namespace {

benchgen::BackendStandIn& standIn(bool tls) {
    static benchgen::BackendStandIn plain("http");
    static benchgen::BackendStandIn secure("https", true);
    return tls ? secure : plain;
}

size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

void setUp(CURL* c, const std::string& url, curl_slist* headers, const std::string& ca) {
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
    if (!ca.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// 11 for HTTP/1.1, 20 for HTTP/2, as libcurl reports the version spoken.
double httpVersion(CURL* c) {
    long v = 0;
    curl_easy_getinfo(c, CURLINFO_HTTP_VERSION, &v);
    switch (v) {
        case CURL_HTTP_VERSION_1_0: return 10;
        case CURL_HTTP_VERSION_1_1: return 11;
        case CURL_HTTP_VERSION_2_0: return 20;
        case CURL_HTTP_VERSION_3: return 30;
        default: return 0;
    }
}

void requestLatency(benchmark::State& s, const std::string& path, bool tls) {
    auto& backend = standIn(tls);
    if (!backend.ok) return s.SkipWithError("backend stand-in did not start");
    const std::string url = backend.url + path;
    curl_slist* headers = curl_slist_append(nullptr, ("apikey: " + backend.key).c_str());
    CURL* bare = curl_easy_init();
    setUp(bare, url, headers, backend.ca);
    auto client = http::makeCurlHttpClient({backend.ca});
    http::HttpRequest request;
    request.url = url;
    request.headers = {{"apikey", backend.key}};
    if (curl_easy_perform(bare) != CURLE_OK) return s.SkipWithError("first bare request failed");
    client->send(request);

    using Ms = std::chrono::duration<double, std::milli>;
    auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    double freshVersion = 0;
    const std::function<bool()> kinds[3] = {
        [&] { return curl_easy_perform(bare) == CURLE_OK; },
        [&] { return client->send(request).status == 200; },
        [&] {
            CURL* fresh = curl_easy_init();
            setUp(fresh, url, headers, backend.ca);
            const auto rc = curl_easy_perform(fresh);
            freshVersion = httpVersion(fresh);
            curl_easy_cleanup(fresh);
            return rc == CURLE_OK;
        },
    };
    std::vector<double> wall[3], cpu[3];
    std::size_t turn = 0;
    for (auto _ : s) {
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t k = (turn + i) % 3;
            const double c0 = cpuMs();
            const auto t0 = std::chrono::steady_clock::now();
            if (!kinds[k]()) return s.SkipWithError("request failed");
            wall[k].push_back(Ms(std::chrono::steady_clock::now() - t0).count());
            cpu[k].push_back(cpuMs() - c0);
        }
        ++turn;
    }
    const auto& bareMs = wall[0];
    const auto& clientMs = wall[1];
    const auto& freshMs = wall[2];
    s.counters["bare_cpu_p50_ms"] = percentile(cpu[0], 0.50);
    s.counters["client_cpu_p50_ms"] = percentile(cpu[1], 0.50);
    s.counters["fresh_cpu_p50_ms"] = percentile(cpu[2], 0.50);
    s.counters["http_version"] = httpVersion(bare);
    s.counters["fresh_http_version"] = freshVersion;
    curl_easy_cleanup(bare);
    curl_slist_free_all(headers);
    s.counters["bare_p50_ms"] = percentile(bareMs, 0.50);
    s.counters["bare_p99_ms"] = percentile(bareMs, 0.99);
    s.counters["client_p50_ms"] = percentile(clientMs, 0.50);
    s.counters["client_p99_ms"] = percentile(clientMs, 0.99);
    s.counters["fresh_p50_ms"] = percentile(freshMs, 0.50);
    s.counters["fresh_p99_ms"] = percentile(freshMs, 0.99);
    s.counters["client_over_bare_p99_ms"] = percentile(clientMs, 0.99) - percentile(bareMs, 0.99);
    s.counters["fresh_over_bare_p99_ms"] = percentile(freshMs, 0.99) - percentile(bareMs, 0.99);
}

void BM_Health(benchmark::State& s) { requestLatency(s, "/health", false); }
void BM_HealthTls(benchmark::State& s) { requestLatency(s, "/health", true); }

}  // namespace

BENCHMARK(BM_Health)->Unit(benchmark::kMillisecond)->Iterations(3000)->UseRealTime();
BENCHMARK(BM_HealthTls)->Unit(benchmark::kMillisecond)->Iterations(3000)->UseRealTime();

BENCHMARK_MAIN();
