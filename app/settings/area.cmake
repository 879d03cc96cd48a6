# The links of the settings screen's about block: settings of the product.
set(BREVANTO_PRIVACY_URL "https://www.brevanto.app/datenschutz" CACHE STRING "Privacy statement page (settings)")
set(BREVANTO_TERMS_URL "https://www.brevanto.app/nutzungsbedingungen" CACHE STRING "Terms of use page (settings)")
set(BREVANTO_SUPPORT_URL "https://www.brevanto.app/support" CACHE STRING "Support page (settings)")
set(BREVANTO_SUPPORT_EMAIL "kontakt@brevanto.app" CACHE STRING "Support mailbox (settings)")
if(NOT TARGET app-settings-links)
  add_library(app-settings-links INTERFACE)
  target_compile_definitions(app-settings-links INTERFACE
    BREVANTO_PRIVACY_URL="${BREVANTO_PRIVACY_URL}"
    BREVANTO_TERMS_URL="${BREVANTO_TERMS_URL}"
    BREVANTO_SUPPORT_URL="${BREVANTO_SUPPORT_URL}"
    BREVANTO_SUPPORT_EMAIL="${BREVANTO_SUPPORT_EMAIL}")
endif()
# Reused here: the round screens' drawn symbols and the home screen's game-state mirror.
list(APPEND AREA_LINK_LIBRARIES app-settings-links app-round app-home)
