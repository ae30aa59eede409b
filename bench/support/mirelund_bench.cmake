# What every benchmark of the database library needs beside its core: the
# shared header (bench/support/mirelund_bench.h).
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
