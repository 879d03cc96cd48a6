// PostgREST-style table and procedure requests mapped onto SQL. Table,
// column and procedure names come only from the lists below; every value
// is a bound parameter.
#include "backend/gateway/Gateway.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace brevanto::backend {
namespace {

// The columns a client may name in one table, and the primary key that an upsert uses as its
// conflict target when the request gives no on_conflict.
struct TableSpec {
  std::vector<std::string> columns;
  std::vector<std::string> primaryKey;
};

// Built once on first use and never changed afterwards, so the references and pointers that
// column() and tableOf() hand out stay valid for the life of the process. A column missing here
// cannot be filtered, sorted, selected by name or written, even if the database has it.
const std::map<std::string, TableSpec>& tables() {
  static const std::map<std::string, TableSpec> t = {
      {"app_config", {{"key", "text_value", "updated_at"}, {"key"}}},
      {"profiles", {{"id", "username", "avatar_url", "leaderboard_opt_in", "email_opt_in", "created_at"}, {"id"}}},
      {"user_game_state",
       {{"user_id", "total_xp", "total_answered", "total_correct", "gems", "best_streak", "daily_streak",
         "last_played_day", "today_xp", "daily_goal_xp", "power_up_freeze", "power_up_fifty", "power_up_doublexp",
         "updated_at"},
        {"user_id"}}},
      {"user_subject_stats", {{"user_id", "subject_id", "answered", "correct"}, {"user_id", "subject_id"}}},
      {"user_unlocked_badges", {{"user_id", "badge_id", "created_at"}, {"user_id", "badge_id"}}},
      {"user_settings",
       {{"user_id", "theme", "display_language", "selected_license", "exam_mode", "lang_switch_enabled",
         "cockpit_clock_enabled", "cockpit_clock_mode", "study_time_minute", "updated_at"},
        {"user_id"}}},
      {"question_comments",
       {{"id", "question_id", "user_id", "lang", "body", "parent_id", "deleted", "created_at"}, {"id"}}},
      {"user_blocks", {{"blocker_id", "blocked_id", "created_at"}, {"blocker_id", "blocked_id"}}},
  };
  return t;
}

// Picks the SQL wrapper and the answer of a procedure: Rows gives a JSON array, Scalar one bare
// JSON value, both with 200, and Void gives 204 with no body.
enum class Returns { Rows, Scalar, Void };

// The argument names a procedure accepts. They are permitted, not required: a call that leaves one
// out reaches the database without it.
struct FunctionSpec {
  std::vector<std::string> params;
  std::set<std::string> jsonParams;  // passed as JSON text whatever the value's kind
  Returns returns;
};

// A name in the second list must be in the first as well, because the argument check looks only at
// params and runs before jsonParams is consulted.
const std::map<std::string, FunctionSpec>& functions() {
  static const std::map<std::string, FunctionSpec> f = {
      {"delete_own_account", {{}, {}, Returns::Void}},
      {"upsert_game_state",
       {{"p_total_xp", "p_total_answered", "p_total_correct", "p_gems", "p_best_streak", "p_daily_streak",
         "p_last_played_day", "p_today_xp", "p_daily_goal_xp", "p_power_up_freeze", "p_power_up_fifty",
         "p_power_up_doublexp"},
        {},
        Returns::Void}},
      {"batch_record_answers", {{"p_payload"}, {"p_payload"}, Returns::Void}},
      {"study_seconds_today", {{"p_since"}, {}, Returns::Scalar}},
      {"recommend_for_user", {{"p_limit"}, {}, Returns::Rows}},
      {"ensure_guest_pilot_name", {{}, {}, Returns::Void}},
      {"list_question_comments", {{"p_question_id", "p_lang"}, {}, Returns::Rows}},
      {"report_comment", {{"p_comment_id", "p_reason"}, {}, Returns::Void}},
      {"report_user", {{"p_user_id", "p_reason"}, {}, Returns::Void}},
      {"leaderboard_wrong_today", {{}, {}, Returns::Rows}},
      {"leaderboard_xp_alltime", {{}, {}, Returns::Rows}},
      {"subject_stats_average", {{}, {}, Returns::Rows}},
      {"subject_stats_of", {{"p_user_id"}, {}, Returns::Rows}},
      {"search_players", {{"p_query"}, {}, Returns::Rows}},
      {"community_subject_activity", {{}, {}, Returns::Rows}},
      {"fetch_full_catalog", {{"p_device_id"}, {}, Returns::Rows}},
  };
  return f;
}

// A request the client got wrong; answered 400 (or `status`) in PostgREST form.
struct BadRequest {
  int status;
  json body;
};

// Only builds the error, so callers have to write throw in front of it. The status stays 400
// except where a caller passes another, as the procedure route does with 404 for an unknown
// argument.
BadRequest bad(const std::string& code, const std::string& message, int status = 400) {
  return BadRequest{status, restError(code, message)};
}

// Adds the quotes but does not double a quote inside the name, so pass only names that were
// already matched against tables() or functions().
std::string ident(const std::string& ident) { return "\"" + ident + "\""; }

// Splits on commas and trims spaces around each item. "a, b" gives "a" and "b", "a,,b" keeps an
// empty middle item, a trailing comma adds nothing, and an empty string gives an empty list.
std::vector<std::string> splitList(const std::string& s) {
  std::vector<std::string> out;
  std::string item;
  std::stringstream in(s);
  while (std::getline(in, item, ',')) {
    auto b = item.find_first_not_of(' ');
    auto e = item.find_last_not_of(' ');
    out.push_back(b == std::string::npos ? std::string() : item.substr(b, e - b + 1));
  }
  return out;
}

// Turns a name from the request into the listed one or throws. Callers put the returned reference
// into SQL, which keeps request text out of the statement.
const std::string& column(const TableSpec& t, const std::string& table, const std::string& c) {
  auto it = std::find(t.columns.begin(), t.columns.end(), c);
  if (it == t.columns.end()) {
    throw bad("PGRST204", "Could not find the '" + c + "' column of '" + table + "'");
  }
  return *it;
}

// "(a,b,"c,d")" → items; quotes allow commas, backslash escapes.
std::vector<std::string> parseInList(const std::string& v) {
  if (v.size() < 2 || v.front() != '(' || v.back() != ')') throw bad("PGRST100", "in. needs a list in parentheses");
  std::vector<std::string> items;
  std::string cur;
  bool inQuotes = false, quotedItem = false;
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    char ch = v[i];
    if (inQuotes) {
      // The bound keeps the escaped character inside the list: a backslash directly before the
      // closing parenthesis is taken literally and does not swallow it.
      if (ch == '\\' && i + 2 < v.size()) {
        cur += v[++i];
      } else if (ch == '"') {
        inQuotes = false;
      } else {
        cur += ch;
      }
    } else if (ch == '"') {
      // quotedItem outlives the closing quote, so that an item written as "" still counts as an
      // item although cur is empty.
      inQuotes = quotedItem = true;
    } else if (ch == ',') {
      items.push_back(cur);
      cur.clear();
      quotedItem = false;
    } else {
      cur += ch;
    }
  }
  if (inQuotes) throw bad("PGRST100", "unterminated quote in in. list");
  // Adds the last item, which no comma ends. "()" gives no items, "(\"\")" gives one empty string,
  // and "(a,)" gives "a" and an empty string.
  if (!cur.empty() || quotedItem || !items.empty()) items.push_back(cur);
  return items;
}

