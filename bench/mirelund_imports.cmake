# The shared benchmark header, and the SQLite C API through which the
# servers' rows are laid down.
include(${CMAKE_CURRENT_SOURCE_DIR}/support/mirelund_bench.cmake)
find_package(SQLite3 REQUIRED)
target_link_libraries(mirelund_imports PRIVATE SQLite::SQLite3)
# The policy table set of the exports, as the import tests lay rows down
# in it (the library's table creators are no face of it).
set(acpolset_tests ${PROJECT_SOURCE_DIR}/tests/mirelund/acpolset)
target_sources(mirelund_imports PRIVATE ${acpolset_tests}/policy_table_set.cpp)
target_include_directories(mirelund_imports PRIVATE ${acpolset_tests})
