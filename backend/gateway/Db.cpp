#include "backend/gateway/Db.h"

#include "backend/gateway/Config.h"

#include <fstream>
#include <poll.h>
#include <unistd.h>

namespace brevanto::backend {
namespace {

std::string field(const PGresult* r, int code) {
  const char* v = PQresultErrorField(r, code);
  return v ? v : "";
}

// libpq ends text at a NUL: the value would be stored cut short.
std::vector<const char*> values(const std::vector<Param>& params) {
  std::vector<const char*> out;
  out.reserve(params.size());
  for (const auto& p : params) {
    if (p && p->find('\0') != std::string::npos) throw DbError("22021", "a value holds a NUL character", "", "");
    out.push_back(p ? p->c_str() : nullptr);
  }
  return out;
}

// Statement texts name only listed tables, columns and procedures (values
// are never part of them), so the app's few dozen fit. Bounded, so a caller
// that varies its requests cannot grow the server's memory without end;
// past it, statements go unprepared.
constexpr std::size_t kMaxPrepared = 64;

std::string readPassword(const std::string& file) {
  if (file.empty()) return {};
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

Connection::Connection(const Config& config) {
  std::string password = readPassword(config.dbPasswordFile);
  std::string port = std::to_string(config.dbPort);
  // The pid tells this process's connections apart in pg_stat_activity.
  std::string appName = "brevanto-backend/" + std::to_string(::getpid());
  const char* keys[] = {"host", "port", "dbname", "user", "password", "options",
                        "application_name", nullptr};
  const char* values[] = {config.dbHost.c_str(), port.c_str(), config.dbName.c_str(),
                          config.dbUser.c_str(), password.c_str(), "-c TimeZone=UTC",
                          appName.c_str(), nullptr};
  conn_ = PQconnectdbParams(keys, values, 0);
  if (PQstatus(conn_) != CONNECTION_OK) {
    // libpq's text names host and user, never the password.
    std::string msg = PQerrorMessage(conn_);
    PQfinish(conn_);
    conn_ = nullptr;
    throw DbError("08006", "database connection failed: " + msg, "", "");
  }
}

Connection::~Connection() {
  if (conn_) PQfinish(conn_);
}

bool Connection::healthy() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

DbError Connection::lastError(const PGresult* r) const {
  std::string state = field(r, PG_DIAG_SQLSTATE);
  std::string msg = field(r, PG_DIAG_MESSAGE_PRIMARY);
  if (!r || state.empty()) {
    state = "08006";
    msg = PQerrorMessage(conn_);
  }
  return DbError(state, msg, field(r, PG_DIAG_MESSAGE_DETAIL), field(r, PG_DIAG_MESSAGE_HINT));
}

Result Connection::exec(const std::string& sql, const std::vector<Param>& params) {
  auto v = values(params);
  PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                             v.data(), nullptr, nullptr, 0);
  Result result(r);
  auto status = PQresultStatus(r);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw lastError(r);
  return result;
}

const std::string* Connection::prepared(const std::string& sql, int params) {
  std::string key = '\n' + sql;
  if (auto it = prepared_.find(key); it != prepared_.end()) return &it->second;
  if (prepared_.size() >= kMaxPrepared) return nullptr;
  std::string name = "s" + std::to_string(serial_++);
  Result r(PQprepare(conn_, name.c_str(), sql.c_str(), params, nullptr));
  auto status = PQresultStatus(r.get());
  if (status != PGRES_COMMAND_OK) throw lastError(r.get());
  return &prepared_.emplace(std::move(key), std::move(name)).first->second;
}

bool Connection::stillOpen() {
  if (!healthy()) return false;
  pollfd p{PQsocket(conn_), POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return true;
  return PQconsumeInput(conn_) == 1 && healthy();
}

std::vector<Result> Connection::pipeline(const std::vector<Step>& steps, int& failed, bool& answered) {
  failed = -1;
  answered = false;
  std::vector<std::vector<const char*>> args;
  // Per step: the prepared name, and whether it is prepared in this round.
  std::vector<std::string> names(steps.size());
  std::vector<bool> preparing(steps.size(), false);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    args.push_back(values(s.params));
    if (s.role.empty()) {
      // The gateway's own statements are prepared as the gateway, up front.
      if (const std::string* n = prepared(s.sql, static_cast<int>(s.params.size()))) names[i] = *n;
    } else if (auto it = prepared_.find(s.role + '\n' + s.sql); it != prepared_.end()) {
      names[i] = it->second;
    } else if (prepared_.size() < kMaxPrepared) {
      // Prepared as the request's role, inside its transaction, so name
      // lookups see what that role may see; used only for that role.
      names[i] = "s" + std::to_string(serial_++);
      preparing[i] = true;
    }
  }
  // Anything but the expected sequence leaves the connection in a state
  // no later request should meet: it is closed, and the next opens anew.
  auto broken = [&]() -> DbError {
    DbError e = lastError(nullptr);
    PQfinish(conn_);
    conn_ = nullptr;
    return e;
  };
  if (PQenterPipelineMode(conn_) != 1) throw broken();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    int n = static_cast<int>(s.params.size());
    if (preparing[i] && PQsendPrepare(conn_, names[i].c_str(), s.sql.c_str(), n, nullptr) != 1) throw broken();
    int ok = !names[i].empty()
                 ? PQsendQueryPrepared(conn_, names[i].c_str(), n, args[i].data(), nullptr, nullptr, 0)
                 : PQsendQueryParams(conn_, s.sql.c_str(), n, nullptr, args[i].data(), nullptr, nullptr, 0);
    if (ok != 1) throw broken();
  }
  if (PQpipelineSync(conn_) != 1) throw broken();
  std::vector<Result> results;
  std::optional<DbError> error;
  // One message's result, which a null ends; the first failure is kept.
  auto next = [&](std::size_t step) -> Result {
    PGresult* r = PQgetResult(conn_);
    if (!r) throw broken();
    Result result(r);
    if (PGresult* extra = PQgetResult(conn_)) {
      PQclear(extra);
      throw broken();
    }
    auto status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) answered = true;
    if (status == PGRES_FATAL_ERROR) {
      if (!error) {
        error = lastError(r);
        failed = static_cast<int>(step);
      }
    } else if (status != PGRES_PIPELINE_ABORTED && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      throw broken();
    }
    return result;
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (preparing[i]) {
      // A prepared statement outlives its transaction, whatever follows.
      Result made = next(i);
      if (PQresultStatus(made.get()) == PGRES_COMMAND_OK) prepared_.emplace(steps[i].role + '\n' + steps[i].sql, names[i]);
    }
    results.push_back(next(i));
  }
  Result sync(PQgetResult(conn_));
  if (PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) throw broken();
  if (PQexitPipelineMode(conn_) != 1) throw broken();
  if (error) throw *error;
  return results;
}

