# Fails when code includes a header of the database library that is neither
# a face nor a records header. A face is named after its folder
# ("grppol/grppol.h", "clientdb/rminst/rminst.h") and holds exports, then
# the services a unit offers the units above it; records headers are named
# "records.h" ("polsett/records.h").
#   cmake -DSOURCE_DIR=<mirelund sources> -DCALLERS=<folder> -P face_check.cmake
# With -DWITHIN=ON the callers are the library's own units (CALLERS is then
# SOURCE_DIR): a unit includes its own headers freely, and shared/ and
# wrappers/, the kit every unit stands on, count as the common base, as the
# platform headers do; only the headers of the other units must be faces or
# records.
cmake_minimum_required(VERSION 3.16)

set(base_units shared wrappers)
set(misses 0)
file(GLOB_RECURSE callers ${CALLERS}/*.h ${CALLERS}/*.cpp)
foreach(caller IN LISTS callers)
  set(own_unit "")
  if(WITHIN)
    file(RELATIVE_PATH own_unit ${SOURCE_DIR} ${caller})
    string(REGEX MATCH "^[^/]+" own_unit "${own_unit}")
  endif()
  file(STRINGS ${caller} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${include}")
    string(REGEX MATCH "^[^/]+" unit "${header}")
    if(header STREQUAL unit OR NOT IS_DIRECTORY ${SOURCE_DIR}/${unit}
       OR NOT EXISTS ${SOURCE_DIR}/${header})
      continue()
    endif()
    if(WITHIN AND (unit STREQUAL own_unit OR unit IN_LIST base_units))
      continue()
    endif()
    get_filename_component(name ${header} NAME_WE)
    get_filename_component(folder ${header} DIRECTORY)
    get_filename_component(folder ${folder} NAME)
    if(NOT name STREQUAL "records" AND NOT name STREQUAL folder)
      file(RELATIVE_PATH shown ${CALLERS} ${caller})
      message(SEND_ERROR "${shown} includes ${header}, which is no face or records header")
      math(EXPR misses "${misses} + 1")
    endif()
  endforeach()
endforeach()
list(LENGTH callers total)
message(STATUS "${total} files, ${misses} includes past the faces")
