# The program that makes every table of "rizuvu.db" (bench/support/schema_tables.h).
add_dependencies(${name} lodestow_schema)
target_compile_definitions(${name} PRIVATE ORV_SCHEMA_PROGRAM="$<TARGET_FILE:lodestow_schema>")
