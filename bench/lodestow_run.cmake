# The programs of the build it runs (the tool, the seeding and schema
# programs, the stand-in library) and the script that starts a private
# MariaDB server.
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(${name} lodestow lodestow_seed lodestow_schema hestoril)
