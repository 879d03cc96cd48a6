/*
 * Turns a status into text through the toString of whichever alternative the variant holds.
 */
#include "core/data/sync/SyncStatus.h"

namespace palomir::trainer::data::sync {

std::string toString(const SyncStatus& s) {
    return std::visit([](const auto& c) { return c.toString(); }, s);
}

}  // namespace palomir::trainer::data::sync
