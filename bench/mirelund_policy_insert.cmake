include(${CMAKE_CURRENT_SOURCE_DIR}/support/mirelund_bench.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/support/schema_tables.cmake)
