# The include check against copies of src/, each with one line added: it must name the
# boundary that line crosses, and report nothing else; an untouched copy passes.
# usage: cmake -DMAP=<include map> -DROOT=<source tree> -DCHECK=<check_includes.cmake>
#              -DSCRATCH=<dir> -P planted_test.cmake
cmake_minimum_required(VERSION 3.25)

# file, line added to it, how many problems the check must report, one of them (- for
# none); the demo links procgen privately, so rng.h is within its reach
set(cases
  "src/mesh.cc" "#include \"capture_sink.h\"" 1
  "src/mesh.cc: includes \"capture_sink.h\", a header of capture, which engine does not link"

  "src/geom.cc" "#include \"demo_state.h\"" 1
  "src/geom.cc: includes \"demo_state.h\", a header of demo, which geom does not link"

  "src/image.cc" "#  include \"mesh.h\" // the painting reaching for the engine" 1
  "src/image.cc: includes \"mesh.h\", a header of engine, which imaging does not link"

  "src/audio/stream.cc" "#include \"dsys.h\"" 1
  "src/audio/stream.cc: includes \"dsys.h\", a header of dsys, which audio does not link"

  "src/demo_frame.cc" "#include \"rng.h\"" 0 "-"

  "src/demo_frame.cc" "#include \"demo_world.h\"" 1
  "files include each other in a circle: src/demo_frame -> src/demo_world -> src/demo_frame"

  "src/geom.h" "#include \"object.h\" // geom reaching up into the engine that links it" 2
  "src/geom.h: includes \"object.h\", a header of engine, which geom does not link"

  "src/stray.h" "// a header no target lists" 1
  "src/stray.h belongs to no target: list it with the target's files"

  "src/main.cc" "#include \"stray.h\"" 2
  "src/main.cc: includes \"stray.h\", which belongs to no target")

set(failures "")
set(index 0)
while(cases)
  list(POP_FRONT cases file line count expected)
  math(EXPR index "${index} + 1")
  set(root ${SCRATCH}/${index})
  file(REMOVE_RECURSE ${root})
  file(COPY ${ROOT}/src DESTINATION ${root})
  if(line MATCHES "stray.h")
    file(WRITE ${root}/src/stray.h "// a header no target lists\n") # what the line includes
  endif()
  file(APPEND ${root}/${file} "${line}\n")

  execute_process(COMMAND ${CMAKE_COMMAND} -DMAP=${MAP} -DROOT=${root} -DFOLDERS=src -P ${CHECK}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${err}" "${expected}" at)
  if(count EQUAL 0)
    if(NOT status EQUAL 0)
      list(APPEND failures "${file} + ${line}: refused, but crosses no boundary:\n${err}")
    endif()
  elseif(status EQUAL 0)
    list(APPEND failures "${file} + ${line}: passed the check")
  elseif(at EQUAL -1 OR NOT err MATCHES "crossed \\(${count}\\)")
    list(APPEND failures "${file} + ${line}: wanted ${count}, among them\n  ${expected}\ngot\n${err}")
  endif()
endwhile()

# the tree as it is, copied the same way, passes
file(REMOVE_RECURSE ${SCRATCH}/0)
file(COPY ${ROOT}/src DESTINATION ${SCRATCH}/0)
execute_process(COMMAND ${CMAKE_COMMAND} -DMAP=${MAP} -DROOT=${SCRATCH}/0 -DFOLDERS=src -P ${CHECK}
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  list(APPEND failures "the untouched copy failed:\n${err}")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
