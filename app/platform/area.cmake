# The desktop calendar through Evolution Data Server, where its library is.
# Only the one source that talks to it sees its headers, so the rest of the
# app compiles as before.
pkg_check_modules(LIBECAL QUIET libecal-2.0)
if(LIBECAL_FOUND)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/platform/EdsStudyCalendar.cpp PROPERTIES
    INCLUDE_DIRECTORIES "${LIBECAL_INCLUDE_DIRS}"
    COMPILE_DEFINITIONS BREVANTO_HAVE_ECAL=1
    COMPILE_OPTIONS "${LIBECAL_CFLAGS_OTHER}")
  list(APPEND AREA_LINK_LIBRARIES ${LIBECAL_LINK_LIBRARIES})
endif()
