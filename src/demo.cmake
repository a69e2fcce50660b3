# The show itself: a library of its world, frame and input code, so tests can
# render chosen moments, and the program that runs it.
add_library(demo STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/demo_state.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/demo_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/demo_frame.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/demo_input.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/opt.cc)
target_include_directories(demo PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(demo PUBLIC engine dsys audio)

add_executable(gourdfall main.cc ${GOURDFALL_SANITIZER_SOURCES})
target_link_libraries(gourdfall PRIVATE demo)
