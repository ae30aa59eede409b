# Versions, run-time search paths and installation of the deliverables.
#
#   orv_version_library(<target>)   VERSION and SOVERSION of a shared library
#                                   (the unversioned libX.so stays a link to
#                                   it, the name the programs load) and a
#                                   RUNPATH of $ORIGIN: the libraries of an
#                                   installation find each other beside them
#   orv_install_library(<target> [HEADERS <dir>...] [INCLUDE_SUBDIR <dir>]
#                       [PC_NAME <name>] [PC_REQUIRES <pc>...]
#                       [PC_REQUIRES_PRIVATE <pc>...] [PC_CFLAGS <flags>...]
#                       [DESCRIPTION <text>])
#                                   installs the library, the headers found in
#                                   each <dir> (under include/orv[/<subdir>]),
#                                   a pkg-config file and the CMake targets
#                                   file of the package "orv" (orv::<target>)
#   orv_install_program(<target>)   installs a program with a RUNPATH that
#                                   reaches the libraries from its folder
#   orv_install_package()           the package's configuration files, once
#                                   every library is declared
include_guard(GLOBAL)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORV_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/orv)
set(ORV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/orv)
set(ORV_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/orv)
set(ORV_PC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/orv-library.pc.in)
set(ORV_CONFIG_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/orvConfig.cmake.in)
# The libraries of the package, in the order their targets files load.
set_property(GLOBAL PROPERTY ORV_PACKAGE_LIBRARIES "")

# Every binary finds its libraries relative to itself, in the build's bin
# folder as in an installation: a copied or installed tree runs anywhere.
# RUNPATH (not RPATH), so LD_LIBRARY_PATH still comes first.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
add_link_options(-Wl,--enable-new-dtags)
file(RELATIVE_PATH ORV_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})

# The pkg-config files find the prefix from their own folder, so they stay
# right in a tree installed with `cmake --install --prefix DIR` or a DESTDIR
# and then moved; a folder set as an absolute path stays absolute.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ORV_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH orv_pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" orv_pc_to_prefix "${orv_pc_to_prefix}")
  set(ORV_PC_PREFIX "\${pcfiledir}/${orv_pc_to_prefix}")
endif()
# A folder of the installation as a pkg-config file names it.
function(orv_pc_folder out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
orv_pc_folder(ORV_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
orv_pc_folder(ORV_PC_INCLUDEDIR ${ORV_INSTALL_INCLUDEDIR})

function(orv_version_library name)
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    INSTALL_RPATH "$ORIGIN")
endfunction()

function(orv_install_program name)
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN/${ORV_BIN_TO_LIB}")
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

function(orv_install_library name)
  cmake_parse_arguments(ARG "" "INCLUDE_SUBDIR;PC_NAME;DESCRIPTION"
    "HEADERS;PC_REQUIRES;PC_REQUIRES_PRIVATE;PC_CFLAGS" ${ARGN})
  set(include_dir ${ORV_INSTALL_INCLUDEDIR})
  if(ARG_INCLUDE_SUBDIR)
    string(APPEND include_dir /${ARG_INCLUDE_SUBDIR})
  endif()
  install(TARGETS ${name} EXPORT orv-${name}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${ORV_INSTALL_INCLUDEDIR} ${include_dir})
  install(EXPORT orv-${name} NAMESPACE orv:: DESTINATION ${ORV_INSTALL_CMAKEDIR}
    FILE orv-${name}-targets.cmake)
  foreach(dir IN LISTS ARG_HEADERS)
    install(DIRECTORY ${dir} DESTINATION ${include_dir} FILES_MATCHING PATTERN "*.h")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ORV_PACKAGE_LIBRARIES ${name})

  # pkg-config: -l<output name>, the include folders, what it needs.
  set(PC_NAME ${name})
  if(ARG_PC_NAME)
    set(PC_NAME ${ARG_PC_NAME})
  endif()
  set(PC_DESCRIPTION "${ARG_DESCRIPTION}")
  set(PC_LIBRARY ${name})
  list(JOIN ARG_PC_REQUIRES ", " PC_REQUIRES)
  list(JOIN ARG_PC_REQUIRES_PRIVATE ", " PC_REQUIRES_PRIVATE)
  set(PC_CFLAGS "-I\${includedir}")
  if(ARG_INCLUDE_SUBDIR)
    string(APPEND PC_CFLAGS " -I\${includedir}/${ARG_INCLUDE_SUBDIR}")
  endif()
  foreach(flag IN LISTS ARG_PC_CFLAGS)
    string(APPEND PC_CFLAGS " ${flag}")
  endforeach()
  set(pc ${CMAKE_BINARY_DIR}/pkgconfig/${PC_NAME}.pc)
  configure_file(${ORV_PC_TEMPLATE} ${pc} @ONLY)
  install(FILES ${pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

function(orv_install_package)
  get_property(ORV_PACKAGE_LIBRARIES GLOBAL PROPERTY ORV_PACKAGE_LIBRARIES)
  set(dir ${CMAKE_BINARY_DIR}/cmake-package)
  configure_package_config_file(${ORV_CONFIG_TEMPLATE} ${dir}/orvConfig.cmake
    INSTALL_DESTINATION ${ORV_INSTALL_CMAKEDIR})
  write_basic_package_version_file(${dir}/orvConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${dir}/orvConfig.cmake ${dir}/orvConfigVersion.cmake
    DESTINATION ${ORV_INSTALL_CMAKEDIR})
endfunction()
