# What every benchmark of the database library needs beside its core: the
# shared header (bench/support/mirelund_bench.h) and the script that starts a
# private MariaDB server.
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(${name} PRIVATE
  ORV_MYSQL_FIXTURE_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/mysql-fixture")
