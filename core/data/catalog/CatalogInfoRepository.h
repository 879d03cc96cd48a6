#pragma once
// Which release of the question bank is current, as configured on the
// backend. A failed read is not reported: the built-in release name stays.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/auth/SupabaseClient.h"
#include "core/util/Json.h"
#include "core/util/async/Future.h"
#include "core/util/async/StateValue.h"

namespace palomir::trainer::data {

struct CatalogInfo {
    static constexpr const char* DEFAULT_VERSION = "ECQB-PPL R26.2";

    std::string version = DEFAULT_VERSION;
    std::string source;
    bool loaded = false;

    bool operator==(const CatalogInfo&) const = default;
    std::string toString() const;
};

// A row of the backend table "app_config" as read here.
struct ConfigRow {
    std::string key;
    std::optional<std::string> textValue;

    bool operator==(const ConfigRow&) const = default;
    std::string toString() const;
    // "key" required; "text_value" missing or null gives none. Throws JsonError.
    static ConfigRow fromJson(const Json& value, std::string_view where = "ConfigRow");
    static std::vector<ConfigRow> listFromJson(const Json& value);
};

class CatalogInfoRepository {
public:
    static constexpr const char* TABLE = "app_config";
    static constexpr const char* KEY_VERSION = "catalog_version";
    static constexpr const char* KEY_SOURCE = "catalog_source";

    explicit CatalogInfoRepository(std::shared_ptr<auth::SupabaseClient> client);

    const async::StateValue<CatalogInfo>& state() const { return state_; }
    // Reads the two rows, publishes the result and returns it. Never fails.
    async::Future<CatalogInfo> refresh();

    // The record built from whatever rows the backend gave.
    static CatalogInfo fromRows(const std::vector<ConfigRow>& rows);

private:
    std::shared_ptr<auth::SupabaseClient> client_;
    async::StateValue<CatalogInfo> state_;
};

}  // namespace palomir::trainer::data

template <>
struct std::hash<palomir::trainer::data::CatalogInfo> {
    std::size_t operator()(const palomir::trainer::data::CatalogInfo& c) const;
};
template <>
struct std::hash<palomir::trainer::data::ConfigRow> {
    std::size_t operator()(const palomir::trainer::data::ConfigRow& r) const;
};
