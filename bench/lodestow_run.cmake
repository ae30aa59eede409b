# The programs of the build it runs (the tool, the seeding and schema
# programs, the stand-in library) and the script that starts a private
# MariaDB server.
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(${name} PRIVATE
  LODESTOW_BENCH_BIN_DIR="$<TARGET_FILE_DIR:lodestow>"
  LODESTOW_MYSQL_FIXTURE_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/mysql-fixture")
add_dependencies(${name} lodestow lodestow_seed lodestow_schema hestoril)
