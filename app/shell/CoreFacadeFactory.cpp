#include "app/shell/CoreFacade.h"
#include "app/shell/PalomirAppCoreFacade.h"

namespace brevanto::app {

// The facade seam: the shell's core is the core facade, built once here.
std::unique_ptr<CoreFacade> makeCoreFacade(const FacadeArgs& args) {
    return std::make_unique<PalomirAppCoreFacade>(args);
}

}  // namespace brevanto::app