// A condition and its bound values. The $n numbers in where are positions in params, so neither
// may be reordered or extended at the front without the other.
struct Query {
  std::string where;  // with leading " WHERE" or empty
  std::vector<Param> params;
};

// Query keys that steer the request. Every other key is taken for a column filter, and fails with
// PGRST204 if the table has no such column.
const std::set<std::string> kReserved = {"select", "order", "limit", "offset", "columns", "on_conflict"};

// Turns each remaining query parameter into one condition, all joined with AND. Values already in
// params keep their places: PATCH passes its body as $1, so its first filter value becomes $2. A
// key may repeat, so created_at=gte.X together with created_at=lt.Y makes a range. Without
// filters, where stays empty and the statement has no condition.
Query filters(const httplib::Request& req, const TableSpec& t, const std::string& table, const std::string& alias,
              std::vector<Param> params = {}) {
  Query q{{}, std::move(params)};
  std::vector<std::string> parts;
  for (const auto& [key, value] : req.params) {
    if (kReserved.count(key)) continue;
    const std::string& col = column(t, table, key);
    std::string ref = alias + "." + ident(col);
    auto dot = value.find('.');
    if (dot == std::string::npos) throw bad("PGRST100", "filter on '" + key + "' needs an operator");
    // Splits at the first dot only, so "eq.3.5" is the operator "eq" with the value "3.5".
    std::string op = value.substr(0, dot), arg = value.substr(dot + 1);
    static const std::map<std::string, std::string> cmp = {{"eq", "="}, {"neq", "<>"}, {"gt", ">"},
                                                           {"gte", ">="}, {"lt", "<"},  {"lte", "<="}};
    if (auto it = cmp.find(op); it != cmp.end()) {
      // Pushed before the number is written, because placeholders count from 1: the first value
      // leaves size() at 1 and is named $1.
      q.params.emplace_back(arg);
      parts.push_back(ref + " " + it->second + " $" + std::to_string(q.params.size()));
    } else if (op == "in") {
      auto items = parseInList(arg);
      if (items.empty()) {
        // SQL has no empty IN list, so "in.()" becomes a condition that matches no row.
        parts.push_back("false");
        continue;
      }
      std::string list;
      for (auto& item : items) {
        q.params.emplace_back(item);
        list += (list.empty() ? "$" : ", $") + std::to_string(q.params.size());
      }
      parts.push_back(ref + " IN (" + list + ")");
    } else if (op == "is") {
      // These become SQL keywords rather than bound values, hence the fixed list. "eq.null" would
      // compare with the text null, while "is.null" tests for a missing value.
      static const std::map<std::string, std::string> is = {
          {"null", "IS NULL"}, {"true", "IS TRUE"}, {"false", "IS FALSE"}, {"unknown", "IS UNKNOWN"}};
      auto it = is.find(arg);
      if (it == is.end()) throw bad("PGRST100", "is. takes null, true, false or unknown");
      parts.push_back(ref + " " + it->second);
    } else {
      throw bad("PGRST100", "unsupported operator '" + op + "'");
    }
  }
  for (std::size_t i = 0; i < parts.size(); ++i) q.where += (i == 0 ? " WHERE " : " AND ") + parts[i];
  return q;
}

