#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db/SqlError.h"
#include "core/db/SqliteDriver.h"

namespace palomir::trainer::db {

// A read query bound to its parameters. Building it runs no SQL; every
// execution runs it anew, so one object sees later data. Its text form
// ("PalomirDatabase:questionById") names it in failures.
template <class T>
class Query {
public:
    using Mapper = std::function<T(const SqlRow&)>;

    Query(std::shared_ptr<SqliteDriver> driver, int id, std::string label, std::string_view sql, SqlParams params,
          std::vector<std::string> tables, Mapper mapper)
        : driver_(std::move(driver)), id_(id), label_(std::move(label)), identifier_("PalomirDatabase:" + label_),
          sql_(sql), params_(std::move(params)), tables_(std::move(tables)), mapper_(std::move(mapper)) {}

    std::vector<T> executeAsList() const {
        std::vector<T> out;
        driver_->query(id_, identifier_, sql_, params_, [&](const SqlRow& r) { out.push_back(mapper_(r)); });
        return out;
    }
    // Exactly one row; none fails.
    T executeAsOne() const {
        auto v = executeAsOneOrNull();
        if (!v) throw SqlError("ResultSet returned null for " + identifier_);
        return std::move(*v);
    }
    // At most one row; two or more fail.
    std::optional<T> executeAsOneOrNull() const {
        std::optional<T> out;
        bool many = false;
        driver_->query(id_, identifier_, sql_, params_, [&](const SqlRow& r) {
            if (out) many = true;
            else out.emplace(mapper_(r));
        });
        if (many) throw SqlError("ResultSet returned more than 1 row for " + identifier_);
        return out;
    }

    void addListener(const std::shared_ptr<QueryListener>& l) const { driver_->addListener(tables_, l); }
    void removeListener(const std::shared_ptr<QueryListener>& l) const { driver_->removeListener(tables_, l); }

    const std::string& label() const { return label_; }
    const std::vector<std::string>& tables() const { return tables_; }
    const SqlParams& params() const { return params_; }
    std::string_view sql() const { return sql_; }
    std::string toString() const { return identifier_; }

private:
    std::shared_ptr<SqliteDriver> driver_;
    int id_;
    std::string label_;
    std::string identifier_;
    std::string_view sql_;
    SqlParams params_;
    std::vector<std::string> tables_;
    Mapper mapper_;
};

}  // namespace palomir::trainer::db
