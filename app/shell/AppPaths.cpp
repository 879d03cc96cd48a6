#include "app/shell/AppPaths.h"

#include <cstdlib>

#ifndef BREVANTO_RESOURCE_DIR
#define BREVANTO_RESOURCE_DIR "resources"
#endif

namespace brevanto::app {

std::string resourceDir() { return BREVANTO_RESOURCE_DIR; }

std::string appDataDir() {
    std::string base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.local/share";
    else base = ".local/share";
    return base + "/palomir.trainer.Brevanto";
}

std::string databaseFilePath() { return appDataDir() + "/palomir.db"; }

}  // namespace brevanto::app
