/*
 * Works out which backend address and key the app starts with. defaultSources gathers the
 * candidates, and read fills each of the two values from the strongest source that has it, opening
 * files only while one is still open. The finished pair is then checked as a whole, and a pair
 * that fails is dropped for an empty config. Nothing is cached, so each call looks at the
 * environment and files afresh.
 */
#include "app/platform/BackendConfig.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/platform/AppLog.h"
#include "app/platform/ResourceDir.h"
#include "core/data/auth/SupabaseConfig.h"

#ifndef BREVANTO_DEFAULT_SUPABASE_URL
#define BREVANTO_DEFAULT_SUPABASE_URL ""
#endif
#ifndef BREVANTO_DEFAULT_SUPABASE_ANON_KEY
#define BREVANTO_DEFAULT_SUPABASE_ANON_KEY ""
#endif
#ifndef BREVANTO_RESOURCE_DIR
#define BREVANTO_RESOURCE_DIR "resources"
#endif

namespace brevanto::app {
namespace {

// Keeps a variable set to nothing apart from an unset one; read() passes over both.
std::optional<std::string> envValue(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

struct FileValues {
    std::optional<std::string> url;
    std::optional<std::string> anonKey;
};

// A missing key, a value of another type and an empty text all give nullopt, so a weaker source
// can still supply the value.
std::optional<std::string> nonEmptyText(const nlohmann::json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    auto text = it->get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

// Each failure returns two empty optionals, which lets read() go on to the next file.
FileValues readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        logFailure("BackendConfig", "read " + path, "I/O error");
        return {};
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, tested next.
    nlohmann::json doc = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (doc.is_discarded()) {
        logFailure("BackendConfig", "read " + path, "not valid JSON");
        return {};
    }
    if (!doc.is_object()) {
        logFailure("BackendConfig", "read " + path, "not a JSON object");
        return {};
    }
    return {nonEmptyText(doc, "SupabaseURL"), nonEmptyText(doc, "SupabaseAnonKey")};
}

}  // namespace

// An empty variable counts as unset. Without XDG_CONFIG_HOME and HOME the path is relative to the
// working directory.
std::string userConfigDir() {
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        base = x;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = ".config";
    }
    return base + "/palomir.trainer.Brevanto";
}

BackendConfig::Sources BackendConfig::defaultSources() {
    Sources s;
    s.envUrl = envValue("BREVANTO_SUPABASE_URL");
    s.envAnonKey = envValue("BREVANTO_SUPABASE_ANON_KEY");
    // Order matters: the user's file comes first and so wins over the one beside the resources.
    s.files = {userConfigDir() + "/brevanto.json", resourceRoot() + "/brevanto.json"};
    s.defaultUrl = BREVANTO_DEFAULT_SUPABASE_URL;
    s.defaultAnonKey = BREVANTO_DEFAULT_SUPABASE_ANON_KEY;
    return s;
}

BackendConfig BackendConfig::read(const Sources& sources) {
    std::optional<std::string> url;
    std::optional<std::string> key;
    if (sources.envUrl && !sources.envUrl->empty()) url = sources.envUrl;
    if (sources.envAnonKey && !sources.envAnonKey->empty()) key = sources.envAnonKey;
    for (const auto& path : sources.files) {
        // Once both values are known the remaining files are not opened, so a broken one among
        // them is not logged.
        if (url && key) break;
        FileValues v = readFile(path);
        // The keys are filled separately: with the URL from the environment, the key may still
        // come from the second file.
        if (!url) url = v.url;
        if (!key) key = v.anonKey;
    }
    BackendConfig config{url.value_or(sources.defaultUrl), key.value_or(sources.defaultAnonKey)};
    // A pair with one half missing already means offline, so it skips the check and logs nothing.
    if (config.isConfigured()) {
        // Like any other bad setting: one line, and the app starts offline.
        if (auto problem = palomir::trainer::data::auth::SupabaseConfig{config.url, config.anonKey}.problem()) {
            logFailure("BackendConfig", "read", *problem + "; starting offline");
            return {};
        }
    }
    return config;
}

}  // namespace brevanto::app
