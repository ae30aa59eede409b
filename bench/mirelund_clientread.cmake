# The client-read benchmark starts its own MariaDB server with
# scripts/mysql-fixture and sets up a private server installation with the
# helpers the tests use (tests/support), so it builds their sources in.
find_package(GTest REQUIRED)
find_package(MariaDB REQUIRED)
target_sources(mirelund_clientread PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/support/mysql_test_db.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/sql_script.cpp)
target_include_directories(mirelund_clientread PRIVATE
  ${PROJECT_SOURCE_DIR}/bench/support
  ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/mirelund/support)
target_link_libraries(mirelund_clientread PRIVATE GTest::gtest MariaDB::MariaDB)
