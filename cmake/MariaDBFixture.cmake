# Private MariaDB server for the tests that need MySQL.
#
# CTest starts it once before the first test of the fixture "mysql" and stops
# it after the last one, also when tests failed. Tests register with
#   orv_mysql_tests(<test-name>...)
# and find the connection details in the file named by ORV_TEST_MYSQL_CNF.
# Test programs link orv_test_mysql for the MySqlTestDatabase helper, which
# gives each test a fresh database with the schema of schema/mysql/.

set(ORV_MYSQL_FIXTURE_DIR ${CMAKE_BINARY_DIR}/mysql-fixture)
set(ORV_MYSQL_FIXTURE_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/mysql-fixture)
set(ORV_MYSQL_SCHEMA_DIR ${PROJECT_SOURCE_DIR}/schema/mysql)

add_test(NAME mysql_fixture_setup
         COMMAND bash ${ORV_MYSQL_FIXTURE_SCRIPT} start ${ORV_MYSQL_FIXTURE_DIR})
add_test(NAME mysql_fixture_cleanup
         COMMAND bash ${ORV_MYSQL_FIXTURE_SCRIPT} stop ${ORV_MYSQL_FIXTURE_DIR})
set_tests_properties(mysql_fixture_setup PROPERTIES
  FIXTURES_SETUP mysql LABELS mysql TIMEOUT 300
  ENVIRONMENT "ORV_MYSQL_SCHEMA_DIR=${ORV_MYSQL_SCHEMA_DIR}")
set_tests_properties(mysql_fixture_cleanup PROPERTIES
  FIXTURES_CLEANUP mysql LABELS mysql TIMEOUT 180)

function(orv_mysql_tests)
  foreach(test IN LISTS ARGN)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED mysql)
    set_property(TEST ${test} APPEND PROPERTY LABELS mysql)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "ORV_TEST_MYSQL_CNF=${ORV_MYSQL_FIXTURE_DIR}/connection.cnf")
  endforeach()
endfunction()

add_library(orv_test_mysql STATIC
  ${PROJECT_SOURCE_DIR}/tests/support/mysql_test_db.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/sql_script.cpp)
find_package(MariaDB REQUIRED)
target_include_directories(orv_test_mysql PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(orv_test_mysql PUBLIC MariaDB::MariaDB)
target_compile_definitions(orv_test_mysql PRIVATE
  ORV_MYSQL_SCHEMA_DIR="${ORV_MYSQL_SCHEMA_DIR}")
