# Packaging of the libraries: consumers see a folder holding only a target's public
# headers, and each library installs with a CMake package config and a pkg-config file.
include_guard(GLOBAL)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# gourdfall_sibling(name path): makes gourdfall::<name> available when a library folder is
# built on its own: from this build, from an installed package, or else from the tree
# (path is the sibling's folder, or the .cmake file that defines it).
function(gourdfall_sibling name path)
  if(TARGET gourdfall::${name})
    return()
  endif()
  find_package(${name} CONFIG QUIET)
  if(${name}_FOUND)
    return()
  endif()
  if(IS_DIRECTORY ${path})
    add_subdirectory(${path} ${CMAKE_BINARY_DIR}/siblings/${name})
  else()
    include(${path})
  endif()
endfunction()

# gourdfall_public_headers(name header ...): the target's consumers see copies of these
# headers, so one it does not list cannot be reached through it; its own sources
# include each other in place.
function(gourdfall_public_headers name)
  set(include_dir ${CMAKE_BINARY_DIR}/include/${name})
  foreach(header ${ARGN})
    get_filename_component(header_name ${header} NAME)
    configure_file(${header} ${include_dir}/${header_name} COPYONLY)
    # the include map's record of whose header this is
    get_filename_component(header ${header} ABSOLUTE)
    set_property(TARGET ${name} APPEND PROPERTY GOURDFALL_HEADERS ${header})
  endforeach()
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${include_dir}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${name}>)
endfunction()

# gourdfall_package(name DESCRIPTION text HEADERS a.h ... [DEPENDENCIES package ...]
#                   [PKG_CHECK prefix module] [PC_REQUIRES module ...] [PC_LIBS flag ...])
# Gives the static library <name> its public headers and gourdfall::<name> alias, and
# installs it with its headers under include/<name>/. DEPENDENCIES are found by the
# package config through find_dependency; PKG_CHECK recreates a PkgConfig:: target there.
function(gourdfall_package name)
  cmake_parse_arguments(P "" "DESCRIPTION" "HEADERS;DEPENDENCIES;PKG_CHECK;PC_REQUIRES;PC_LIBS"
    ${ARGN})

  set(headers "")
  foreach(header ${P_HEADERS})
    get_filename_component(header ${header} ABSOLUTE)
    list(APPEND headers ${header})
  endforeach()
  gourdfall_public_headers(${name} ${headers})
  target_compile_features(${name} PUBLIC cxx_std_17)
  add_library(gourdfall::${name} ALIAS ${name})

  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  install(TARGETS ${name} EXPORT ${name}Targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${name})
  install(EXPORT ${name}Targets NAMESPACE gourdfall:: DESTINATION ${config_dir})

  set(config_dependencies "")
  foreach(dependency ${P_DEPENDENCIES})
    string(APPEND config_dependencies "find_dependency(${dependency})\n")
  endforeach()
  if(P_PKG_CHECK)
    list(GET P_PKG_CHECK 0 pkg_prefix)
    list(GET P_PKG_CHECK 1 pkg_module)
    string(APPEND config_dependencies "find_dependency(PkgConfig)\n"
      "if(NOT TARGET PkgConfig::${pkg_prefix})\n"
      "  pkg_check_modules(${pkg_prefix} REQUIRED IMPORTED_TARGET ${pkg_module})\n"
      "endif()\n")
  endif()
  # the same config serves the build tree: find_package(<name>) with <build>/packages on
  # CMAKE_PREFIX_PATH sees what the targets in this build show their consumers
  set(package_dir ${CMAKE_BINARY_DIR}/packages/${name})
  export(EXPORT ${name}Targets NAMESPACE gourdfall:: FILE ${package_dir}/${name}Targets.cmake)
  configure_package_config_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package-config.cmake.in
    ${package_dir}/${name}Config.cmake INSTALL_DESTINATION ${config_dir})
  write_basic_package_version_file(${package_dir}/${name}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${package_dir}/${name}Config.cmake ${package_dir}/${name}ConfigVersion.cmake
    DESTINATION ${config_dir})

  # static libraries: everything they need goes into Requires and Libs, not the .private fields
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH pc_prefix /${pc_dir} /)
  string(REGEX REPLACE "/$" "" pc_prefix ${pc_prefix})
  string(REPLACE ";" " " pc_requires "${P_PC_REQUIRES}")
  string(REPLACE ";" " " pc_libs "${P_PC_LIBS}")
  set(description ${P_DESCRIPTION})
  set(pc_file ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${name}.pc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package.pc.in ${pc_file} @ONLY)
  install(FILES ${pc_file} DESTINATION ${pc_dir})
endfunction()
