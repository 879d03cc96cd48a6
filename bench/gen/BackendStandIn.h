#pragma once
// A backend stand-in (tools/backend) started for one benchmark program and
// stopped when it ends.
#include <string>

namespace palomir::trainer::benchgen {

struct BackendStandIn {
    std::string dir, url, key;
    bool ok = false;
    explicit BackendStandIn(const std::string& name);
    ~BackendStandIn();
    BackendStandIn(const BackendStandIn&) = delete;
    BackendStandIn& operator=(const BackendStandIn&) = delete;
};

}  // namespace palomir::trainer::benchgen
