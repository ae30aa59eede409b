# The hand-built settings records of the tool's tests.
target_include_directories(lodestow_export PRIVATE ${PROJECT_SOURCE_DIR}/tests/lodestow)
target_include_directories(lodestow_export PRIVATE ${PROJECT_SOURCE_DIR})
