# The shared benchmark header, the whole policy of the settings tests
# (catalogues and samples of every section, the test support's SYSTEMTIME
# maker), the DLP catalogues of the DLP benchmark, and the SQLite C API for
# the floors.
include(${CMAKE_CURRENT_SOURCE_DIR}/support/mirelund_bench.cmake)
find_package(GTest REQUIRED)
find_package(SQLite3 REQUIRED)
set(polsett_tests ${PROJECT_SOURCE_DIR}/tests/mirelund/polsett)
target_sources(mirelund_policy_settings PRIVATE
  ${polsett_tests}/whole_policy_data.cpp ${polsett_tests}/section_samples.cpp
  ${polsett_tests}/dlp_test_data.cpp ${polsett_tests}/device_catalogue_data.cpp)
target_include_directories(mirelund_policy_settings PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/support ${polsett_tests})
target_link_libraries(mirelund_policy_settings PRIVATE GTest::gtest SQLite::SQLite3)