namespace {
thread_local std::unique_ptr<Connection> threadConnection;
}

Connection& Database::connection() {
  auto& conn = threadConnection;
  if (!conn || !conn->healthy()) {
    conn.reset();
    conn = std::make_unique<Connection>(config_);
  }
  return *conn;
}

void Database::connectionLost() { threadConnection.reset(); }

Result Database::single(const DbRole& role, const std::string& sql, const std::vector<Param>& params) {
  // The session check sets the role only while the session lives; else it
  // names a role that cannot be taken, which fails the whole transaction
  // before the statement runs, and tells the gateway why.
  static const std::string userSetUp =
      "SELECT set_config('request.jwt.claims', $1, true), set_config('role', coalesce(("
      "SELECT 'authenticated' FROM auth.users u JOIN auth.sessions s ON s.user_id = u.id "
      "WHERE u.id = $2::uuid AND s.id = $3::uuid AND s.revoked_at IS NULL), '-'), true)";
  static const std::string anonSetUp =
      "SELECT set_config('request.jwt.claims', $1, true), set_config('role', 'anon', true)";
  std::vector<Param> setUpParams;
  std::vector<Connection::Step> steps;
  if (role.role == "authenticated") {
    setUpParams = {role.claims, role.userId, role.sessionId};
    steps.push_back({userSetUp, setUpParams, {}});
  } else if (!role.role.empty()) {
    // Role names come from the gateway, never from the request.
    setUpParams = {role.claims};
    steps.push_back({anonSetUp, setUpParams, {}});
  }
  steps.push_back({sql, params, role.role});
  bool reopened = false;
  for (int attempt = 0;; ++attempt) {
    Connection& c = connection();
    if (!c.stillOpen()) {
      // An idle connection the server dropped (a restart) shows it before
      // anything is sent: the request goes on a new one.
      if (reopened) throw DbError("08006", "database connection lost", "", "");
      reopened = true;
      connectionLost();
      continue;
    }
    int failed = -1;
    bool answered = false;
    try {
      auto results = c.pipeline(steps, failed, answered);
      return results.back();
    } catch (const DbError& e) {
      if (!answered && !c.healthy() && !reopened) {
        // Dropped before any step was answered, as a server ending an idle
        // connection does while the request is on its way: nothing ran.
        reopened = true;
        connectionLost();
        continue;
      }
      if (failed == 0 && steps.size() > 1 && role.role == "authenticated" &&
          (e.sqlstate == "22023" || e.sqlstate == "42501"))
        throw SessionGone();
      bool retry = (e.sqlstate == "40001" || e.sqlstate == "40P01") && attempt < 4;
      if (!retry) throw;
    }
  }
}

void Database::transaction(const DbRole& role, const std::function<void(Connection&)>& body) {
  bool reopened = false;
  for (int attempt = 0;; ++attempt) {
    Connection& c = connection();
    try {
      try {
        c.exec("BEGIN");
      } catch (const DbError&) {
        // An idle connection the server dropped (a restart) only shows it
        // now; nothing of the request ran, so it goes again on a new one.
        if (c.healthy() || reopened) throw;
        reopened = true;
        continue;  // connection() opens a new one
      }
      if (!role.role.empty()) {
        // Role names come from the gateway, never from the request.
        if (role.role == "authenticated") {
          Result r = c.exec(
              "SELECT set_config('request.jwt.claims', $1, true), set_config('role', 'authenticated', true) "
              "FROM auth.users u JOIN auth.sessions s ON s.user_id = u.id "
              "WHERE u.id = $2::uuid AND s.id = $3::uuid AND s.revoked_at IS NULL",
              {role.claims, role.userId, role.sessionId});
          if (r.rows() != 1) throw SessionGone();
        } else {
          c.exec("SELECT set_config('request.jwt.claims', $1, true), set_config('role', 'anon', true)",
                 {role.claims});
        }
      }
      body(c);
      c.exec("COMMIT");
      return;
    } catch (const DbError& e) {
      if (c.healthy()) {
        try { c.exec("ROLLBACK"); } catch (...) {}
      }
      bool retry = (e.sqlstate == "40001" || e.sqlstate == "40P01") && attempt < 4;
      if (!retry) throw;
    } catch (...) {
      if (c.healthy()) {
        try { c.exec("ROLLBACK"); } catch (...) {}
      }
      throw;
    }
  }
}

}  // namespace brevanto::backend
