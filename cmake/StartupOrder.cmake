# The functions a start runs (app/startup-order.txt, written by
# tools/startup-order) are placed together in the program's text. Spread over
# its 5 MiB, the pages they lie on drew in most of the text (the kernel maps
# 64 KiB about each page touched); together they take under 1 MiB.
# Each function has its own section for this (-ffunction-sections, set at the
# top); a name the list has and the program lacks matches nothing.
#
# The list goes into .text itself, by way of the linker's own script: in a
# section of their own beside .text, the functions lost their names to tools
# that read only .text (valgrind, and with it tools/startup-order).
set(BREVANTO_STARTUP_ORDER_LIST ${CMAKE_SOURCE_DIR}/app/startup-order.txt)
set(BREVANTO_STARTUP_ORDER_SCRIPT ${CMAKE_BINARY_DIR}/startup-order.ld)
# How the programs link (app/CMakeLists.txt): the script is the one for these.
set(BREVANTO_PROGRAM_LINK_OPTIONS -Wl,-O1 -Wl,--as-needed -Wl,-z,pack-relative-relocs)
set(BREVANTO_STARTUP_ORDER OFF)
if(NOT BREVANTO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND EXISTS ${BREVANTO_STARTUP_ORDER_LIST})
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BREVANTO_STARTUP_ORDER_LIST})
  # The script GNU ld uses for a program linked as this one is: it prints it
  # between two rules of '=' (the empty program fails to link afterwards).
  separate_arguments(extra UNIX_COMMAND "${CMAKE_EXE_LINKER_FLAGS}")
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -x c++ - ${extra} ${BREVANTO_PROGRAM_LINK_OPTIONS} -Wl,--verbose
            -o ${CMAKE_BINARY_DIR}/startup-order-probe
    INPUT_FILE /dev/null OUTPUT_VARIABLE verbose ERROR_QUIET)
  file(REMOVE ${CMAKE_BINARY_DIR}/startup-order-probe)
  string(REGEX MATCH "\n=+\n(.*)\n=+\n" found "${verbose}")
  set(script "${CMAKE_MATCH_1}")
  set(anchor "*(SORT(.text.sorted.*))")
  string(FIND "${script}" "${anchor}" at)
  string(FIND "${script}" "${anchor}" last REVERSE)
  if(found AND at GREATER 0 AND at EQUAL last)
    file(STRINGS ${BREVANTO_STARTUP_ORDER_LIST} names REGEX "^[A-Za-z0-9_.$]+$")
    set(listed "")
    foreach(name IN LISTS names)
      string(APPEND listed "\n    *(.text.${name})")
    endforeach()
    string(REPLACE "${anchor}" "${anchor}${listed}" script "${script}")
    # Written only when it changes, so a new configure relinks nothing.
    file(CONFIGURE OUTPUT ${BREVANTO_STARTUP_ORDER_SCRIPT} CONTENT "${script}\n" @ONLY)
    set(BREVANTO_STARTUP_ORDER ON)
  else()
    message(STATUS "The linker's script was not found: start-up functions stay where they are")
  endif()
endif()

function(brevanto_startup_order target)
  if(BREVANTO_STARTUP_ORDER)
    target_link_options(${target} PRIVATE -Wl,-T,${BREVANTO_STARTUP_ORDER_SCRIPT})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${BREVANTO_STARTUP_ORDER_SCRIPT})
  endif()
endfunction()
