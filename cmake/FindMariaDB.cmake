# MariaDB Connector/C, the MySQL client API: imported target MariaDB::MariaDB.
# Found through pkg-config (libmariadb), else by its header and library.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(PC_MariaDB QUIET libmariadb)
endif()
find_path(MariaDB_INCLUDE_DIR mysql.h
  HINTS ${PC_MariaDB_INCLUDE_DIRS} PATH_SUFFIXES mariadb mysql)
find_library(MariaDB_LIBRARY NAMES mariadb mariadbclient
  HINTS ${PC_MariaDB_LIBRARY_DIRS})

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MariaDB REQUIRED_VARS MariaDB_LIBRARY MariaDB_INCLUDE_DIR)
if(MariaDB_FOUND AND NOT TARGET MariaDB::MariaDB)
  add_library(MariaDB::MariaDB UNKNOWN IMPORTED)
  set_target_properties(MariaDB::MariaDB PROPERTIES
    IMPORTED_LOCATION ${MariaDB_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${MariaDB_INCLUDE_DIR})
endif()
mark_as_advanced(MariaDB_INCLUDE_DIR MariaDB_LIBRARY)
