# The whole policy of the settings tests (catalogues and samples of every
# section), the private server installation of the test support (header
# only), and the SQLite C API for the floor.
find_package(GTest REQUIRED)
find_package(SQLite3 REQUIRED)
set(polsett_tests ${PROJECT_SOURCE_DIR}/tests/mirelund/polsett)
target_sources(mirelund_whole_policy PRIVATE
  ${polsett_tests}/whole_policy_data.cpp ${polsett_tests}/section_samples.cpp
  ${polsett_tests}/dlp_test_data.cpp ${polsett_tests}/device_catalogue_data.cpp)
target_include_directories(mirelund_whole_policy PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/support ${polsett_tests})
target_link_libraries(mirelund_whole_policy PRIVATE GTest::gtest SQLite::SQLite3)
