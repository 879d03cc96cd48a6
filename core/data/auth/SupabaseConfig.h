#pragma once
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

    bool operator==(const SupabaseConfig&) const = default;
    std::string toString() const {
        // The key is left out of the text form so it never lands in a log.
        return textform::Fields("SupabaseConfig").add("url", url).str();
    }
};

}  // namespace palomir::trainer::data::auth
