/*
 * Gives tests three ways into a running backend: HTTP requests through a gateway, direct SQL on
 * its database, and further gateway processes with changed settings. All of them start from the
 * one shared instance, whose folder holds the configuration, the database socket and the file
 * naming its URL and public key. A test asks the instance for an Api, an Sql connection or an
 * ExtraGateway, and each of these then works on its own. Extra gateways use the same database, so
 * rows written through one are visible through the others.
 */
#pragma once
// Test access to a running local backend (PostgreSQL + brevanto-backend).
//
// BackendInstance::shared() attaches to the instance named by the
// environment variable BREVANTO_BACKEND_INSTANCE (its data folder, as
// started by `tools/backend start --dir D`), or, when unset, starts a
// throwaway one under /tmp with tools/backend and stops it at exit.
// Header-only so client tests elsewhere can include it.
#include <httplib.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Handed to posix_spawn so that an extra gateway inherits the environment of the test process.
extern char** environ;

namespace brevanto::testing {

using nlohmann::json;

// A file that is missing or cannot be read gives "" and no error. The start-up loop of
// ExtraGateway relies on this while it waits for a file that is yet to appear.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Twelve hex digits, seeded from the random device and the clock, so test processes running side
// by side get different folder and file names. The generator is shared and has no lock: call this
// from one thread at a time.
inline std::string uniqueSuffix() {
  static std::mt19937_64 rng(std::random_device{}() ^
                             static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 12; ++i) s += hex[rng() % 16];
  return s;
}

// One HTTP reply: status (0 = no reply), body text and its JSON when it parses.
struct Reply {
  int status = 0;
  std::string text;
  // A discarded value when the text is not JSON, and null when there was no reply at all; check
  // its type before reading fields.
  json body;
  // A header that is absent and one that is empty both give "".
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  httplib::Headers headers;
};

// A client speaking to one gateway with the public key and, once set, a
// user's access token.
class Api {
 public:
  Api(std::string url, std::string anonKey) : url_(std::move(url)), anonKey_(std::move(anonKey)) {}

  std::string token;  // empty: the public key is the bearer

  Reply get(const std::string& path, httplib::Headers extra = {}) { return send("GET", path, "", extra); }
  Reply post(const std::string& path, const json& body, httplib::Headers extra = {}) {
    return send("POST", path, body.dump(), extra);
  }
  Reply postRaw(const std::string& path, const std::string& body, httplib::Headers extra = {}) {
    return send("POST", path, body, extra);
  }
  Reply patch(const std::string& path, const json& body, httplib::Headers extra = {}) {
    return send("PATCH", path, body.dump(), extra);
  }
  Reply put(const std::string& path, const json& body) { return send("PUT", path, body.dump(), {}); }
  Reply del(const std::string& path, httplib::Headers extra = {}) { return send("DELETE", path, "", extra); }

  // Sends with exactly these headers (no apikey or bearer added).
  Reply bare(const std::string& method, const std::string& path, const std::string& body, httplib::Headers headers) {
    return exec(method, path, body, std::move(headers));
  }

  Reply send(const std::string& method, const std::string& path, const std::string& body, httplib::Headers extra) {
    // Headers is a multimap, so an entry in `extra` is added next to these two and does not
    // replace them. To leave out or change the key or the bearer, use bare().
    httplib::Headers h{{"apikey", anonKey_}, {"Authorization", "Bearer " + (token.empty() ? anonKey_ : token)}};
    for (auto& [k, v] : extra) h.emplace(k, v);
    return exec(method, path, body, std::move(h));
  }

  const std::string& url() const { return url_; }
  const std::string& anonKey() const { return anonKey_; }

 private:
  Reply exec(const std::string& method, const std::string& path, const std::string& body, httplib::Headers h) {
    // A new client for each request: no connection is carried over from one call to the next, so a
    // test can stop or replace a gateway between calls.
    httplib::Client cli(url_);
    cli.set_connection_timeout(5, 0);
    // Small requests go out at once and do not wait for earlier data to be acknowledged.
    cli.set_tcp_nodelay(true);
    cli.set_read_timeout(30, 0);
    // Starts out as a failed result, so a method not listed below sends nothing and comes back as
    // status 0, like a request without a reply.
    httplib::Result r(nullptr, httplib::Error::Unknown);
    if (method == "GET") r = cli.Get(path, h);
    else if (method == "POST") r = cli.Post(path, h, body, "application/json");
    else if (method == "PATCH") r = cli.Patch(path, h, body, "application/json");
    else if (method == "PUT") r = cli.Put(path, h, body, "application/json");
    else if (method == "DELETE") r = cli.Delete(path, h);
    Reply out;
    if (!r) return out;
    out.status = r->status;
    out.text = r->body;
    out.headers = r->headers;
    // The last argument turns exceptions off, so an HTML or empty body does not throw here.
    out.body = json::parse(out.text, nullptr, false);
    return out;
  }

