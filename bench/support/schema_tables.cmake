# The program that makes every table of "rizuvu.db" (bench/support/schema_tables.h).
add_dependencies(${name} lodestow_schema)
