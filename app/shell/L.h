#pragma once
#include <string>

namespace brevanto::app {

// The display language of every text lookup, read afresh on each call: the
// settings' display language, "DE" when the state holds no settings record.
struct L {
    static std::string lang();
};

}  // namespace brevanto::app
