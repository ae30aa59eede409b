# The shared benchmark header, and the SQLite C API through which the
# servers' rows are laid down.
include(${CMAKE_CURRENT_SOURCE_DIR}/support/mirelund_bench.cmake)
find_package(SQLite3 REQUIRED)
target_link_libraries(mirelund_imports PRIVATE SQLite::SQLite3)
