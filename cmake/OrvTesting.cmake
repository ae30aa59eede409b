# orv_add_gtest(<name> SOURCES <src>... [LINK <targets>...] [MYSQL])
#
# One GoogleTest program, run by CTest as one test. MYSQL marks a program
# that needs the private MariaDB server of the test fixture.
find_package(GTest REQUIRED)

set(ORV_TEST_ENV
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")

function(orv_add_gtest name)
  cmake_parse_arguments(ARG "MYSQL" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ORV_TEST_BIN_DIR="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}"
    ORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  if(ARG_MYSQL)
    if(NOT COMMAND orv_mysql_tests)
      message(FATAL_ERROR "${name} needs the MariaDB fixture")
    endif()
    orv_mysql_tests(${name})
  endif()
  # Each program its own runtime folder: the event log maps the shared level
  # mask when the library loads, so a program that reads its own log back
  # must not share the mask with the other programs running beside it.
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${ORV_TEST_ENV}
    "ORV_RUNTIME_DIR=${CMAKE_BINARY_DIR}/runtime/${name}")
  set_property(TEST ${name} PROPERTY TIMEOUT 600)
endfunction()

include(OrvTestEnv)
