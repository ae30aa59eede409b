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
# Test programs link orv_test_mysql for the MySqlTestDatabase helper, which
# gives each test a fresh database with the schema of schema/mysql/.

set(ORV_MYSQL_FIXTURE_DIR ${CMAKE_BINARY_DIR}/mysql-fixture)
set(ORV_MYSQL_FIXTURE_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/mysql-fixture)
set(ORV_MYSQL_SCHEMA_DIR ${PROJECT_SOURCE_DIR}/schema/mysql)

# A server of its own for the CTest fixture <fixture>, its state in <dir>.
function(orv_mysql_server fixture dir)
  add_test(NAME ${fixture}_fixture_setup
           COMMAND bash ${ORV_MYSQL_FIXTURE_SCRIPT} start ${dir})
  add_test(NAME ${fixture}_fixture_cleanup
           COMMAND bash ${ORV_MYSQL_FIXTURE_SCRIPT} stop ${dir})
  set_tests_properties(${fixture}_fixture_setup PROPERTIES
    FIXTURES_SETUP ${fixture} LABELS mysql TIMEOUT 300
    ENVIRONMENT "ORV_MYSQL_SCHEMA_DIR=${ORV_MYSQL_SCHEMA_DIR}")
  set_tests_properties(${fixture}_fixture_cleanup PROPERTIES
    FIXTURES_CLEANUP ${fixture} LABELS mysql TIMEOUT 180)
endfunction()

orv_mysql_server(mysql ${ORV_MYSQL_FIXTURE_DIR})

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

add_library(orv_test_mysql STATIC
  ${PROJECT_SOURCE_DIR}/tests/support/mysql_test_db.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/sql_script.cpp)
find_package(MariaDB REQUIRED)
target_include_directories(orv_test_mysql PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(orv_test_mysql PUBLIC MariaDB::MariaDB)
target_compile_definitions(orv_test_mysql PRIVATE
  ORV_MYSQL_SCHEMA_DIR="${ORV_MYSQL_SCHEMA_DIR}")
