/*
 * Drives the REST backend from many threads at once, then checks that no request failed and no
 * answer was lost. Accounts are created before the clock starts. Each thread uses its own account
 * and HTTP client, and the threads share only the failure record. After the join, the main thread
 * merges the latencies, prints the figures and counts the stored events through direct SQL.
 */
#include "tests/backend/TestSupport.h"

#include "backend/gateway/Crypto.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

using namespace brevanto::testing;

namespace {

// 50 clients x 200 requests on loopback, each client on its own account:
// single-row reads mixed with answer batches. Bounded and self-stopping.
TEST(Load, ManyClientsLoseNothing) {
  constexpr int kClients = 50, kRequests = 200, kBatchEvery = 10, kEventsPerBatch = 5;
  std::vector<Account> accounts;
  for (int i = 0; i < kClients; ++i) accounts.push_back(signUp());

  std::atomic<int> failures{0};
  std::mutex firstFailureLock;
  std::string firstFailure;
  // The label and colon make firstFailure non-empty, so emptiness means that nothing is recorded
  // yet. The counter is atomic; the mutex guards only the string.
  auto noteFailure = [&](const char* what, const httplib::Result& r) {
    ++failures;
    std::lock_guard lock(firstFailureLock);
    if (!firstFailure.empty()) return;
    firstFailure = std::string(what) + ": " +
                   (r ? std::to_string(r->status) + " " + r->body : "transport error " + httplib::to_string(r.error()));
  };
  // Sized before the threads start, so each thread appends to its own inner vector without a lock.
  std::vector<std::vector<double>> latencies(kClients);
  auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c) {
    // c is copied because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, c] {
      const Account& a = accounts[c];
      httplib::Client cli(a.api.url());
      cli.set_keep_alive(true);
      cli.set_tcp_nodelay(true);
      cli.set_read_timeout(30, 0);
      httplib::Headers h{{"apikey", a.api.anonKey()}, {"Authorization", "Bearer " + a.api.token}};
      std::string read = "/rest/v1/user_settings?select=*&user_id=eq." + a.id + "&limit=1";
      for (int i = 0; i < kRequests; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        // True for i = 0, 10, ... 190: 20 batches and 180 reads per client.
        if (i % kBatchEvery == 0) {
          json batch = json::array();
          for (int k = 0; k < kEventsPerBatch; ++k) {
            batch.push_back({{"question_id", "1000"}, {"was_correct", k % 2 == 0}, {"answered_at", "2026-12-01T10:00:00Z"},
                             {"client_uuid", brevanto::backend::randomUuid()}});
          }
          auto r = cli.Post("/rest/v1/rpc/batch_record_answers", h, json{{"p_payload", batch}}.dump(), "application/json");
          if (!(r && r->status == 204)) noteFailure("batch", r);
        } else {
          auto r = cli.Get(read, h);
          if (!(r && r->status == 200)) noteFailure("read", r);
        }
        latencies[c].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      }
    });
  }
  for (auto& t : threads) t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  // With 10,000 samples these are the sorted entries 5000 and 9900.
  double p50 = all[all.size() / 2], p99 = all[all.size() * 99 / 100];
  std::printf("load: %d requests in %.2f s = %.0f req/s, p50 %.2f ms, p99 %.2f ms\n", static_cast<int>(all.size()),
              seconds, all.size() / seconds, p50, p99);

  EXPECT_EQ(failures.load(), 0) << "first failure: " << firstFailure;
  auto sql = backend().sql();
  for (auto& a : accounts) {
    // 200 / 10 * 5 = 100 events per account.
    EXPECT_EQ(sql->count("SELECT count(*) FROM public.answer_events WHERE user_id = $1::uuid", {a.id}),
              kRequests / kBatchEvery * kEventsPerBatch);
  }
}

}  // namespace
