# Installing the programs: each real binary goes to libexec/gourdfall/, and bin/ gets a
# launcher that runs it inside share/gourdfall/, where data/ and sdr/ are, so the show
# reads its files by their relative names from wherever it was started.
include_guard(DIRECTORY)
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/gourdfall_package.cmake)

set(GOURDFALL_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/gourdfall)
set(GOURDFALL_LIBEXEC_DIR ${CMAKE_INSTALL_LIBEXECDIR}/gourdfall)
set(GOURDFALL_DIST_DIR ${CMAKE_CURRENT_LIST_DIR}/../dist)

# Where the project lives: the AppStream id is its host name reversed (org.example.gourdfall),
# and the screenshot the metainfo names is dist/gourdfall-screenshot.jpg published there.
set(GOURDFALL_HOMEPAGE "https://gourdfall.example.org" CACHE STRING
  "The project's home page, which names its AppStream id and holds its screenshot")
string(REGEX REPLACE "^[a-z]+://([^/:]+).*$" "\\1" gourdfall_host "${GOURDFALL_HOMEPAGE}")
string(REPLACE "." ";" gourdfall_host "${gourdfall_host}")
list(REVERSE gourdfall_host)
list(JOIN gourdfall_host "." GOURDFALL_APPSTREAM_ID)

# a manual page: dist/man/<name>.<section>.in with the version filled in, compressed as
# distributions ship them
function(gourdfall_install_man name section)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${name}.${section})
  configure_file(${GOURDFALL_DIST_DIR}/man/${name}.${section}.in ${page} @ONLY)
  find_program(GZIP gzip REQUIRED)
  execute_process(COMMAND ${GZIP} -9nc ${page} OUTPUT_FILE ${page}.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT programs)
endfunction()

# gourdfall_install_program(target [section]): installs target with its launcher, made from
# dist/launcher.sh.in, and its manual page of that section
function(gourdfall_install_program target)
  if(ARGC GREATER 1)
    gourdfall_install_man(${target} ${ARGV1})
  endif()
  # built with BUILD_SHARED_LIBS, it finds the libraries in the prefix's lib/
  file(RELATIVE_PATH program_to_lib /${GOURDFALL_LIBEXEC_DIR} /${CMAKE_INSTALL_LIBDIR})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH ${GOURDFALL_ORIGIN}/${program_to_lib})
  install(TARGETS ${target} RUNTIME DESTINATION ${GOURDFALL_LIBEXEC_DIR} COMPONENT programs)
  # the launcher finds the rest of the tree from its own folder, so the prefix can move
  file(RELATIVE_PATH bin_to_share /${CMAKE_INSTALL_BINDIR} /${GOURDFALL_SHARE_DIR})
  file(RELATIVE_PATH bin_to_program /${CMAKE_INSTALL_BINDIR} /${GOURDFALL_LIBEXEC_DIR}/${target})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/launchers/${target})
  configure_file(${GOURDFALL_DIST_DIR}/launcher.sh.in ${script} @ONLY)
  install(PROGRAMS ${script} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
endfunction()

# the show's run-time files, its desktop entry and its icon, once per build
function(gourdfall_install_show_data)
  get_property(done GLOBAL PROPERTY GOURDFALL_SHOW_DATA)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY GOURDFALL_SHOW_DATA TRUE)
  set(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..)
  install(DIRECTORY ${root}/data ${root}/sdr DESTINATION ${GOURDFALL_SHARE_DIR} COMPONENT programs)
  install(FILES ${GOURDFALL_DIST_DIR}/gourdfall.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT programs)
  install(FILES ${GOURDFALL_DIST_DIR}/gourdfall.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps COMPONENT programs)
  set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/${GOURDFALL_APPSTREAM_ID}.metainfo.xml)
  configure_file(${GOURDFALL_DIST_DIR}/gourdfall.metainfo.xml.in ${metainfo} @ONLY)
  install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT programs)
endfunction()
