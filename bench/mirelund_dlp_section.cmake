# The private server installation of the test support (header only), and
# the SQLite C API for the floor.
find_package(GTest REQUIRED)
find_package(SQLite3 REQUIRED)
target_include_directories(mirelund_dlp_section PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(mirelund_dlp_section PRIVATE GTest::gtest SQLite::SQLite3)
