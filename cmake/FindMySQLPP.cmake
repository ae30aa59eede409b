# MySQL++, the C++ client library over MariaDB Connector/C: imported target
# MySQLPP::MySQLPP. It ships no pkg-config file; its headers include the
# client API's mysql.h, so the target carries MariaDB::MariaDB.
find_package(MariaDB REQUIRED)
find_path(MySQLPP_INCLUDE_DIR mysql++.h PATH_SUFFIXES mysql++)
find_library(MySQLPP_LIBRARY NAMES mysqlpp)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MySQLPP REQUIRED_VARS MySQLPP_LIBRARY MySQLPP_INCLUDE_DIR)
if(MySQLPP_FOUND AND NOT TARGET MySQLPP::MySQLPP)
  add_library(MySQLPP::MySQLPP UNKNOWN IMPORTED)
  set_target_properties(MySQLPP::MySQLPP PROPERTIES
    IMPORTED_LOCATION ${MySQLPP_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${MySQLPP_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES MariaDB::MariaDB)
endif()
mark_as_advanced(MySQLPP_INCLUDE_DIR MySQLPP_LIBRARY)
