# timer: wall-clock helpers, shared by the audio thread and the demo. A file of its own so
# the audio folder can build it when configured alone.
add_library(timer ${CMAKE_CURRENT_LIST_DIR}/timer.cc)
gourdfall_package(timer
  DESCRIPTION "Wall-clock milliseconds and sleeping"
  HEADERS ${CMAKE_CURRENT_LIST_DIR}/timer.h)
