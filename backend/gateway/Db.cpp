#include "backend/gateway/Db.h"

#include "backend/gateway/Config.h"

#include <fstream>
#include <unistd.h>

namespace brevanto::backend {
namespace {

std::string field(const PGresult* r, int code) {
  const char* v = PQresultErrorField(r, code);
  return v ? v : "";
}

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

Result Connection::exec(const std::string& sql, const std::vector<Param>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) {
    // libpq ends text at a NUL: the value would be stored cut short.
    if (p && p->find('\0') != std::string::npos) throw DbError("22021", "a value holds a NUL character", "", "");
    values.push_back(p ? p->c_str() : nullptr);
  }
  PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                             values.data(), nullptr, nullptr, 0);
  Result result(r);
  auto status = PQresultStatus(r);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    std::string state = field(r, PG_DIAG_SQLSTATE);
    std::string msg = field(r, PG_DIAG_MESSAGE_PRIMARY);
    if (!r || state.empty()) {
      state = "08006";
      msg = PQerrorMessage(conn_);
    }
    throw DbError(state, msg, field(r, PG_DIAG_MESSAGE_DETAIL), field(r, PG_DIAG_MESSAGE_HINT));
  }
  return result;
}

Connection& Database::connection() {
  thread_local std::unique_ptr<Connection> conn;
  if (!conn || !conn->healthy()) {
    conn.reset();
    conn = std::make_unique<Connection>(config_);
  }
  return *conn;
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
