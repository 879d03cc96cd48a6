#pragma once
#include <optional>
#include <string_view>

namespace palomir::trainer::db {
// The text of a .sql file under core/, compiled in at build time; looked up by
// its file name ("gameState_select.sql"). Absent when no such file exists.
std::optional<std::string_view> embeddedSql(std::string_view fileName);
}
