#pragma once
// Where the application's resources are: beside an installed binary
// (<prefix>/bin/brevanto → <prefix>/share/brevanto/resources), else the
// folder compiled in (the source tree, for a binary run from the build
// folder). Header-only, so every app folder can use it without linking
// the platform folder.
#include <unistd.h>

#include <string>
#include <sys/stat.h>

#ifndef BREVANTO_RESOURCE_DIR
#define BREVANTO_RESOURCE_DIR "resources"
#endif

namespace brevanto::app {

inline std::string installedResourceDirFor(const std::string& executable) {
    const auto slash = executable.rfind('/');
    if (slash == std::string::npos) return {};
    const std::string bin = executable.substr(0, slash);
    const auto up = bin.rfind('/');
    if (up == std::string::npos) return {};
    const std::string dir = bin.substr(0, up) + "/share/brevanto/resources";
    struct stat st {};
    return ::stat((dir + "/questions.json").c_str(), &st) == 0 ? dir : std::string();
}

inline const std::string& resourceRoot() {
    static const std::string root = [] {
        char self[4096];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        std::string installed = n > 0 ? installedResourceDirFor(std::string(self, static_cast<std::size_t>(n))) : "";
        return installed.empty() ? std::string(BREVANTO_RESOURCE_DIR) : installed;
    }();
    return root;
}

}  // namespace brevanto::app