  std::string url_, anonKey_;
};

// A superuser connection to the instance's database, for setting up and
// checking state the client cannot reach.
class Sql {
 public:
  explicit Sql(const std::string& dir) {
    // A host that begins with a slash makes libpq use the Unix socket in that folder; the port
    // then only selects the socket's file name.
    std::string conninfo = "host=" + dir + "/sock port=5432 dbname=brevanto user=postgres passfile=" + dir + "/pgpass";
    conn_ = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn_));
  }
  ~Sql() { PQfinish(conn_); }
  // Two copies would both call PQfinish on the same connection.
  Sql(const Sql&) = delete;
  Sql& operator=(const Sql&) = delete;

  // First column of the first row, or "" for none.
  std::string value(const std::string& sql, const std::vector<std::string>& params = {}) {
    // These pointers lead into the strings of `params`, which must stay unchanged until
    // PQexecParams has returned.
    std::vector<const char*> v;
    for (auto& p : params) v.push_back(p.c_str());
    // With no types given the server infers them from the query, and values travel as text both
    // ways. A parameter may therefore need a cast in the SQL.
    PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
    auto st = PQresultStatus(r);
    // Statements that return no rows are accepted too, so value() can also run inserts and
    // updates; it then gives "".
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
      // Copied before PQclear, which frees the result that owns the text.
      std::string msg = PQresultErrorMessage(r);
      PQclear(r);
      throw std::runtime_error(msg);
    }
    // An SQL null also reads as "", the same as no row. A query that has to tell them apart must
    // do so itself, for instance with coalesce.
    std::string out = (st == PGRES_TUPLES_OK && PQntuples(r) > 0) ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    return out;
  }
  long long count(const std::string& sql, const std::vector<std::string>& params = {}) {
    // The query has to return a number in its first column; stoll throws on "".
    return std::stoll(value(sql, params));
  }

 private:
  PGconn* conn_ = nullptr;
};

// Another gateway process on the same database with some settings changed,
// on a free loopback port; stopped when destroyed.
class ExtraGateway {
 public:
  ExtraGateway(const std::string& dir, const std::string& bin, const std::string& anonKey, const json& overrides) {
    json config = json::parse(readFile(dir + "/backend.json"));
    config["listen_port"] = 0;
    // Each override replaces a whole top-level entry; nested objects are not merged. Applied last,
    // so an override of listen_port wins over the 0 above.
    for (auto& [k, v] : overrides.items()) config[k] = v;
    std::string base = dir + "/extra-" + uniqueSuffix();
    configPath_ = base + ".json";
    instancePath_ = base + ".instance.json";
    logPath_ = base + ".log";
    {
      std::ofstream out(configPath_);
      out << config.dump(2);
    }
    ::chmod(configPath_.c_str(), 0600);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child reads from /dev/null and writes its output to the log file. Descriptor 2 is copied
    // from 1 afterwards, so the order of these actions matters: errors must land in the same log.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<std::string> args = {bin, "serve", "--config", configPath_, "--instance-file", instancePath_};
    std::vector<char*> argv;
    // argv points into the strings of `args`, so `args` must not change before the spawn. The null
    // pointer added below marks the end of the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, bin.c_str(), &fa, nullptr, argv.data(), environ) != 0) {
      posix_spawn_file_actions_destroy(&fa);
      throw std::runtime_error("cannot start " + bin);
    }
    posix_spawn_file_actions_destroy(&fa);
    // 200 tries 25 ms apart, so about five seconds for the gateway to write its instance file.
    for (int i = 0; i < 200; ++i) {
      std::string info = readFile(instancePath_);
      // The file may be missing or half written at this moment. Either way the parse gives no
      // object and the loop tries again.
      json j = json::parse(info, nullptr, false);
      if (j.is_object() && j.contains("url")) {
        url_ = j["url"];
        anonKey_ = anonKey;
        return;
      }
      int status = 0;
      // WNOHANG returns at once while the child runs. If it has already ended, for example over a
      // bad override, the test gets the log now and need not wait out the loop.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        throw std::runtime_error("extra gateway exited: " + readFile(logPath_));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    throw std::runtime_error("extra gateway did not start");
  }
  ~ExtraGateway() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      // Blocks until the process has ended, so its port is free and it no longer writes to the
      // files removed below.
      waitpid(pid_, &status, 0);
    }
    std::remove(configPath_.c_str());
    std::remove(instancePath_.c_str());
    std::remove(logPath_.c_str());
  }
  ExtraGateway(const ExtraGateway&) = delete;
  ExtraGateway& operator=(const ExtraGateway&) = delete;

  Api api() const { return Api(url_, anonKey_); }
  std::string log() const { return readFile(logPath_); }
  const std::string& url() const { return url_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string configPath_, instancePath_, logPath_, url_, anonKey_;
};

