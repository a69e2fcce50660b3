# gourdfall-capture: the show rendered offline to an MP4 or PNG frames, with no display.
find_package(OpenGL REQUIRED COMPONENTS EGL)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# The engine globs src/*.cc: the capture's files are not part of it.
get_target_property(engine_files engine SOURCES)
list(FILTER engine_files EXCLUDE REGEX "/capture_[^/]*\\.cc$")
set_property(TARGET engine PROPERTY SOURCES ${engine_files})

add_library(capture STATIC
  # what to capture: options, frame times and sample positions, the looping soundtrack
  ${CMAKE_CURRENT_SOURCE_DIR}/capture_options.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/capture_timing.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/capture_audio.cc
  # GL side: the context (EGL or a hidden GLUT window), the framebuffer, the readback ring
  ${CMAKE_CURRENT_SOURCE_DIR}/capture_context.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/capture_framebuffer.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/capture_readback.cc
  # output: the writer thread, ffmpeg over pipes, PNG frames with a WAV, the progress line
  ${CMAKE_CURRENT_SOURCE_DIR}/capture_writer.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/capture_encoder.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/capture_png_writer.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/capture_progress.cc)
target_include_directories(capture PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(capture
  PUBLIC audio dsys PkgConfig::SNDFILE Threads::Threads
  PRIVATE picta OpenGL::GL OpenGL::EGL GLEW::GLEW GLUT::GLUT)

add_executable(gourdfall-capture ${CMAKE_CURRENT_SOURCE_DIR}/capture_main.cc)
target_link_libraries(gourdfall-capture PRIVATE capture demo GLEW::GLEW)