// Makes the column list of a SELECT: "id,username" becomes the two quoted names. A "*" goes to SQL
// as it is and so returns the columns the table really has, not the ones listed in tables().
// Aliases, casts and embedded tables are not understood and fail in column() as unknown names.
std::string selectList(const httplib::Request& req, const TableSpec& t, const std::string& table) {
  std::string sel = req.has_param("select") ? req.get_param_value("select") : "*";
  if (sel == "*") return "*";
  std::string out;
  for (auto& c : splitList(sel)) {
    if (c == "*") throw bad("PGRST100", "'*' cannot be mixed with column names");
    out += (out.empty() ? "" : ", ") + ident(column(t, table, c));
  }
  if (out.empty()) throw bad("PGRST100", "empty select list");
  return out;
}

// Each term is a column followed by modifiers separated by dots: "total_xp.desc.nullslast" becomes
// "total_xp" DESC NULLS LAST. Modifiers are translated one by one in the order given. Without an
// order parameter the result is empty and the database picks the order.
std::string orderBy(const httplib::Request& req, const TableSpec& t, const std::string& table) {
  if (!req.has_param("order")) return {};
  std::string out;
  for (auto& term : splitList(req.get_param_value("order"))) {
    std::vector<std::string> bits;
    std::stringstream in(term);
    std::string b;
    while (std::getline(in, b, '.')) bits.push_back(b);
    if (bits.empty()) throw bad("PGRST100", "empty order term");
    std::string sql = ident(column(t, table, bits[0]));
    for (std::size_t i = 1; i < bits.size(); ++i) {
      if (bits[i] == "asc") sql += " ASC";
      else if (bits[i] == "desc") sql += " DESC";
      else if (bits[i] == "nullsfirst") sql += " NULLS FIRST";
      else if (bits[i] == "nullslast") sql += " NULLS LAST";
      else throw bad("PGRST100", "unknown order modifier '" + bits[i] + "'");
    }
    out += (out.empty() ? " ORDER BY " : ", ") + sql;
  }
  return out;
}

