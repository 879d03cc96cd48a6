/*
 * Opens a module library on the first request for it and looks up symbols in it. The outcome,
 * handle or error text, is kept by module name until the process ends, so a failed load is not
 * tried again. One mutex covers both the table and the loading.
 */
#include "app/platform/PlatformModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace brevanto::app {
namespace {

// readlink() adds no terminating zero, hence the explicit length. An empty result means the link
// could not be read, and the search below skips that folder.
std::string programDir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, std::size_t(n));
    return path.substr(0, path.find_last_of('/'));
}

struct Loaded {
    void* handle = nullptr;
    std::string why;
};

}  // namespace

void* platformModuleSymbol(const char* name, const char* symbol, std::string* why) {
    // Never destroyed: a worker may still ask for a symbol while the process exits.
    static std::mutex& mutex = *new std::mutex;
    static std::map<std::string, Loaded>& modules = *new std::map<std::string, Loaded>;
    std::lock_guard lock(mutex);
    auto [it, fresh] = modules.try_emplace(name);
    Loaded& m = it->second;
    if (fresh) {
        const std::string file = std::string("libbrevanto-") + name + ".so";
        // Fixed folders only: never the working directory or a search path.
        for (const std::string& dir : {programDir(), std::string(BREVANTO_MODULE_INSTALL_DIR),
                                       std::string(BREVANTO_MODULE_BUILD_DIR)}) {
            if (dir.empty()) continue;
            const std::string path = dir + "/" + file;
            if (access(path.c_str(), R_OK) != 0) continue;
            m.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            // A file that exists but does not load leaves its message in `why`, and the next
            // folder still gets its turn.
            if (m.handle) break;
            const char* e = dlerror();
            m.why = e ? e : "the module did not load";
        }
        if (!m.handle && m.why.empty()) m.why = file + " not found";
    }
    if (!m.handle) {
        if (why) *why = m.why;
        return nullptr;
    }
    void* sym = dlsym(m.handle, symbol);
    if (!sym && why) *why = std::string("the module has no ") + symbol;
    return sym;
}

}  // namespace brevanto::app
