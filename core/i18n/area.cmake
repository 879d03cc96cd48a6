# UI texts live as data in resources/i18n/<CODE>.json. A host tool checks every
# file and compiles them into constant tables; a broken file fails the build
# with a message naming the file and the problem. Nothing is read at run time.
set(BREVANTO_WEB_HOST "brevanto.app" CACHE STRING
  "Host name of the maker's web site, named by the sign-in texts")

# Table order: the base languages, then the three packs.
set(BREVANTO_I18N_LANGUAGES
  DE EN FR NL SL IC RO
  ES IT PT PL CS SK HU
  SV DA FI ET LV LT EL
  BG HR GA MT RU AR ZH)

# The generator is a program of its own, not part of the library.
list(FILTER srcs EXCLUDE REGEX "/core/i18n/gen/")
if(NOT TARGET brevanto-i18n-gen)
  add_executable(brevanto-i18n-gen ${CMAKE_CURRENT_SOURCE_DIR}/i18n/gen/TextTableGen.cpp)
  target_link_libraries(brevanto-i18n-gen PRIVATE nlohmann_json::nlohmann_json)
  set_target_properties(brevanto-i18n-gen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/core/i18n)
endif()

set(i18n_files "")
foreach(code IN LISTS BREVANTO_I18N_LANGUAGES)
  set(f ${CMAKE_SOURCE_DIR}/resources/i18n/${code}.json)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "UI texts: ${f} is missing; every language needs its file")
  endif()
  list(APPEND i18n_files ${f})
endforeach()

set(i18n_out ${CMAKE_CURRENT_BINARY_DIR}/generated/i18n/UiTextTables.cpp)
add_custom_command(
  OUTPUT ${i18n_out}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated/i18n
  COMMAND brevanto-i18n-gen --out ${i18n_out} --site ${BREVANTO_WEB_HOST} ${i18n_files}
  DEPENDS brevanto-i18n-gen ${i18n_files}
  COMMENT "Checking and compiling the UI texts"
  VERBATIM)
list(APPEND AREA_GENERATED_SOURCES ${i18n_out})
