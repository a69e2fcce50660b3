# The show itself: a library of its world, frame and input code, so tests can render
# chosen moments, and the program that runs it. Of the library only demo_input.cc
# calls GLUT; the capture, tests and benchmarks open their own windows with it too.
find_package(GLUT REQUIRED)
find_package(Threads REQUIRED)

add_library(demo STATIC
  # global state, start-up options and the allocator setting
  ${CMAKE_CURRENT_LIST_DIR}/demo_state.cc
  ${CMAKE_CURRENT_LIST_DIR}/opt.cc
  ${CMAKE_CURRENT_LIST_DIR}/demo_memory.cc
  # world construction
  ${CMAKE_CURRENT_LIST_DIR}/demo_world.cc
  # drawing: frames, moments, the warm-up and the projection; the timeline's values as uniforms
  ${CMAKE_CURRENT_LIST_DIR}/demo_frame.cc
  ${CMAKE_CURRENT_LIST_DIR}/demo_uniforms.cc
  # GLUT's callbacks: display, window and input
  ${CMAKE_CURRENT_LIST_DIR}/demo_input.cc
)
# its headers name linea types and hold the engine, timeline and music objects
target_link_libraries(demo
  PUBLIC gourdfall::linea engine dsys audio
  PRIVATE procgen gourdfall::picta OpenGL::GL OpenGL::GLU GLEW::GLEW GLUT::GLUT Threads::Threads)
# not installed: the show is no library, but its consumers (main, tests) see only its headers
gourdfall_public_headers(demo
  ${CMAKE_CURRENT_LIST_DIR}/demo_state.h
  ${CMAKE_CURRENT_LIST_DIR}/demo_memory.h
  ${CMAKE_CURRENT_LIST_DIR}/demo_world.h
  ${CMAKE_CURRENT_LIST_DIR}/demo_frame.h
  ${CMAKE_CURRENT_LIST_DIR}/demo_uniforms.h
  ${CMAKE_CURRENT_LIST_DIR}/demo_input.h
  ${CMAKE_CURRENT_LIST_DIR}/opt.h)

add_executable(gourdfall ${CMAKE_CURRENT_LIST_DIR}/main.cc)
target_link_libraries(gourdfall PRIVATE demo GLEW::GLEW GLUT::GLUT)

# installed as bin/gourdfall, a launcher that starts it beside its data
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/gourdfall_install.cmake)
gourdfall_install_program(gourdfall launcher-show)
gourdfall_install_show_data()