// The number is written into the SQL text and not bound, so the digit check is what keeps other
// text out of the statement. At most nine digits, up to 999999999, also keeps it within a 32-bit
// integer. An empty value is refused, while a missing parameter adds no clause.
std::string count(const httplib::Request& req, const char* name) {
  if (!req.has_param(name)) return {};
  std::string v = req.get_param_value(name);
  bool digits = !v.empty() && v.size() <= 9 && std::all_of(v.begin(), v.end(), ::isdigit);
  if (!digits) throw bad("PGRST103", std::string("\"") + name + "\" must be a non-negative whole number");
  return std::string(" ") + (std::string(name) == "limit" ? "LIMIT " : "OFFSET ") + v;
}

// The parts of the Prefer header that change a write. The two resolution flags matter only to an
// insert.
struct Prefer {
  bool representation = false;
  bool mergeDuplicates = false;
  bool ignoreDuplicates = false;
};

// Reads every Prefer header and every comma-separated token in it, since a client may send them
// together or apart. Unknown tokens are ignored.
Prefer prefer(const httplib::Request& req) {
  Prefer p;
  for (std::size_t i = 0; i < req.get_header_value_count("Prefer"); ++i) {
    for (auto& token : splitList(req.get_header_value("Prefer", i))) {
      if (token == "return=representation") p.representation = true;
      else if (token == "resolution=merge-duplicates") p.mergeDuplicates = true;
      else if (token == "resolution=ignore-duplicates") p.ignoreDuplicates = true;
    }
  }
  return p;
}

// Maps an SQLSTATE to the HTTP status. Checks on s.rfind(x, 0) == 0 are prefix tests for a whole
// class of codes. The 503 group holds lost connections, exhausted resources, serialization
// failures, deadlocks and a server shutdown, where the same request may work later.
int statusFor(const DbError& e, bool user) {
  const std::string& s = e.sqlstate;
  if (s == "23505" || s == "23503") return 409;
  // Missing privilege: a signed-in user is known and refused, while a caller with only the public
  // key might succeed after signing in.
  if (s == "42501") return user ? 403 : 401;
  if (s == "42883" || s == "42P01") return 404;
  if (s.rfind("08", 0) == 0 || s.rfind("53", 0) == 0 || s == "40001" || s == "40P01" || s == "57P01") return 503;
  if (s.rfind("XX", 0) == 0 || s.rfind("58", 0) == 0) return 500;
  return 400;  // data, constraint, raised and syntax errors are the request's
}

// What a REST request runs: one statement, and how its result is answered.
struct Statement {
  std::string sql;
  std::vector<Param> params;
  std::function<void(const Result&, httplib::Response&)> reply;
};

// Expects the whole answer as JSON text in the first column of the first row, so the SQL behind it
// has to aggregate its rows into one value.
void replyRows(const Result& r, httplib::Response& res, int status) { replyRaw(res, status, r.text(0, 0)); }

}  // namespace

