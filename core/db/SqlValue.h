#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3_stmt;

namespace palomir::trainer::db {

// Text bound where it lies, not copied: the bytes must outlive the statement's run.
struct SqlTextRef {
    std::string_view text;
};

// Bytes bound as a blob where they lie, under the same rule.
struct SqlBlobRef {
    std::string_view bytes;
};

// A bound parameter: NULL, a signed 64-bit integer, text, text in place, or a blob in place.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string, SqlTextRef, SqlBlobRef>;
using SqlParams = std::vector<SqlValue>;

inline SqlValue sqlOptText(std::optional<std::string> v) {
    if (!v) return std::monostate{};
    return std::move(*v);
}
inline SqlValue sqlOptTextRef(std::optional<std::string_view> v) {
    if (!v) return std::monostate{};
    return SqlTextRef{*v};
}

// One result row while a statement steps. Typed reads of the columns; a
// required read of a NULL column fails naming the query.
class SqlRow {
public:
    SqlRow(sqlite3_stmt* stmt, std::string_view label) : stmt_(stmt), label_(label) {}

    int columnCount() const;
    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    std::string text(int column) const;
    // The text in place, valid until the next step.
    std::string_view textView(int column) const;
    // The bytes of a blob (or text) in place, valid until the next step.
    std::string_view blobView(int column) const;
    std::optional<std::int64_t> optInt64(int column) const;
    std::optional<std::string> optText(int column) const;

private:
    [[noreturn]] void nullColumn(int column) const;
    sqlite3_stmt* stmt_;
    std::string_view label_;
};

}  // namespace palomir::trainer::db
