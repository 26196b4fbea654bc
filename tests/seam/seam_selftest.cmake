# seam_selftest.cmake — the seam check on a small tree that crosses it: it must name every crossing and nothing else.
# cmake -DCHECK=seam.cmake -DWORK_DIR=DIR -P seam_selftest.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/cmake/sources.cmake [=[
set(PIMBLY_MODULE_SOURCES src/game.cpp)
set(PIMBLY_MODULE_HEADERS src/game.h)
set(PIMBLY_WINDOW_SOURCES src/platform/window/window.cpp)
]=])
file(WRITE ${WORK_DIR}/src/game.h "#pragma once\n#include <cstdint>\n")
file(WRITE ${WORK_DIR}/src/game.cpp [=[
#include "game.h"

#include <SDL.h>
#include <vector>
#  include <unistd.h>
/*
#include <fcntl.h>
*/
#include "platform/platform.h"
#include "platform/backend.h"
#include "missing.h"
]=])
file(WRITE ${WORK_DIR}/src/platform/window/window.cpp [=[
#include <SDL.h>
#include <unistd.h>

#include "platform/platform.h"
#include "game.h"
]=])

function(run_check out_status out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR} -P ${CHECK}
                  RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  set(${out_status} ${status} PARENT_SCOPE)
  set(${out_text} "${stdout}${stderr}" PARENT_SCOPE)
endfunction()

run_check(status text)
if(status EQUAL 0)
  message(FATAL_ERROR "a tree that crosses the seam passed:\n${text}")
endif()
foreach(expected
    "src/game.cpp:3: <SDL.h>"
    "src/game.cpp:5: <unistd.h>"
    "src/game.cpp:10: \"platform/backend.h\""
    "src/game.cpp:11: \"missing.h\""
    "src/platform/window/window.cpp:5: \"game.h\""
    "crossed 5 time")
  string(FIND "${text}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the check did not say '${expected}':\n${text}")
  endif()
endforeach()

# Put right, the same tree passes.
file(WRITE ${WORK_DIR}/src/game.cpp "#include \"game.h\"\n\n#include <vector>\n\n#include \"platform/platform.h\"\n")
file(WRITE ${WORK_DIR}/src/platform/window/window.cpp "#include <SDL.h>\n#include <unistd.h>\n\n#include \"platform/platform.h\"\n")
run_check(status text)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a tree that keeps to the seam failed:\n${text}")
endif()
message(STATUS "the seam check names every crossing")
