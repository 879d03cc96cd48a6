#pragma once
// A thin layer over libpq: one connection per server thread, every value
// a bound parameter, one transaction per request.
#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace brevanto::backend {

struct Config;

// A failed statement, with the server's SQLSTATE and texts.
class DbError : public std::runtime_error {
 public:
  DbError(std::string sqlstate, std::string message, std::string detail, std::string hint)
      : std::runtime_error(message), sqlstate(std::move(sqlstate)), message(std::move(message)),
        detail(std::move(detail)), hint(std::move(hint)) {}
  std::string sqlstate, message, detail, hint;
};

using Param = std::optional<std::string>;

class Result {
 public:
  explicit Result(PGresult* r) : r_(r, PQclear) {}
  int rows() const { return PQntuples(r_.get()); }
  bool isNull(int row, int col) const { return PQgetisnull(r_.get(), row, col) != 0; }
  std::string text(int row, int col) const { return PQgetvalue(r_.get(), row, col); }
  std::optional<std::string> optText(int row, int col) const {
    if (isNull(row, col)) return std::nullopt;
    return text(row, col);
  }
  PGresult* get() const { return r_.get(); }

 private:
  std::shared_ptr<PGresult> r_;
};

class Connection {
 public:
  explicit Connection(const Config& config);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Result exec(const std::string& sql, const std::vector<Param>& params = {});
  bool healthy() const;

  struct Step {
    const std::string& sql;
    const std::vector<Param>& params;
    std::string role;  // the role it runs as; empty: the gateway's own
  };
  // Sends the steps at once, as one transaction of their own that commits
  // after the last (the server runs what comes before a sync as one); the
  // first that fails rolls it back and skips the rest. Returns each step's
  // result; a failed step throws its DbError, with the index in `failed`;
  // `answered` tells whether any step came back done.
  std::vector<Result> pipeline(const std::vector<Step>& steps, int& failed, bool& answered);
  // False when the server ended this idle connection (a restart): what the
  // socket holds then is its farewell or the end of the stream.
  bool stillOpen();

 private:
  // The name this connection prepared `sql` under, preparing it on first
  // use; empty once the cache is full (then sent unnamed).
  const std::string* prepared(const std::string& sql, int params);
  DbError lastError(const PGresult* r) const;

  PGconn* conn_ = nullptr;
  std::unordered_map<std::string, std::string> prepared_;  // by role and text
  unsigned serial_ = 0;
};

// Who a request runs as inside the database.
struct DbRole {
  std::string role;    // "anon", "authenticated" or empty for the gateway's own role
  std::string claims;  // JSON text of the verified token's claims
  std::string userId;
  std::string sessionId;
};

// Thrown when a user token's account or session no longer exists.
class SessionGone : public std::runtime_error {
 public:
  SessionGone() : std::runtime_error("session not found") {}
};

class Database {
 public:
  explicit Database(const Config& config) : config_(config) {}

  // Runs `body` in one transaction as `role`; retried on serialization
  // failures and deadlocks. Rolls back when `body` throws.
  void transaction(const DbRole& role, const std::function<void(Connection&)>& body);
  // One statement as `role` in a transaction of its own: the role's set-up
  // and the statement go in one round trip, prepared once per connection.
  // Retried like transaction(); throws SessionGone before the statement runs.
  Result single(const DbRole& role, const std::string& sql, const std::vector<Param>& params);

 private:
  Connection& connection();
  void connectionLost();
  const Config& config_;
};

}  // namespace brevanto::backend
