/*
 * Passes each request for the resource folder on to resourceRoot, keeping no copy.
 */
#include "app/shell/AppPaths.h"

#include "app/platform/ResourceDir.h"

#ifndef BREVANTO_RESOURCE_DIR
#define BREVANTO_RESOURCE_DIR "resources"
#endif

namespace brevanto::app {

std::string resourceDir() { return resourceRoot(); }

}  // namespace brevanto::app
