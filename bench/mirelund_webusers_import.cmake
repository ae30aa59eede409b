include(${CMAKE_CURRENT_SOURCE_DIR}/support/mirelund_bench.cmake)
