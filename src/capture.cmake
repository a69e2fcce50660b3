# gourdfall-capture: the show rendered offline to an MP4 or PNG frames, with no display.
find_package(OpenGL REQUIRED COMPONENTS EGL)
find_package(GLEW REQUIRED)
find_package(GLUT REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

add_library(capture STATIC
  # what to capture: options, frame times and sample positions, the looping soundtrack
  ${CMAKE_CURRENT_LIST_DIR}/capture_options.cc
  ${CMAKE_CURRENT_LIST_DIR}/capture_timing.cc
  ${CMAKE_CURRENT_LIST_DIR}/capture_audio.cc
  # GL side: the context (EGL or a hidden GLUT window), the framebuffer, the readback ring
  ${CMAKE_CURRENT_LIST_DIR}/capture_context.cc
  ${CMAKE_CURRENT_LIST_DIR}/capture_framebuffer.cc
  ${CMAKE_CURRENT_LIST_DIR}/capture_readback.cc
  # output: the writer thread, ffmpeg over pipes, PNG frames with a WAV, the progress line
  ${CMAKE_CURRENT_LIST_DIR}/capture_writer.cc
  ${CMAKE_CURRENT_LIST_DIR}/capture_encoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/capture_png_writer.cc
  ${CMAKE_CURRENT_LIST_DIR}/capture_progress.cc
)
# its headers hold the Ogg stream and libsndfile's handle
target_link_libraries(capture
  PUBLIC audio PkgConfig::SNDFILE Threads::Threads
  PRIVATE dsys gourdfall::picta OpenGL::GL OpenGL::EGL GLEW::GLEW GLUT::GLUT)
gourdfall_public_headers(capture
  ${CMAKE_CURRENT_LIST_DIR}/capture_options.h
  ${CMAKE_CURRENT_LIST_DIR}/capture_timing.h
  ${CMAKE_CURRENT_LIST_DIR}/capture_audio.h
  ${CMAKE_CURRENT_LIST_DIR}/capture_context.h
  ${CMAKE_CURRENT_LIST_DIR}/capture_framebuffer.h
  ${CMAKE_CURRENT_LIST_DIR}/capture_readback.h
  ${CMAKE_CURRENT_LIST_DIR}/capture_sink.h
  ${CMAKE_CURRENT_LIST_DIR}/capture_writer.h
  ${CMAKE_CURRENT_LIST_DIR}/capture_encoder.h
  ${CMAKE_CURRENT_LIST_DIR}/capture_png_writer.h
  ${CMAKE_CURRENT_LIST_DIR}/capture_progress.h)

add_executable(gourdfall-capture ${CMAKE_CURRENT_LIST_DIR}/capture_main.cc)
target_link_libraries(gourdfall-capture PRIVATE capture demo dsys OpenGL::GL GLEW::GLEW)
