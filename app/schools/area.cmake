# Where directions open: a web maps address that takes "daddr" and "q".
set(BREVANTO_MAPS_URL "https://maps.google.com/" CACHE STRING "Web maps address for school directions")
if(NOT TARGET app-schools-links)
  add_library(app-schools-links INTERFACE)
  target_compile_definitions(app-schools-links INTERFACE BREVANTO_MAPS_URL="${BREVANTO_MAPS_URL}")
endif()
list(APPEND AREA_LINK_LIBRARIES app-schools-links)
