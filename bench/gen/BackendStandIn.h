#pragma once
// A backend stand-in (tools/backend) started for one benchmark program and
// stopped when it ends; over TLS with a certificate authority of its own
// (`ca`, the file a client trusts) when asked.
#include <string>

namespace palomir::trainer::benchgen {

struct BackendStandIn {
    std::string dir, url, key, ca;
    bool ok = false;
    explicit BackendStandIn(const std::string& name, bool tls = false);
    ~BackendStandIn();
    BackendStandIn(const BackendStandIn&) = delete;
    BackendStandIn& operator=(const BackendStandIn&) = delete;
};

}  // namespace palomir::trainer::benchgen
