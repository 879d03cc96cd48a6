#pragma once
#include <optional>
#include <string>

#include "core/util/TextForm.h"

namespace palomir::trainer::data::auth {

// Where the backend lives: its address and public (anon) key. The key is
// public by design; the session tokens are what must stay secret.
struct SupabaseConfig {
    std::string url;
    std::string anonKey;

    // Either part empty means no backend: the core runs offline.
    bool isEmpty() const { return url.empty() || anonKey.empty(); }

    // Why a configuration that names a backend cannot be used, or none. The
    // address is the base of every request and the key goes out as headers:
    // a control character would end a header and start one of its own.
    std::optional<std::string> problem() const {
        auto control = [](const std::string& s) {
            for (unsigned char c : s)
                if (c < 0x20 || c == 0x7f) return true;
            return false;
        };
        if (control(url)) return std::string("the backend address holds a control character");
        if (control(anonKey)) return std::string("the backend key holds a control character");
        for (const char* service : {"auth/v1", "rest/v1", "storage/v1", "realtime/v1", "functions/v1"})
            if (url.find(service) != std::string::npos)
                return "the backend address must not contain a service path (" + std::string(service) + ")";
        return std::nullopt;
    }

    bool operator==(const SupabaseConfig&) const = default;
    std::string toString() const {
        // The key is left out of the text form so it never lands in a log.
        return textform::Fields("SupabaseConfig").add("url", url).str();
    }
};

}  // namespace palomir::trainer::data::auth
