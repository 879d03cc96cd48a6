#include "app/shell/AppPaths.h"

#ifndef BREVANTO_RESOURCE_DIR
#define BREVANTO_RESOURCE_DIR "resources"
#endif

namespace brevanto::app {

std::string resourceDir() { return BREVANTO_RESOURCE_DIR; }

}  // namespace brevanto::app
