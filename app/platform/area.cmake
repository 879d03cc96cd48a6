# The desktop calendar through Evolution Data Server, where its library is:
# built as a module of its own (app/modules) that the app loads on first use,
# so only the loader here knows whether there is one.
pkg_check_modules(LIBECAL QUIET IMPORTED_TARGET libecal-2.0)
if(LIBECAL_FOUND)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/platform/EdsStudyCalendar.cpp PROPERTIES
    COMPILE_DEFINITIONS BREVANTO_HAVE_ECAL=1)
endif()
include(GNUInstallDirs)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/platform/PlatformModule.cpp PROPERTIES
  COMPILE_DEFINITIONS "BREVANTO_MODULE_BUILD_DIR=\"${CMAKE_CURRENT_BINARY_DIR}\";BREVANTO_MODULE_INSTALL_DIR=\"${CMAKE_INSTALL_FULL_LIBDIR}/brevanto\"")
list(APPEND AREA_LINK_LIBRARIES ${CMAKE_DL_LIBS})
