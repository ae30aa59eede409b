# The shared surroundings of the test programs (temporary folder, scoped
# environment variables, private server installation): header only, see
# tests/support/orv_test_env.h. The benchmarks that build a private
# installation use it too, also in a build without the tests.
include_guard(GLOBAL)
find_package(GTest REQUIRED)
add_library(orv_test_env INTERFACE)
target_include_directories(orv_test_env INTERFACE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(orv_test_env INTERFACE orvplatform GTest::gtest)
