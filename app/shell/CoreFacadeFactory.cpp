#include "app/shell/CoreFacade.h"
#include "app/shell/OfflineCoreFacade.h"

namespace brevanto::app {

// FACADE SEAM: replace with the adapter over `PalomirApp` once it exists.
std::unique_ptr<CoreFacade> makeCoreFacade(const FacadeArgs& args) {
    return std::make_unique<OfflineCoreFacade>(args.deviceLanguage);
}

}  // namespace brevanto::app
