# Private MariaDB server for the tests that need MySQL.
#
# CTest starts it once before the first test of the fixture "mysql" and stops
# it after the last one, also when tests failed. Tests register with
#   orv_mysql_tests(<test-name>...)
# and find the connection details in the file named by ORV_TEST_MYSQL_CNF
# (the server's pid is in mariadbd.pid beside it). A test that stops its
# server (SIGSTOP) gets one of its own, so the others go on:
#   orv_mysql_server(<fixture> <dir>)
#   orv_mysql_tests_on(<fixture> <dir> <test-name>...)
# Programs that send text run a second time on a server whose SQL mode has
# NO_BACKSLASH_ESCAPES (fixture "mysql_nbe", label mysql_nbe), as test
# <name>_no_backslash_escapes with ORV_TEST_MYSQL_NO_BACKSLASH_ESCAPES=1:
#   orv_mysql_tests_both_modes(<test-name>...)
# Test programs link orv_test_mysql for the MySqlTestDatabase helper, which
# gives each test a fresh database with the schema of schema/mysql/.

set(ORV_MYSQL_FIXTURE_DIR ${CMAKE_BINARY_DIR}/mysql-fixture)
set(ORV_MYSQL_FIXTURE_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/mysql-fixture)
set(ORV_MYSQL_SCHEMA_DIR ${PROJECT_SOURCE_DIR}/schema/mysql)

# A server of its own for the CTest fixture <fixture>, its state in <dir>;
# NO_BACKSLASH_ESCAPES after the two gives it the second SQL mode.
function(orv_mysql_server fixture dir)
  set(mode_env "")
  if("NO_BACKSLASH_ESCAPES" IN_LIST ARGN)
    set(mode_env "ORV_MYSQL_NO_BACKSLASH_ESCAPES=1")
  endif()
  add_test(NAME ${fixture}_fixture_setup
           COMMAND bash ${ORV_MYSQL_FIXTURE_SCRIPT} start ${dir})
  add_test(NAME ${fixture}_fixture_cleanup
           COMMAND bash ${ORV_MYSQL_FIXTURE_SCRIPT} stop ${dir})
  set_tests_properties(${fixture}_fixture_setup PROPERTIES
    FIXTURES_SETUP ${fixture} LABELS mysql TIMEOUT 300
    ENVIRONMENT "ORV_MYSQL_SCHEMA_DIR=${ORV_MYSQL_SCHEMA_DIR};${mode_env}")
  set_tests_properties(${fixture}_fixture_cleanup PROPERTIES
    FIXTURES_CLEANUP ${fixture} LABELS mysql TIMEOUT 180)
endfunction()

orv_mysql_server(mysql ${ORV_MYSQL_FIXTURE_DIR})
set(ORV_MYSQL_NBE_FIXTURE_DIR ${CMAKE_BINARY_DIR}/mysql-nbe-fixture)
orv_mysql_server(mysql_nbe ${ORV_MYSQL_NBE_FIXTURE_DIR} NO_BACKSLASH_ESCAPES)

# Tests on the server of <fixture> in <dir> (by default the shared one).
function(orv_mysql_tests_on fixture dir)
  foreach(test IN LISTS ARGN)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${fixture})
    set_property(TEST ${test} APPEND PROPERTY LABELS mysql)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "ORV_TEST_MYSQL_CNF=${dir}/connection.cnf")
  endforeach()
endfunction()

function(orv_mysql_tests)
  orv_mysql_tests_on(mysql ${ORV_MYSQL_FIXTURE_DIR} ${ARGN})
endfunction()

# The tests of programs already registered with orv_mysql_tests, once more
# on the server without backslash escapes.
function(orv_mysql_tests_both_modes)
  foreach(program IN LISTS ARGN)
    orv_gtest_entries(${program} entries)
    foreach(test IN LISTS entries)
      orv_mysql_twin(${program} ${test})
    endforeach()
  endforeach()
endfunction()

function(orv_mysql_twin program test)
  set(twin ${test}_no_backslash_escapes)
  add_test(NAME ${twin} COMMAND ${program})
  get_test_property(${test} ENVIRONMENT env)
  get_test_property(${test} TIMEOUT timeout)
  get_test_property(${test} COST cost)
  list(FILTER env EXCLUDE REGEX "^(ORV_RUNTIME_DIR|ORV_TEST_MYSQL_CNF)=")
  set_tests_properties(${twin} PROPERTIES
    ENVIRONMENT "${env};ORV_RUNTIME_DIR=${CMAKE_BINARY_DIR}/runtime/${twin};ORV_TEST_MYSQL_NO_BACKSLASH_ESCAPES=1"
    TIMEOUT ${timeout}
    LABELS "mysql;mysql_nbe")
  if(cost)
    set_tests_properties(${twin} PROPERTIES COST ${cost})
  endif()
  orv_mysql_tests_on(mysql_nbe ${ORV_MYSQL_NBE_FIXTURE_DIR} ${twin})
endfunction()

add_library(orv_test_mysql STATIC
  ${PROJECT_SOURCE_DIR}/tests/support/mysql_test_db.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/sql_script.cpp)
find_package(MariaDB REQUIRED)
target_include_directories(orv_test_mysql PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(orv_test_mysql PUBLIC MariaDB::MariaDB orv_test_paths)
