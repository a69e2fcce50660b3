# Packaging of the libraries: consumers see a folder holding only a target's public
# headers, and every library installs as a component of the one CMake package
# "gourdfall" (find_package(gourdfall 1.1 COMPONENTS picta), target gourdfall::picta) and
# as the pkg-config module gourdfall-<library>. Installed files all sit under a path
# carrying the project's name, so none can clash with another package's.
# variables are per directory: every folder that includes this file gets them
include_guard(DIRECTORY)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# the top-level project's version; a library folder built alone reads it from there
if(DEFINED gourdfall_VERSION)
  set(GOURDFALL_VERSION ${gourdfall_VERSION})
else()
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt gourdfall_project_line
    REGEX "^project\\(gourdfall VERSION ")
  string(REGEX MATCH "VERSION ([0-9.]+)" gourdfall_project_line "${gourdfall_project_line}")
  set(GOURDFALL_VERSION ${CMAKE_MATCH_1})
endif()
# the soname changes with the major version, as the package's compatibility does
string(REGEX MATCH "^[0-9]+" GOURDFALL_SOVERSION ${GOURDFALL_VERSION})
set(GOURDFALL_CONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/gourdfall)
set(GOURDFALL_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/gourdfall)
# where a shared library looks for its siblings: its own folder
set(GOURDFALL_ORIGIN $ORIGIN)
if(APPLE)
  set(GOURDFALL_ORIGIN @loader_path)
endif()
# the package as the build tree shows it: put <build>/packages on CMAKE_PREFIX_PATH
set(GOURDFALL_BUILD_PACKAGE_DIR ${CMAKE_BINARY_DIR}/packages/gourdfall)

# gourdfall_sibling(name path): makes gourdfall::<name> available when a library folder is
# built on its own: from this build, from an installed package, or else from the tree
# (path is the sibling's folder, or the .cmake file that defines it).
function(gourdfall_sibling name path)
  if(TARGET gourdfall::${name})
    return()
  endif()
  find_package(gourdfall ${GOURDFALL_VERSION} CONFIG QUIET COMPONENTS ${name})
  if(TARGET gourdfall::${name})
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
    $<INSTALL_INTERFACE:${GOURDFALL_INCLUDE_DIR}/${name}>)
endfunction()