void Gateway::routeRest() {
  // Wraps a REST handler: caller check, error forms, one statement in a
  // transaction of its own.
  auto handle = [this](const httplib::Request& req, httplib::Response& res,
                       const std::function<Statement(const Caller&)>& build) {
    // A failed check returns at once, before build runs or the database is touched.
    Caller caller;
    switch (checkCaller(req, caller)) {
      case TokenCheck::Ok: break;
      case TokenCheck::MissingApiKey:
        return replyJson(res, 401, restError("PGRST000", "No API key found in request", {},
                                             "Send the public key in the apikey header"));
      case TokenCheck::BadApiKey: return replyJson(res, 401, restError("PGRST000", "Invalid API key"));
      case TokenCheck::Expired: return replyJson(res, 401, restError("PGRST301", "JWT expired"));
      case TokenCheck::BadToken: return replyJson(res, 401, restError("PGRST301", "JWT invalid"));
    }
    try {
      // Two levels are needed because a handler does not catch what a neighbouring handler of the
      // same try throws. If the empty transaction below throws SessionGone or DbError, that leaves
      // the inner try and is answered by the outer handlers in place of the BadRequest.
      try {
        // build only checks the request and writes the SQL, so a malformed request is refused
        // before its statement reaches the database. The statement then runs under the caller's
        // role; the handlers below do not compare rows with the caller themselves.
        Statement st = build(caller);
        Result result = db_.single(caller.dbRole(), st.sql, st.params);
        st.reply(result, res);
      } catch (const BadRequest&) {
        // An ended session is told so before a request it got wrong.
        if (caller.user) db_.transaction(caller.dbRole(), [](Connection&) {});
        // Reached when the session still stands or the caller has no session; the original error
        // then goes on to the outer handler.
        throw;
      }
    } catch (const BadRequest& b) {
      replyJson(res, b.status, b.body);
    } catch (const SessionGone&) {
      replyJson(res, 401, restError("PGRST301", "JWT invalid", std::string("The session or account no longer exists")));
    } catch (const DbError& e) {
      // Passes an empty detail or hint on as absent rather than as an empty string.
      auto opt = [](const std::string& s) { return s.empty() ? std::optional<std::string>() : s; };
      int status = statusFor(e, caller.user);
      if (status >= 500) {
        // Socket paths and server texts stay in the log.
        std::fprintf(stderr, "[Rest] %s failed: %s %s\n", logPath(req).c_str(), e.sqlstate.c_str(), logText(e.message).c_str());
        return replyJson(res, status, restError(e.sqlstate, status == 503 ? "The database is unavailable, try again later"
                                                                           : "internal error"));
      }
      replyJson(res, status, restError(e.sqlstate, e.message, opt(e.detail), opt(e.hint)));
    }
  };

  // Looks up the table named in the path. A null second member means unknown, and callers must
  // test it before use; otherwise it points into the static table list.
  auto tableOf = [](const httplib::Request& req) -> std::pair<std::string, const TableSpec*> {
    std::string name = req.matches[1];
    auto it = tables().find(name);
    if (it == tables().end()) return {name, nullptr};
    return {it->first, &it->second};
  };
  // An update or delete: rows back when asked for, else 204.
  auto changed = [](std::string sql, std::vector<Param> params, bool representation) -> Statement {
    if (representation) {
      // RETURNING _t.* and not a plain star, because an update also has the record _r in scope and
      // its columns would be returned too. json_agg over no rows is NULL, so coalesce turns a
      // change that matched nothing into an empty array.
      return {"WITH _w AS (" + sql + " RETURNING _t.*) SELECT coalesce(json_agg(_w), '[]'::json)::text FROM _w",
              std::move(params), [](const Result& r, httplib::Response& out) { replyRows(r, out, 200); }};
    }
    return {std::move(sql), std::move(params), [](const Result&, httplib::Response& out) { out.status = 204; }};
  };
  auto unknownTable = [](httplib::Response& res, const std::string& name) {
    replyJson(res, 404, restError("42P01", "relation \"public." + name + "\" does not exist"));
  };

  // The lambdas above are captured by copy because routeRest() has returned long before a request
  // arrives. The inner builder may capture by reference, since handle calls it before returning.
  server_.Get(R"(/rest/v1/([A-Za-z0-9_]+))", [=, this](const httplib::Request& req, httplib::Response& res) {
    auto [name, spec] = tableOf(req);
    if (!spec) return unknownTable(res, name);
    handle(req, res, [&, name = name, spec = spec](const Caller&) -> Statement {
      Query q = filters(req, *spec, name, "_t");
      // For profiles?select=username&limit=5 the inner query is SELECT "username" FROM
      // public."profiles" AS _t LIMIT 5. Order, limit and offset must stay inside it: the outer
      // query yields a single aggregated row, on which they would have no effect.
      std::string sql = "SELECT coalesce(json_agg(_q), '[]'::json)::text FROM (SELECT " + selectList(req, *spec, name) +
                        " FROM public." + ident(name) + " AS _t" + q.where + orderBy(req, *spec, name) +
                        count(req, "limit") + count(req, "offset") + ") AS _q";
      return {std::move(sql), std::move(q.params), [](const Result& r, httplib::Response& out) { replyRows(r, out, 200); }};
    });
  });

  post(R"(/rest/v1/([A-Za-z0-9_]+))", [=, this](const httplib::Request& req, httplib::Response& res) {
    // "rpc" alone also fits this pattern, so it is caught here before it is looked up as a table.
    if (req.matches[1] == "rpc") return replyJson(res, 404, restError("PGRST202", "Missing function name"));
    auto [name, spec] = tableOf(req);
    if (!spec) return unknownTable(res, name);
    handle(req, res, [&, name = name, spec = spec](const Caller&) -> Statement {
      auto body = parseBody(req);
      if (!body || !(body->is_array() || body->is_object())) throw bad("PGRST102", "Body must be a JSON array of objects");
      // A single object becomes an array of one, so that both forms share the same SQL.
      json rows = body->is_array() ? *body : json::array({*body});
      std::vector<std::string> cols;
      if (req.has_param("columns")) {
        // With a columns parameter the listed names decide what is written; other keys in the body
        // are neither checked nor stored.
        for (auto& col : splitList(req.get_param_value("columns"))) cols.push_back(column(*spec, name, col));
      } else {
        // Without it, the columns are the union of the keys of all rows. If one row has theme and
        // another exam_mode, both are inserted for both rows, and the value a row lacks is written
        // as NULL, not as the column's default.
        std::set<std::string> keys;
        for (auto& row : rows) {
          if (!row.is_object()) throw bad("PGRST102", "Every element of the body must be a JSON object");
          for (auto& [k, v] : row.items()) keys.insert(column(*spec, name, k));
        }
        cols.assign(keys.begin(), keys.end());
      }
      // Needed for the columns branch, which has not looked at the rows yet.
      for (auto& row : rows) {
        if (!row.is_object()) throw bad("PGRST102", "Every element of the body must be a JSON object");
      }
      // Reached for an empty array, for objects without keys and for an empty columns parameter.
      if (cols.empty()) throw bad("PGRST102", "No columns to insert");
      // A columns parameter may repeat a name, and an INSERT that names a column twice is an
      // error. Sorting comes first because unique only drops neighbours.
      std::sort(cols.begin(), cols.end());
      cols.erase(std::unique(cols.begin(), cols.end()), cols.end());

      Prefer p = prefer(req);
      std::vector<std::string> target = spec->primaryKey;
      // These columns need a unique index or constraint in the database; otherwise PostgreSQL
      // refuses the ON CONFLICT clause and the client gets a 400.
      if (req.has_param("on_conflict")) {
        target.clear();
        for (auto& col : splitList(req.get_param_value("on_conflict"))) target.push_back(column(*spec, name, col));
      }
      std::string list;
      for (auto& col : cols) list += (list.empty() ? "" : ", ") + ident(col);
      // The body is one parameter, $1, however many rows it has. json_populate_recordset converts
      // each value to the column type of the table.
      std::string sql = "INSERT INTO public." + ident(name) + " AS _t (" + list + ") SELECT " + list +
                        " FROM json_populate_recordset(NULL::public." + ident(name) + ", $1::json)";
      // Without a resolution preference on_conflict has no effect, and a duplicate key fails with
      // 23505, answered as 409.
      if (p.mergeDuplicates || p.ignoreDuplicates) {
        std::string conflict;
        for (auto& col : target) conflict += (conflict.empty() ? "" : ", ") + ident(col);
        std::string set;
        for (auto& col : cols) {
          // The conflict columns are equal in both rows already, so only the others are updated.
          if (std::find(target.begin(), target.end(), col) == target.end()) {
            set += (set.empty() ? "" : ", ") + ident(col) + " = EXCLUDED." + ident(col);
          }
        }
        sql += " ON CONFLICT (" + conflict + ")";
        // An upsert that sends only key columns, such as blocker_id and blocked_id, has nothing to
        // set, and an empty SET is not valid SQL. If both preferences are sent, ignoring wins.
        sql += (p.ignoreDuplicates || set.empty()) ? " DO NOTHING" : " DO UPDATE SET " + set;
      }
      if (p.representation) {
        // After DO NOTHING the skipped rows are not returned, so the array can be shorter than the
        // body.
        return {"WITH _w AS (" + sql + " RETURNING _t.*) SELECT coalesce(json_agg(_w), '[]'::json)::text FROM _w",
                {rows.dump()}, [](const Result& r, httplib::Response& out) { replyRows(r, out, 201); }};
      }
      return {std::move(sql), {rows.dump()}, [](const Result&, httplib::Response& out) { out.status = 201; }};
    });
  });

  patch(R"(/rest/v1/([A-Za-z0-9_]+))", [=, this](const httplib::Request& req, httplib::Response& res) {
    auto [name, spec] = tableOf(req);
    if (!spec) return unknownTable(res, name);
    handle(req, res, [&, name = name, spec = spec](const Caller&) -> Statement {
      auto body = parseBody(req);
      if (!body || !body->is_object() || body->empty()) throw bad("PGRST102", "Body must be a non-empty JSON object");
      std::string set;
      // Only keys present in the body are set. The record _r has NULL for all other columns, so
      // copying them as well would wipe stored values.
      for (auto& [k, v] : body->items()) {
        const std::string& col = column(*spec, name, k);
        set += (set.empty() ? "" : ", ") + ident(col) + " = _r." + ident(col);
      }
      // The body goes in first and takes $1, the number the SQL below relies on. For
      // user_settings?user_id=eq.7 with a theme in the body, the condition is _t."user_id" = $2.
      Query q = filters(req, *spec, name, "_t", {body->dump()});
      std::string sql = "UPDATE public." + ident(name) + " AS _t SET " + set + " FROM json_populate_record(NULL::public." +
                        ident(name) + ", $1::json) AS _r" + q.where;
      return changed(std::move(sql), std::move(q.params), prefer(req).representation);
    });
  });

  del(R"(/rest/v1/([A-Za-z0-9_]+))", [=, this](const httplib::Request& req, httplib::Response& res) {
    auto [name, spec] = tableOf(req);
    if (!spec) return unknownTable(res, name);
    handle(req, res, [&, name = name, spec = spec](const Caller&) -> Statement {
      Query q = filters(req, *spec, name, "_t");
      // The alias _t is required: the filters and the RETURNING clause in changed both refer to
      // it.
      std::string sql = "DELETE FROM public." + ident(name) + " AS _t" + q.where;
      return changed(std::move(sql), std::move(q.params), prefer(req).representation);
    });
  });

  post(R"(/rest/v1/rpc/([A-Za-z0-9_]+))", [=, this](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1];
    auto it = functions().find(name);
    if (it == functions().end()) {
      return replyJson(res, 404, restError("PGRST202", "Could not find the function public." + name + " in the schema cache"));
    }
    const FunctionSpec& fn = it->second;
    handle(req, res, [&](const Caller&) -> Statement {
      json args = json::object();
      // A procedure without arguments may be called with an empty or blank body, which would not
      // parse as JSON.
      if (req.body.find_first_not_of(" \t\r\n") != std::string::npos) {
        auto body = parseBody(req);
        if (!body || !body->is_object()) throw bad("PGRST102", "Body must be a JSON object of named arguments");
        args = std::move(*body);
      }
      std::vector<Param> params;
      std::string call;
      for (auto& [k, v] : args.items()) {
        if (std::find(fn.params.begin(), fn.params.end(), k) == fn.params.end()) {
          throw bad("PGRST202", "Could not find the function public." + name + " with argument " + k, 404);
        }
        // For a JSON parameter the value is written out as JSON even when it is a string or null,
        // so null arrives as the JSON text null and not as an SQL NULL.
        if (fn.jsonParams.count(k)) params.emplace_back(v.dump());
        else if (v.is_null()) params.emplace_back(std::nullopt);
        else if (v.is_string()) params.emplace_back(v.get<std::string>());
        else params.emplace_back(v.dump());
        // Named arguments make the key order irrelevant: {"p_lang":"en"} gives "p_lang" => $1. A
        // left-out argument falls back to its SQL default; without one PostgreSQL finds no
        // matching function, and 42883 becomes a 404.
        call += (call.empty() ? "" : ", ") + ident(k) + " => $" + std::to_string(params.size());
      }
      std::string target = "public." + ident(name) + "(" + call + ")";
      auto rows = [](const Result& r, httplib::Response& out) { replyRows(r, out, 200); };
      // The wrappers for Rows and Scalar return one JSON text, as replyRows expects; for a Void
      // procedure the result is dropped.
      switch (fn.returns) {
        case Returns::Rows:
          return {"SELECT coalesce(json_agg(_r), '[]'::json)::text FROM " + target + " AS _r", std::move(params), rows};
        case Returns::Scalar:
          return {"SELECT to_json(" + target + ")::text", std::move(params), rows};
        case Returns::Void:
          break;
      }
      return {"SELECT " + target, std::move(params), [](const Result&, httplib::Response& out) { out.status = 204; }};
    });
  });
}

}  // namespace brevanto::backend
