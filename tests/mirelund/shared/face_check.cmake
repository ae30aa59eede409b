# Fails when code outside the database library includes one of its headers
# that is neither a face nor a records header. A face is named after its
# folder ("grppol/grppol.h", "clientdb/rminst/rminst.h") and holds exports;
# records headers are named "records.h" ("polsett/records.h").
#   cmake -DSOURCE_DIR=<mirelund sources> -DCALLERS=<folder> -P face_check.cmake
cmake_minimum_required(VERSION 3.16)

set(misses 0)
file(GLOB_RECURSE callers ${CALLERS}/*.h ${CALLERS}/*.cpp)
foreach(caller IN LISTS callers)
  file(STRINGS ${caller} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${include}")
    string(REGEX MATCH "^[^/]+" unit "${header}")
    if(header STREQUAL unit OR NOT IS_DIRECTORY ${SOURCE_DIR}/${unit}
       OR NOT EXISTS ${SOURCE_DIR}/${header})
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
