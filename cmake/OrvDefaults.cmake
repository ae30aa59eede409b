# The built-in defaults of the installation settings, used when the matching
# environment variable is not set (README, "Installation settings"). They
# reach the code through the generated header orv_defaults.h.
set(ORV_DEFAULT_REGISTRY_FILE "/etc/orv/registry.ini" CACHE STRING
  "Registry store used when ORV_REGISTRY_FILE is not set")
set(ORV_DEFAULT_RUNTIME_DIR "/dev/shm/orv" CACHE STRING
  "Folder of the machine-wide named objects when ORV_RUNTIME_DIR is not set (/tmp/orv when its parent folder is missing)")
set(ORV_DEFAULT_LODESTOW_LOG_FILE "/var/log/orv/lodestow.log" CACHE STRING
  "The export tool's log file when ORV_LODESTOW_LOG_FILE is not set")
set(ORV_DEFAULT_LODESTOW_7ZIP "/usr/bin/7zz" CACHE STRING
  "The archiver the export tool runs when ORV_LODESTOW_7ZIP is not set")

foreach(var ORV_DEFAULT_REGISTRY_FILE ORV_DEFAULT_RUNTIME_DIR ORV_DEFAULT_LODESTOW_LOG_FILE
            ORV_DEFAULT_LODESTOW_7ZIP)
  if(NOT IS_ABSOLUTE "${${var}}")
    message(FATAL_ERROR "${var} must be an absolute path, not '${${var}}'")
  endif()
endforeach()

if(NOT EXISTS "${ORV_DEFAULT_LODESTOW_7ZIP}")
  message(WARNING "7-Zip is missing: ${ORV_DEFAULT_LODESTOW_7ZIP} does not exist. "
    "lodestow exports but cannot make Export.zip (exit status 4) until it is "
    "installed (Debian package 7zip) or ORV_LODESTOW_7ZIP names it; the archive "
    "tests fail without it.")
endif()

set(ORV_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/orv_defaults.h.in
  ${ORV_GENERATED_INCLUDE_DIR}/orv_defaults.h @ONLY)
