# `cpack -G DEB` in a build folder: the libraries (libgourdfall1), what building against them
# takes (libgourdfall-dev) and the programs with their data (gourdfall), each depending on
# what its binaries link (dpkg-shlibdeps). Meant for a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_SHARED_LIBS=ON -DCMAKE_SKIP_INSTALL_RPATH=ON; a static
# build makes the last two alone.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(GOURDFALL_MAINTAINER "The gourdfall authors <gourdfall@example.org>" CACHE STRING
  "Who maintains the Debian packages (name <address>)")

# the library package carries the sonames' number, the major version
string(REGEX MATCH "^[0-9]+" gourdfall_soversion ${PROJECT_VERSION})
set(gourdfall_deb_packages libs libgourdfall${gourdfall_soversion} dev libgourdfall-dev
  programs gourdfall)
set(CPACK_COMPONENTS_ALL libs dev programs)
if(NOT BUILD_SHARED_LIBS)
  set(CPACK_COMPONENTS_ALL dev programs)
endif()

# what Debian asks of every package: the licence as its copyright file, and a changelog
# (changelog.gz, the package being native); left out of a plain install, which has
# share/doc/gourdfall/LICENSE
set(changelog ${CMAKE_BINARY_DIR}/debian/changelog)
string(TIMESTAMP now "%a, %d %b %Y %H:%M:%S +0000" UTC)
list(LENGTH gourdfall_deb_packages count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET gourdfall_deb_packages ${i} component)
  list(GET gourdfall_deb_packages ${j} package)
  string(TOUPPER ${component} COMPONENT)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${package})
  set(doc ${CMAKE_INSTALL_DATADIR}/doc/${package})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE RENAME copyright DESTINATION ${doc}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
  file(WRITE ${changelog}-${package}
    "${package} (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
    "  * Release ${PROJECT_VERSION}.\n\n -- ${GOURDFALL_MAINTAINER}  ${now}\n")
  find_program(GZIP gzip REQUIRED)
  execute_process(COMMAND ${GZIP} -9nc ${changelog}-${package}
    OUTPUT_FILE ${changelog}-${package}.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${changelog}-${package}.gz RENAME changelog.gz DESTINATION ${doc}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_PACKAGE_NAME gourdfall)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The gourdfall authors")
set(CPACK_PACKAGE_CONTACT ${GOURDFALL_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${GOURDFALL_HOMEPAGE})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# the programs' own libraries are found in the build, and come from libgourdfall1
get_property(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS GLOBAL PROPERTY GOURDFALL_LIBRARY_DIRS)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_LIBS_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_LIBS_DESCRIPTION "libraries of the gourdfall demo
Vector math (linea), images (picta), the demo timeline (dsys), a timer,
streaming audio, bounding volumes, procedural noise, image painting and a
small OpenGL engine, as shared libraries.")
# which package provides each soname, for the packages linking them, and ldconfig run by
# dpkg's trigger (CPack's scripts call it too: redundant, and harmless)
set(shlibs "")
get_property(libraries GLOBAL PROPERTY GOURDFALL_LIBRARIES)
foreach(library ${libraries})
  string(APPEND shlibs "libgourdfall-${library} ${gourdfall_soversion} "
    "libgourdfall${gourdfall_soversion} (>= ${PROJECT_VERSION})\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/debian/shlibs "${shlibs}")
file(WRITE ${CMAKE_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIBS_PACKAGE_CONTROL_EXTRA
  ${CMAKE_BINARY_DIR}/debian/shlibs ${CMAKE_BINARY_DIR}/debian/triggers)

set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION "development files for the gourdfall libraries
Headers, CMake package files (find_package(gourdfall)) and pkg-config
modules (gourdfall-<library>) for building against the gourdfall demo's
libraries.")
set(CPACK_COMPONENT_DEV_DEPENDS libs)
# what the headers and the package's config find in turn
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libpng-dev, libjpeg-dev, libgl-dev, libglu1-mesa-dev, \
libglew-dev, libopenal-dev, libvorbis-dev, pkgconf | pkg-config")

# a show to watch rather than a game to play, and its programs stay in bin/
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "real-time demo: a night scene with a glowing pumpkin
A procedurally modelled and painted pumpkin, twenty smaller ones spiralling
around it on a noise terrain, a spot-lit shader and an additive glow, and a
camera that swings to a timeline, with a looping Ogg Vorbis soundtrack.
gourdfall-capture renders the show offline to a video or PNG frames.")
# ffmpeg encodes the capture's videos; it is run, not linked
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "ffmpeg")
if(BUILD_SHARED_LIBS)
  set(CPACK_COMPONENT_PROGRAMS_DEPENDS libs)
endif()

include(CPack)
