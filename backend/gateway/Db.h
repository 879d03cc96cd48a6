#pragma once
// A thin layer over libpq: one connection per server thread, every value
// a bound parameter, one transaction per request.
#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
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

 private:
  PGconn* conn_ = nullptr;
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

 private:
  Connection& connection();
  const Config& config_;
};

}  // namespace brevanto::backend
