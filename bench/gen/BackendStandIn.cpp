/*
 * Runs the tools/backend script to start a server in a folder of its own and reads the address and
 * key it leaves in instance.json. The destructor stops the server and purges the folder, even
 * after a failed start.
 */
#include "gen/BackendStandIn.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/util/Json.h"

namespace palomir::trainer::benchgen {

BackendStandIn::BackendStandIn(const std::string& name, bool tls) {
    dir = "/tmp/brevanto-bench-" + name + "-" + std::to_string(::getpid());
    const char* bin = std::getenv("BREVANTO_BACKEND_BIN");
    std::string cmd = std::string("'") + BREVANTO_SOURCE_DIR + "/tools/backend' start --dir '" + dir +
                      "' --port 0 --ephemeral --fresh" + (tls ? " --tls" : "") + (bin ? std::string(" --bin '") + bin + "'" : "") +
                      " --set 'password_hash={\"opslimit\":1,\"memlimit_kib\":8192}' --set 'rate_limits={}' >/dev/null";
    // Waits for the start command to end; instance.json is read only if it reports success.
    if (std::system(cmd.c_str()) != 0) return;
    std::ifstream f(dir + "/instance.json");
    std::stringstream s;
    s << f.rdbuf();
    try {
        Json info = parseJson(s.str());
        url = info["url"].get<std::string>();
        key = info["anon_key"].get<std::string>();
        if (tls) ca = dir + "/tls/ca.pem";
        // Set last, so a throw while parsing or reading a field leaves it false.
        ok = true;
    } catch (...) {
    }
}

BackendStandIn::~BackendStandIn() {
    std::string cmd = std::string("'") + BREVANTO_SOURCE_DIR + "/tools/backend' stop --purge --dir '" + dir + "' >/dev/null";
    [[maybe_unused]] int rc = std::system(cmd.c_str());
}

}  // namespace palomir::trainer::benchgen
