# gl_context: what tests/gl_context.h needs (a GLUT window, GLEW, OpenGL), for the GL
# tests and benchmarks; the libraries under test do not bring GLUT.
include_guard(GLOBAL)
find_package(OpenGL REQUIRED)
find_package(GLEW REQUIRED)
find_package(GLUT REQUIRED)
add_library(gl_context INTERFACE)
target_include_directories(gl_context INTERFACE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(gl_context INTERFACE OpenGL::GL GLEW::GLEW GLUT::GLUT)
