// What a request through the app's HTTP client costs over a bare libcurl
// request on one reused connection, against a backend stand-in started for
// the run (tools/backend). The three kinds take turns in one loop, so load
// on the machine hits them alike: bare (one handle, its one connection), the
// client, and a new handle and connection per request (the client as it was).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>

#include "core/util/http/HttpClient.h"
#include "gen/BackendStandIn.h"

using namespace palomir::trainer;

namespace {

benchgen::BackendStandIn& standIn() {
    static benchgen::BackendStandIn s("http");
    return s;
}

size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

void setUp(CURL* c, const std::string& url, curl_slist* headers) {
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void requestLatency(benchmark::State& s, const std::string& path) {
    if (!standIn().ok) return s.SkipWithError("backend stand-in did not start");
    const std::string url = standIn().url + path;
    curl_slist* headers = curl_slist_append(nullptr, ("apikey: " + standIn().key).c_str());
    CURL* bare = curl_easy_init();
    setUp(bare, url, headers);
    auto client = http::makeCurlHttpClient();
    http::HttpRequest request;
    request.url = url;
    request.headers = {{"apikey", standIn().key}};
    curl_easy_perform(bare);
    client->send(request);

    using Ms = std::chrono::duration<double, std::milli>;
    std::vector<double> bareMs, clientMs, freshMs;
    for (auto _ : s) {
        auto t0 = std::chrono::steady_clock::now();
        if (curl_easy_perform(bare) != CURLE_OK) return s.SkipWithError("bare request failed");
        auto t1 = std::chrono::steady_clock::now();
        if (client->send(request).status != 200) return s.SkipWithError("client request failed");
        auto t2 = std::chrono::steady_clock::now();
        CURL* fresh = curl_easy_init();
        setUp(fresh, url, headers);
        const auto rc = curl_easy_perform(fresh);
        curl_easy_cleanup(fresh);
        auto t3 = std::chrono::steady_clock::now();
        if (rc != CURLE_OK) return s.SkipWithError("fresh request failed");
        bareMs.push_back(Ms(t1 - t0).count());
        clientMs.push_back(Ms(t2 - t1).count());
        freshMs.push_back(Ms(t3 - t2).count());
    }
    curl_easy_cleanup(bare);
    curl_slist_free_all(headers);
    s.counters["bare_p50_ms"] = percentile(bareMs, 0.50);
    s.counters["bare_p99_ms"] = percentile(bareMs, 0.99);
    s.counters["client_p50_ms"] = percentile(clientMs, 0.50);
    s.counters["client_p99_ms"] = percentile(clientMs, 0.99);
    s.counters["fresh_p99_ms"] = percentile(freshMs, 0.99);
    s.counters["client_over_bare_p99_ms"] = percentile(clientMs, 0.99) - percentile(bareMs, 0.99);
    s.counters["fresh_over_bare_p99_ms"] = percentile(freshMs, 0.99) - percentile(bareMs, 0.99);
}

void BM_Health(benchmark::State& s) { requestLatency(s, "/health"); }

}  // namespace

BENCHMARK(BM_Health)->Unit(benchmark::kMillisecond)->Iterations(3000)->UseRealTime();

BENCHMARK_MAIN();
