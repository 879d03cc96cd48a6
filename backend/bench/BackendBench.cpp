// Request rates and latencies of the backend stand-in over loopback HTTP,
// with 10k accounts and 1M answer events loaded. Uses the running instance
// named by BREVANTO_BACKEND_INSTANCE, else starts a throwaway one.
#include "tests/backend/support/BackendInstance.h"

#include <benchmark/benchmark.h>
#include <openssl/rand.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

using namespace brevanto::testing;

namespace {

// A random version 4 UUID in its 36-character text form; the buffer has one more for the NUL.
std::string uuid4() {
  unsigned char b[16];
  RAND_bytes(b, sizeof b);
  // Keeps the low four bits and sets the version to 4: 0xAB becomes 0x4B. The next line sets the
  // variant in the top two bits: 0xFF becomes 0xBF.
  b[6] = (b[6] & 0x0F) | 0x40;
  b[8] = (b[8] & 0x3F) | 0x80;
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

struct World {
  std::string url, anonKey, userId, token;
};

// Prepares the data and the signed-in account on the first call. Initialisation of a local static
// runs once while other threads wait, so eight benchmark threads still share one World.
World& world() {
  static World w = [] {
    BackendInstance& b = BackendInstance::shared();
    auto sql = b.sql();
    // An instance that already holds the 10,000 bench accounts is used as it is, which saves the
    // long load on later runs.
    if (sql->count("SELECT count(*) FROM auth.users WHERE email LIKE 'bench-%@bench.invalid'") < 10000) {
      std::fprintf(stderr, "loading 10k accounts and 1M answer events...\n");
      sql->value(
          "INSERT INTO auth.users (email, encrypted_password, email_confirmed_at) "
          "SELECT 'bench-' || g || '@bench.invalid', 'x', now() FROM generate_series(1, 10000) g");
      // This only updates, so the profile rows must already exist once the accounts are inserted.
      // An even hash opts in, about half of the accounts; odd hashes leave 1 or -1, not 0.
      sql->value(
          "UPDATE public.profiles p SET username = 'bench_' || substr(md5(u.email), 1, 10), "
          "leaderboard_opt_in = (hashtext(u.email) % 2 = 0) FROM auth.users u "
          "WHERE u.id = p.id AND u.email LIKE 'bench-%@bench.invalid'");
      sql->value(
          "INSERT INTO public.user_game_state (user_id, total_xp, total_answered, total_correct, updated_at) "
          "SELECT id, (random() * 100000)::int, 100, (random() * 100)::int, now() FROM auth.users "
          "WHERE email LIKE 'bench-%@bench.invalid'");
      // Nine subjects for each of 10,000 accounts make 90,000 rows.
      sql->value(
          "INSERT INTO public.user_subject_stats (user_id, subject_id, answered, correct) "
          "SELECT u.id, s, 50, (random() * 50)::int FROM auth.users u, unnest(ARRAY['AIR_LAW','METEOROLOGY',"
          "'NAVIGATION','COMMUNICATION','FLIGHT_PLANNING','HUMAN_PERFORMANCE','OPERATIONAL_PROCEDURES',"
          "'PRINCIPLES_OF_FLIGHT','AIRCRAFT_GENERAL_KNOWLEDGE']) s WHERE u.email LIKE 'bench-%@bench.invalid'");
      // 10,000 accounts times 100 events make the million. With g from 1 to 100 the question ids
      // run from 1001 to 1100, and about 70% of the answers are correct, spread over the last
      // seven days.
      sql->value(
          "INSERT INTO public.answer_events (user_id, client_uuid, question_id, was_correct, answered_at) "
          "SELECT u.id, gen_random_uuid(), (1000 + g % 500)::text, random() < 0.7, "
          "now() - (random() * interval '7 days') FROM auth.users u, generate_series(1, 100) g "
          "WHERE u.email LIKE 'bench-%@bench.invalid'");
      // Derives the daily totals from the events. A conflict overwrites the totals instead of
      // adding to them, so counting the same events again does not double them.
      sql->value(
          "INSERT INTO public.answer_daily (user_id, day, answered, wrong) "
          "SELECT user_id, (answered_at AT TIME ZONE 'UTC')::date, count(*), count(*) FILTER (WHERE NOT was_correct) "
          "FROM public.answer_events GROUP BY 1, 2 "
          "ON CONFLICT (user_id, day) DO UPDATE SET answered = EXCLUDED.answered, wrong = EXCLUDED.wrong");
      // Refreshes the planner's statistics, which would otherwise not reflect the bulk load.
      sql->value("ANALYZE");
    }
    Api api = b.api();
    // A new address for each process, so sign-up does not meet an account from an earlier run. The
    // reply must carry tokens, which means the instance has to confirm accounts at once.
    std::string email = "bench-runner-" + uniqueSuffix() + "@example.com";
    Reply r = api.post("/auth/v1/signup", {{"email", email}, {"password", "bench-password-1"}});
    if (r.status != 200) throw std::runtime_error("sign-up failed: " + r.text);
    World out{b.url, b.anonKey, r.body["user"]["id"], r.body["access_token"]};
    Api me = api;
    me.token = out.token;
    // Creates the settings row that BM_SingleRowRead fetches; merge-duplicates turns the insert
    // into an upsert.
    me.post("/rest/v1/user_settings?columns=user_id,theme", json::array({{{"user_id", out.userId}, {"theme", "cirrus"}}}),
            {{"Prefer", "resolution=merge-duplicates"}});
    return out;
  }();
  return w;
}

// One keep-alive client per benchmark thread; latencies gathered for p99.
template <typename Send>
void run(benchmark::State& state, Send send) {
  // Called before the timed loop, so loading and sign-up do not count towards the first benchmark.
  World& w = world();
  httplib::Client cli(w.url);
  cli.set_keep_alive(true);
  // Without this, Nagle's algorithm could hold back small writes and add its delay to the
  // latencies.
  cli.set_tcp_nodelay(true);
  cli.set_read_timeout(60, 0);
  httplib::Headers h{{"apikey", w.anonKey}, {"Authorization", "Bearer " + w.token}};
  std::vector<double> ms;
  int failures = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    // A failed request is still timed, so read the percentiles together with the failures counter.
    if (!send(cli, h, w)) ++failures;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  state.SetItemsProcessed(state.iterations());
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["p50_ms"] = benchmark::Counter(ms[ms.size() / 2], benchmark::Counter::kAvgThreads);
    // With 200 samples this takes index 198 of the sorted times, and with one sample index 0.
    // Counters are summed over threads, so kAvgThreads turns the sum into the mean of the
    // per-thread percentiles, not a percentile over all requests.
    state.counters["p99_ms"] =
        benchmark::Counter(ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], benchmark::Counter::kAvgThreads);
  }
  state.counters["failures"] = failures;
}

