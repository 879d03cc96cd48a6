/*
 * Reads the release name and source of the question bank from key/value rows on the backend and
 * publishes them as one observable record. A refresh sends a single select, parses the reply into
 * rows, folds the rows into a record, stores it in the state and hands the same record to the
 * caller. A select that fails or a reply that does not parse leaves the row list empty, and the
 * folding step then supplies the default version.
 */
#include "core/data/catalog/CatalogInfoRepository.h"

#include <map>

#include "core/usecase/Chain.h"
#include "core/util/Hash.h"
#include "core/util/Log.h"
#include "core/util/TextForm.h"

namespace palomir::trainer::data {

namespace {
bool blank(const std::string& s) { return s.find_first_not_of(" \t\n\r\f\v") == std::string::npos; }
}  // namespace

std::string CatalogInfo::toString() const {
    return textform::Fields("CatalogInfo").add("version", version).add("source", source).add("loaded", loaded).str();
}

std::string ConfigRow::toString() const {
    return textform::Fields("ConfigRow").add("key", key).add("textValue", textValue).str();
}

ConfigRow ConfigRow::fromJson(const Json& value, std::string_view where) {
    JsonObjectReader r(value, std::string(where));
    r.require({"key"});
    return ConfigRow{r.string("key"), r.nullableString("text_value")};
}

std::vector<ConfigRow> ConfigRow::listFromJson(const Json& value) {
    const Json& list = json::expectArray(value, "rows");
    std::vector<ConfigRow> out;
    // The index goes into the error path, so a bad second row is reported as "rows[1]". One bad
    // row rejects the whole list.
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(fromJson(list[i], "rows[" + std::to_string(i) + "]"));
    return out;
}

CatalogInfoRepository::CatalogInfoRepository(std::shared_ptr<auth::SupabaseClient> client)
    : client_(std::move(client)) {}

CatalogInfo CatalogInfoRepository::fromRows(const std::vector<ConfigRow>& rows) {
    std::map<std::string, std::string> values;
    // A later row with the same key replaces an earlier one, and a null text value counts as an
    // empty string.
    for (const auto& r : rows) values[r.key] = r.textValue.value_or("");
    CatalogInfo info;
    auto v = values.find(KEY_VERSION);
    // A missing or blank version, such as two spaces, gives the default. Other text is kept as it
    // came, without trimming.
    info.version = v != values.end() && !blank(v->second) ? v->second : CatalogInfo::DEFAULT_VERSION;
    auto s = values.find(KEY_SOURCE);
    info.source = s != values.end() ? s->second : "";
    // Set for an empty row list too, so it tells that a refresh has finished, not that the backend
    // answered.
    info.loaded = true;
    return info;
}

async::Future<CatalogInfo> CatalogInfoRepository::refresh() {
    async::Future<Json> reply;
    try {
        reply = client_->select(TABLE, {{"select", "*"},
                                        {"key", std::string("in.(") + KEY_VERSION + "," + KEY_SOURCE + ")"}});
    } catch (...) {
        // A select that throws at once is turned into a failed future, so it runs through the same
        // handler as a failure that arrives later.
        reply = usecase::chain::failed<Json>(std::current_exception());
    }
    // The handler captures this without owning it, so the repository must stay alive until a
    // pending refresh has finished.
    return usecase::chain::always(reply, [this](const async::Outcome<Json>& o) {
        std::vector<ConfigRow> rows;
        // Not the caller's concern, but a backend that answers badly is worth a line.
        auto note = [](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                log::line(std::string("[CatalogInfo] release not read, built-in name kept: ") + e.what());
            } catch (...) {
            }
        };
        if (o.ok()) {
            try {
                // A malformed reply is logged and then treated like no reply at all: a good
                // version row is dropped along with a bad source row.
                rows = ConfigRow::listFromJson(o.value());
            } catch (...) {
                note(std::current_exception());
                rows.clear();
            }
        } else {
            note(o.error());
        }
        CatalogInfo info = fromRows(rows);
        // A failed refresh also overwrites the state, so a version read earlier gives way to the
        // default.
        state_.set(info);
        return info;
    });
}

}  // namespace palomir::trainer::data

std::size_t std::hash<palomir::trainer::data::CatalogInfo>::operator()(
    const palomir::trainer::data::CatalogInfo& c) const {
    return palomir::trainer::hashing::all(c.version, c.source, c.loaded);
}
std::size_t std::hash<palomir::trainer::data::ConfigRow>::operator()(
    const palomir::trainer::data::ConfigRow& r) const {
    return palomir::trainer::hashing::all(r.key, r.textValue);
}
