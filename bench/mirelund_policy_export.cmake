# The private installation of the test support (which speaks GoogleTest),
# and SQLite's C API for the floor.
include(OrvTestEnv)
find_package(SQLite3 REQUIRED)
target_link_libraries(mirelund_policy_export PRIVATE orv_test_env GTest::gtest SQLite::SQLite3)
include(${CMAKE_CURRENT_SOURCE_DIR}/support/schema_tables.cmake)
