# The README quotes each file of examples/ whole, so the examples the tests run are the
# ones a reader sees. Run as: cmake -DSOURCE_DIR=<tree> -P readme_examples_test.cmake
file(READ ${SOURCE_DIR}/README.md readme)
file(GLOB examples ${SOURCE_DIR}/examples/*.cc)
foreach(example ${examples})
  file(READ ${example} text)
  string(FIND "${readme}" "```cpp\n${text}```" at)
  if(at EQUAL -1)
    message(SEND_ERROR "README.md does not quote ${example} as it is")
  endif()
endforeach()
