# orv_add_library(<name> DEF <file.def> SOURCES <src>... [LINK <targets>...])
#
# Builds a deliverable the way the server loads it:
#   <name>_core   static, position-independent: all the code; tests of the
#                 library's internals link this.
#   <name>        the shared library. It exports exactly the names of the
#                 .def file (a generated linker version script) and an
#                 ordinal table {ordinal, name, address} reached through the
#                 exported C function OrvOrdinalTable, which GetProcAddress
#                 uses when it is handed an ordinal. It is versioned
#                 (libX.so -> libX.so.MAJOR -> libX.so.VERSION) and finds
#                 the libraries it needs beside itself (OrvInstall.cmake).
set(ORV_EXPORTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/OrvExports.cmake)

function(orv_add_library name)
  cmake_parse_arguments(ARG "" "DEF" "SOURCES;LINK" ${ARGN})
  get_filename_component(def ${ARG_DEF} ABSOLUTE)
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/exports)
  set(map ${gen_dir}/${name}.map)
  set(table ${gen_dir}/${name}_ordinals.c)
  add_custom_command(
    OUTPUT ${map} ${table}
    COMMAND ${CMAKE_COMMAND} -DDEF=${def} -DMAP=${map} -DTABLE=${table}
            -P ${ORV_EXPORTS_SCRIPT}
    DEPENDS ${def} ${ORV_EXPORTS_SCRIPT}
    COMMENT "Export list and ordinal table of ${name}")

  add_library(${name}_core STATIC ${ARG_SOURCES})
  target_link_libraries(${name}_core PUBLIC ${ARG_LINK})

  add_library(${name} SHARED ${table})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/source/platform/include)
  target_link_libraries(${name} PRIVATE
    -Wl,--whole-archive ${name}_core -Wl,--no-whole-archive)
  # Static libraries reach the shared one through the core; its callers get
  # only the shared libraries it needs.
  foreach(dep IN LISTS ARG_LINK)
    get_target_property(dep_type ${dep} TYPE)
    if(NOT dep_type STREQUAL "STATIC_LIBRARY")
      target_link_libraries(${name} PUBLIC ${dep})
    endif()
  endforeach()
  orv_version_library(${name})
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${map} -Wl,--no-undefined)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
  set_target_properties(${name} PROPERTIES ORV_DEF_FILE ${def})
endfunction()