bool get(httplib::Client& cli, const httplib::Headers& h, const std::string& path) {
  // The result is empty when no response arrived at all, so that is tested before the status.
  auto r = cli.Get(path, h);
  return r && r->status == 200;
}

bool rpc(httplib::Client& cli, const httplib::Headers& h, const std::string& name, const std::string& body, int want) {
  auto r = cli.Post("/rest/v1/rpc/" + name, h, body, "application/json");
  return r && r->status == want;
}

void BM_SingleRowRead(benchmark::State& state) {
  run(state, [](httplib::Client& cli, const httplib::Headers& h, World& w) {
    return get(cli, h, "/rest/v1/user_settings?select=*&user_id=eq." + w.userId + "&limit=1");
  });
}

void BM_BatchRecordAnswers20(benchmark::State& state) {
  run(state, [](httplib::Client& cli, const httplib::Headers& h, World&) {
    // Built anew in each iteration so that no client_uuid repeats; this work is part of the
    // measured time. Multiples of 3 are wrong: 7 of the 20 answers.
    json batch = json::array();
    for (int i = 0; i < 20; ++i) {
      batch.push_back({{"question_id", "1000"}, {"was_correct", i % 3 != 0}, {"seconds_left", 7.5}, {"chosen_index", i % 4},
                       {"answered_at", "2026-12-01T10:00:00Z"}, {"client_uuid", uuid4()}});
    }
    return rpc(cli, h, "batch_record_answers", json{{"p_payload", batch}}.dump(), 204);
  });
}

void BM_LeaderboardXpAllTime(benchmark::State& state) {
  run(state, [](httplib::Client& cli, const httplib::Headers& h, World&) {
    return rpc(cli, h, "leaderboard_xp_alltime", "{}", 200);
  });
}

void BM_LeaderboardWrongToday(benchmark::State& state) {
  run(state, [](httplib::Client& cli, const httplib::Headers& h, World&) {
    return rpc(cli, h, "leaderboard_wrong_today", "{}", 200);
  });
}

void BM_SubjectStatsAverage(benchmark::State& state) {
  run(state, [](httplib::Client& cli, const httplib::Headers& h, World&) {
    return rpc(cli, h, "subject_stats_average", "{}", 200);
  });
}

// A plain loopback connection to the gateway at `url`; -1 when refused.
int connectTo(const std::string& url) {
  int port = std::stoi(url.substr(url.rfind(':') + 1));
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// How long a new GET /health takes, on a new connection, while state.range(0)
// clients hold connections with a request head half sent (a line every few
// seconds, as a slow or hostile client does).
void BM_HealthBesideSlowClients(benchmark::State& state) {
  const std::string url = BackendInstance::shared().url;
  // The blank line that ends a request head is left out, so the server keeps waiting on the held
  // connections. The measured request adds it.
  const std::string head = "GET /health HTTP/1.1\r\nHost: x\r\n";
  std::vector<int> slow;
  for (int i = 0; i < state.range(0); ++i) {
    int fd = connectTo(url);
    // Only connections that took the bytes are kept, and slow_clients reports how many there
    // really were.
    if (fd >= 0 && ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0) slow.push_back(fd);
  }
  std::vector<double> ms;
  int failures = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    int fd = connectTo(url);
    std::string reply;
    if (fd >= 0 && ::send(fd, (head + "\r\n").data(), head.size() + 2, MSG_NOSIGNAL) > 0) {
      char buf[1024];
      pollfd p{fd, POLLIN, 0};
      // Bounded: a gateway whose workers are all held answers after its read time-out.
      while (reply.find("\"ok\"}") == std::string::npos && ::poll(&p, 1, 60000) > 0) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        reply.append(buf, static_cast<size_t>(n));
      }
    }
    if (fd >= 0) ::close(fd);
    // True unless the reply starts with the 200 status line, so a refused connection or a time-out
    // counts as a failure too.
    if (reply.rfind("HTTP/1.1 200", 0) != 0) ++failures;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  for (int fd : slow) ::close(fd);
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
  }
  state.counters["slow_clients"] = static_cast<double>(slow.size());
  state.counters["failures"] = failures;
}

// Argument 0 is the baseline without held connections. The iteration count is fixed at 200, which
// puts p99 at index 198.
BENCHMARK(BM_HealthBesideSlowClients)->UseRealTime()->Arg(0)->Arg(64)->Iterations(200);

// Wall-clock time is used because the client mostly waits, which CPU time would not show.
BENCHMARK(BM_SingleRowRead)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_BatchRecordAnswers20)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_LeaderboardXpAllTime)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_LeaderboardWrongToday)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_SubjectStatsAverage)->UseRealTime()->Threads(1)->Threads(8);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
