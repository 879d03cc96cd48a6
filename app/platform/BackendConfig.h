#pragma once
#include <optional>
#include <string>
#include <vector>

namespace brevanto::app {

// Backend address and public key ("SupabaseURL", "SupabaseAnonKey"). Either
// one empty means no backend: the app runs offline.
struct BackendConfig {
    std::string url;
    std::string anonKey;

    bool isConfigured() const { return !url.empty() && !anonKey.empty(); }
    bool operator==(const BackendConfig&) const = default;

    // Where the values come from, strongest first per key: the environment,
    // then each file in order, then the build defaults. A value counts only
    // when it is non-empty text; nothing is trimmed.
    struct Sources {
        std::optional<std::string> envUrl;
        std::optional<std::string> envAnonKey;
        std::vector<std::string> files;
        std::string defaultUrl;
        std::string defaultAnonKey;
    };

    // brevanto.json in the user config folder, then beside the resources;
    // BREVANTO_SUPABASE_URL / BREVANTO_SUPABASE_ANON_KEY; the build defaults.
    static Sources defaultSources();
    // A broken file is logged and skipped; a missing one is skipped silently.
    static BackendConfig read(const Sources& sources);
    static BackendConfig read() { return read(defaultSources()); }
};

// $XDG_CONFIG_HOME (default ~/.config) + "/palomir.trainer.Brevanto".
std::string userConfigDir();

}  // namespace brevanto::app
