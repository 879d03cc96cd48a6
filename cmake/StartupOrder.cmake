# The functions a start runs (app/startup-order.txt, written by
# tools/startup-order) are placed together at the front of the program's text.
# Spread over its 5 MiB, the pages they lie on drew in most of the text (the
# kernel maps 64 KiB about each page touched); together they take under 1 MiB.
# Each function has its own section for this (-ffunction-sections, set at the
# top); a name the list has and the program lacks matches nothing.
set(BREVANTO_STARTUP_ORDER_LIST ${CMAKE_SOURCE_DIR}/app/startup-order.txt)
set(BREVANTO_STARTUP_ORDER_SCRIPT ${CMAKE_BINARY_DIR}/startup-order.ld)
set(BREVANTO_STARTUP_ORDER OFF)
# GNU ld's INSERT keeps its default script and adds one section before .text.
if(NOT BREVANTO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND EXISTS ${BREVANTO_STARTUP_ORDER_LIST})
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BREVANTO_STARTUP_ORDER_LIST})
  file(STRINGS ${BREVANTO_STARTUP_ORDER_LIST} names REGEX "^[A-Za-z0-9_.$]+$")
  set(script "SECTIONS\n{\n  .text.startup_order :\n  {\n")
  foreach(name IN LISTS names)
    string(APPEND script "    *(.text.${name})\n")
  endforeach()
  string(APPEND script "  }\n}\nINSERT BEFORE .text;\n")
  # Written only when it changes, so a new configure relinks nothing.
  file(CONFIGURE OUTPUT ${BREVANTO_STARTUP_ORDER_SCRIPT} CONTENT "${script}" @ONLY)
  set(BREVANTO_STARTUP_ORDER ON)
endif()

function(brevanto_startup_order target)
  if(BREVANTO_STARTUP_ORDER)
    target_link_options(${target} PRIVATE -Wl,-T,${BREVANTO_STARTUP_ORDER_SCRIPT})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${BREVANTO_STARTUP_ORDER_SCRIPT})
  endif()
endfunction()