// Knows the folder, URL, public key and program of the one backend a test process uses, and hands
// out connections to it. Whoever receives a gateway or an Sql connection owns it.
class BackendInstance {
 public:
  static BackendInstance& shared() {
    // Built on first use, once even if several threads ask, and destroyed at exit, which is when a
    // throwaway backend is stopped. If the constructor throws, the next call tries again.
    static BackendInstance instance;
    return instance;
  }

  Api api() const { return Api(url, anonKey); }
  std::unique_ptr<ExtraGateway> gatewayWith(const json& overrides) const {
    return std::make_unique<ExtraGateway>(dir, bin, anonKey, overrides);
  }
  // Opens a new database connection on each call; keep the result when running several queries.
  std::unique_ptr<Sql> sql() const { return std::make_unique<Sql>(dir); }
  json config() const { return json::parse(readFile(dir + "/backend.json")); }

  std::string dir, url, anonKey, bin;

 private:
  BackendInstance() {
    const char* env = std::getenv("BREVANTO_BACKEND_INSTANCE");
    // A variable that is set but empty counts as unset.
    if (env && *env) {
      dir = env;
    } else {
#if defined(BREVANTO_SOURCE_DIR) && defined(BREVANTO_BACKEND_BIN)
      dir = "/tmp/brevanto-backend-" + uniqueSuffix();
      // Port 0 lets the backend find a free port, so parallel test runs do not collide. The low
      // password hash cost keeps the many sign-ups quick, and the empty rate limits let them come
      // in fast succession. The single quotes keep paths with spaces whole in the shell.
      std::string cmd = std::string("'") + BREVANTO_SOURCE_DIR + "/tools/backend' start --dir '" + dir +
                        "' --port 0 --ephemeral --fresh --bin '" + BREVANTO_BACKEND_BIN +
                        "' --set 'password_hash={\"opslimit\":1,\"memlimit_kib\":8192}' --set 'rate_limits={}' >/dev/null";
      if (std::system(cmd.c_str()) != 0) throw std::runtime_error("tools/backend start failed");
      // Set only after a start made here, so a backend named by the environment is left running at
      // exit.
      owned_ = true;
#else
      throw std::runtime_error("BREVANTO_BACKEND_INSTANCE is not set");
#endif
    }
    json info = json::parse(readFile(dir + "/instance.json"), nullptr, false);
    if (!info.is_object()) throw std::runtime_error("no running backend in " + dir);
    url = info["url"];
    anonKey = info["anon_key"];
    // Optional in the instance file. It stays "" when absent, and gatewayWith() then has no
    // program to start.
    bin = info.value("bin", "");
  }
  ~BackendInstance() {
#if defined(BREVANTO_SOURCE_DIR)
    if (owned_) {
      std::string cmd = std::string("'") + BREVANTO_SOURCE_DIR + "/tools/backend' stop --purge --dir '" + dir + "'";
      // The exit code is dropped on purpose: a destructor that runs at exit has no caller to
      // report to.
      [[maybe_unused]] int rc = std::system(cmd.c_str());
    }
#endif
  }
  bool owned_ = false;
};

}  // namespace brevanto::testing
