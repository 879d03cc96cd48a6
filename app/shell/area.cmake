# The maker's addresses behind the Help menu: settings of the build.
set(BREVANTO_WEBSITE_HOST "www.brevanto.app" CACHE STRING "Host of the maker's web site (Help menu)")
set(BREVANTO_CONTACT_EMAIL "kontakt@brevanto.app" CACHE STRING "The maker's contact address (Help menu)")
if(NOT TARGET app-shell-links)
  add_library(app-shell-links INTERFACE)
  target_compile_definitions(app-shell-links INTERFACE
    BREVANTO_WEBSITE_HOST="${BREVANTO_WEBSITE_HOST}"
    BREVANTO_CONTACT_EMAIL="${BREVANTO_CONTACT_EMAIL}")
endif()
list(APPEND AREA_LINK_LIBRARIES app-shell-links)
