# The shared surroundings of the test programs (temporary folder, scoped
# environment variables, private server installation): header only, see
# tests/support/orv_test_env.h. The benchmarks that build a private
# installation use it too, also in a build without the tests.
include_guard(GLOBAL)
find_package(GTest REQUIRED)
add_library(orv_test_env INTERFACE)
target_include_directories(orv_test_env INTERFACE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(orv_test_env INTERFACE orvplatform GTest::gtest)

# The build's and the checkout's folders, in one generated source
# (tests/support/test_paths.h): the only test object that differs between
# two checkouts of the same tree.
set(ORV_TEST_BIN_DIR ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
configure_file(${CMAKE_CURRENT_LIST_DIR}/orv_test_paths.cpp.in
  ${CMAKE_BINARY_DIR}/generated/orv_test_paths.cpp @ONLY)
add_library(orv_test_paths STATIC ${CMAKE_BINARY_DIR}/generated/orv_test_paths.cpp)
target_include_directories(orv_test_paths PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(orv_test_env INTERFACE orv_test_paths)
