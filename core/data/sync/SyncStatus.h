/*
 * Models the sync state as a variant of four small value types, of which only the failure carries
 * data. The comparisons go by value, so two failures are equal only when their reasons match. A
 * default-constructed status is SyncIdle, the first alternative.
 */
#pragma once
#include <string>
#include <variant>

namespace palomir::trainer::data::sync {

// What the sync manager is doing, or why its last step failed.
struct SyncIdle {
    bool operator==(const SyncIdle&) const = default;
    std::string toString() const { return "Idle"; }
};
struct SyncPulling {
    bool operator==(const SyncPulling&) const = default;
    std::string toString() const { return "Pulling"; }
};
struct SyncPushing {
    bool operator==(const SyncPushing&) const = default;
    std::string toString() const { return "Pushing"; }
};
struct SyncFailed {
    std::string reason;
    bool operator==(const SyncFailed&) const = default;
    std::string toString() const { return "Failed(reason=" + reason + ")"; }
};

using SyncStatus = std::variant<SyncIdle, SyncPulling, SyncPushing, SyncFailed>;

std::string toString(const SyncStatus& s);

}  // namespace palomir::trainer::data::sync
