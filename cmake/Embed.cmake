# brevanto_embed(<out_cpp> <namespace> <function> FILES <files...>)
# Writes a C++ source that defines
#   std::optional<std::string_view> <namespace>::<function>(std::string_view fileName)
# returning the bytes of each listed file by its base name. Used for the .sql
# statements and other text that must be compiled in, not read at run time.
function(brevanto_embed out_cpp ns fn)
  cmake_parse_arguments(E "" "" "FILES" ${ARGN})
  set(script ${CMAKE_SOURCE_DIR}/cmake/EmbedRun.cmake)
  add_custom_command(
    OUTPUT ${out_cpp}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out_cpp} -DNS=${ns} -DFN=${fn} "-DFILES=${E_FILES}" -P ${script}
    DEPENDS ${E_FILES} ${script}
    COMMENT "Embedding ${fn}"
    VERBATIM)
endfunction()