# The package's own config, written once per build: it loads the components asked for
# (all installed ones when none are named), each from its own file beside it.
function(gourdfall_package_config)
  get_property(done GLOBAL PROPERTY GOURDFALL_PACKAGE_CONFIG)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY GOURDFALL_PACKAGE_CONFIG TRUE)
  set(dir ${GOURDFALL_BUILD_PACKAGE_DIR})
  configure_package_config_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package-config.cmake.in
    ${dir}/gourdfallConfig.cmake INSTALL_DESTINATION ${GOURDFALL_CONFIG_DIR})
  write_basic_package_version_file(${dir}/gourdfallConfigVersion.cmake
    VERSION ${GOURDFALL_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${dir}/gourdfallConfig.cmake ${dir}/gourdfallConfigVersion.cmake
    DESTINATION ${GOURDFALL_CONFIG_DIR} COMPONENT dev)
  # the licence travels with every installed library
  install(FILES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../LICENSE
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/gourdfall COMPONENT licence)
endfunction()

# gourdfall_package(name DESCRIPTION text HEADERS a.h ... [COMPONENTS library ...]
#                   [DEPENDENCIES package ...] [PKG_CHECK prefix module]
#                   [PC_REQUIRES module ...] [PC_LIBS flag ...])
# Gives the library <name> (static, or shared with BUILD_SHARED_LIBS) its public headers,
# its gourdfall::<name> alias and the file name gourdfall-<name>, and installs it with its
# headers under include/gourdfall/<name>/. COMPONENTS are the package's other libraries it
# needs; DEPENDENCIES are found by its config through find_dependency; PKG_CHECK recreates
# a PkgConfig:: target there; PC_REQUIRES are other pkg-config modules.
function(gourdfall_package name)
  cmake_parse_arguments(P "" "DESCRIPTION"
    "HEADERS;COMPONENTS;DEPENDENCIES;PKG_CHECK;PC_REQUIRES;PC_LIBS" ${ARGN})

  set(headers "")
  foreach(header ${P_HEADERS})
    get_filename_component(header ${header} ABSOLUTE)
    list(APPEND headers ${header})
  endforeach()
  gourdfall_public_headers(${name} ${headers})
  # hidden by default: only what the public headers mark (<name>_api.h) is exported
  string(TOUPPER ${name} NAME)
  set(api_header ${CMAKE_BINARY_DIR}/include/${name}/${name}_api.h)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package_api.h.in ${api_header} @ONLY)
  list(APPEND headers ${api_header})
  target_compile_features(${name} PUBLIC cxx_std_17)
  # position-independent even when static, so users can link it into shared libraries;
  # a shared one finds its siblings in its own folder
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME gourdfall-${name}
    POSITION_INDEPENDENT_CODE ON
    VERSION ${GOURDFALL_VERSION}
    SOVERSION ${GOURDFALL_SOVERSION}
    INSTALL_RPATH ${GOURDFALL_ORIGIN}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  add_library(gourdfall::${name} ALIAS ${name})
  # where the packaging finds it before it is installed
  set_property(GLOBAL APPEND PROPERTY GOURDFALL_LIBRARY_DIRS ${CMAKE_CURRENT_BINARY_DIR})
  set_property(GLOBAL APPEND PROPERTY GOURDFALL_LIBRARIES ${name})

  gourdfall_package_config()
  # the shared library itself for its users, the rest for those who build against it
  install(TARGETS ${name} EXPORT ${name}Targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libs NAMELINK_COMPONENT dev
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT libs)
  install(FILES ${headers} DESTINATION ${GOURDFALL_INCLUDE_DIR}/${name} COMPONENT dev)
  set(targets_file gourdfall-${name}-targets.cmake)
  install(EXPORT ${name}Targets NAMESPACE gourdfall:: FILE ${targets_file}
    DESTINATION ${GOURDFALL_CONFIG_DIR} COMPONENT dev)
  export(EXPORT ${name}Targets NAMESPACE gourdfall::
    FILE ${GOURDFALL_BUILD_PACKAGE_DIR}/${targets_file})

  # the component's file: what it needs, then its targets
  set(component_dependencies "")
  foreach(component ${P_COMPONENTS})
    string(APPEND component_dependencies "gourdfall_component(${component})\n")
  endforeach()
  foreach(dependency ${P_DEPENDENCIES})
    string(APPEND component_dependencies "find_dependency(${dependency})\n")
  endforeach()
  if(P_PKG_CHECK)
    list(GET P_PKG_CHECK 0 pkg_prefix)
    list(GET P_PKG_CHECK 1 pkg_module)
    string(APPEND component_dependencies "find_dependency(PkgConfig)\n"
      "if(NOT TARGET PkgConfig::${pkg_prefix})\n"
      "  pkg_check_modules(${pkg_prefix} REQUIRED IMPORTED_TARGET ${pkg_module})\n"
      "endif()\n")
  endif()
  set(component_file ${GOURDFALL_BUILD_PACKAGE_DIR}/gourdfall-${name}.cmake)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package-component.cmake.in
    ${component_file} @ONLY)
  install(FILES ${component_file} DESTINATION ${GOURDFALL_CONFIG_DIR} COMPONENT dev)

  # a static library's dependencies go into Requires and Libs, so a plain
  # `pkg-config --libs` links it; a shared one links them itself, so they go into the
  # .private fields, which only `pkg-config --static` reads (and --cflags, for headers)
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH pc_prefix /${pc_dir} /)
  string(REGEX REPLACE "/$" "" pc_prefix ${pc_prefix})
  set(pc_requires "")
  foreach(component ${P_COMPONENTS})
    list(APPEND pc_requires gourdfall-${component})
  endforeach()
  set(pc_requires_private "")
  set(pc_libs "${P_PC_LIBS}")
  set(pc_libs_private "")
  get_target_property(type ${name} TYPE)
  if(type STREQUAL SHARED_LIBRARY)
    set(pc_requires_private ${P_PC_REQUIRES})
    set(pc_libs_private ${pc_libs})
    set(pc_libs "")
  else()
    list(APPEND pc_requires ${P_PC_REQUIRES})
  endif()
  foreach(field pc_requires pc_requires_private pc_libs pc_libs_private)
    string(REPLACE ";" " " ${field} "${${field}}")
  endforeach()
  set(description ${P_DESCRIPTION})
  set(pc_file ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/gourdfall-${name}.pc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package.pc.in ${pc_file} @ONLY)
  install(FILES ${pc_file} DESTINATION ${pc_dir} COMPONENT dev)
endfunction()
