# seam.cmake — the seam between the game and the platform, checked: cmake -DSOURCE_DIR=DIR -P seam.cmake
#
# A game module (src/*.cpp, src/*.h, as cmake/sources.cmake lists them)
# includes the C++ standard library (not <filesystem>: the file system is
# the platform's), the game's own headers and platform/platform.h, nothing
# else: SDL, Emscripten, POSIX and every other library are the platform's.
# A platform file (under src/platform/) includes no game header: the
# platform reaches the game only through the hooks platform.h declares (the
# key byte handler, the shutdown handler). Each offence is printed as
# FILE:LINE: what is wrong.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR -P seam.cmake")
endif()

set(STANDARD_HEADERS
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
  chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
  coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
  cwctype deque exception execution format forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
  memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
  regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
  stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
  version)

set(offences "")

# The #include lines of FILE outside block comments: their numbers in
# OUT_LINES, what they include (<name> or "name") in OUT_HEADERS.
function(include_lines file out_lines out_headers)
  file(STRINGS ${file} lines)
  set(numbers "")
  set(headers "")
  set(number 0)
  set(in_comment FALSE)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(in_comment)
      if(line MATCHES "\\*/")
        set(in_comment FALSE)
      endif()
      continue()
    endif()
    if(line MATCHES "^[ \t]*/\\*" AND NOT line MATCHES "\\*/")
      set(in_comment TRUE)
      continue()
    endif()
    if(line MATCHES "^[ \t]*#[ \t]*include(_next)?[ \t]*([<\"][^>\"]+[>\"])")
      list(APPEND numbers ${number})
      list(APPEND headers "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(${out_lines} "${numbers}" PARENT_SCOPE)
  set(${out_headers} "${headers}" PARENT_SCOPE)
endfunction()

# The files the builds compile, as the tree lists them.
include(${SOURCE_DIR}/cmake/sources.cmake)
set(game_files "")
foreach(f IN LISTS PIMBLY_MAIN PIMBLY_MODULE_SOURCES PIMBLY_MODULE_HEADERS)
  list(APPEND game_files ${SOURCE_DIR}/${f})
endforeach()
set(platform_files "")
foreach(f IN LISTS PIMBLY_PLATFORM_SOURCES PIMBLY_WINDOW_SOURCES PIMBLY_WEB_SOURCES PIMBLY_PLATFORM_HEADERS)
  list(APPEND platform_files ${SOURCE_DIR}/${f})
endforeach()
if(NOT game_files OR NOT platform_files)
  message(FATAL_ERROR "no game or platform sources under ${SOURCE_DIR}/src")
endif()

foreach(file IN LISTS game_files)
  file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
  include_lines(${file} numbers headers)
  foreach(line header IN ZIP_LISTS numbers headers)
    if(header MATCHES "^<(.*)>$")
      if(NOT CMAKE_MATCH_1 IN_LIST STANDARD_HEADERS)
        list(APPEND offences "${name}:${line}: ${header} is not a standard header a game module may use: SDL, Emscripten, POSIX, the file system and other libraries belong under src/platform/")
      endif()
    elseif(header MATCHES "^\"(.*)\"$")
      set(quoted ${CMAKE_MATCH_1})
      if(quoted MATCHES "^platform/")
        if(NOT quoted STREQUAL "platform/platform.h")
          list(APPEND offences "${name}:${line}: ${header}: the game sees the platform through platform/platform.h only")
        endif()
      elseif(NOT EXISTS ${SOURCE_DIR}/src/${quoted})
        list(APPEND offences "${name}:${line}: ${header} is no game header")
      endif()
    endif()
  endforeach()
endforeach()

foreach(file IN LISTS platform_files)
  file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
  include_lines(${file} numbers headers)
  foreach(line header IN ZIP_LISTS numbers headers)
    if(NOT header MATCHES "^\"(.*)\"$")
      continue()
    endif()
    set(quoted ${CMAKE_MATCH_1})
    if(NOT quoted MATCHES "^platform/" AND EXISTS ${SOURCE_DIR}/src/${quoted})
      list(APPEND offences "${name}:${line}: ${header} is a game header: the platform reaches the game only through the hooks platform.h declares")
    endif()
  endforeach()
endforeach()

list(LENGTH game_files game_count)
list(LENGTH platform_files platform_count)
if(offences)
  list(LENGTH offences count)
  list(JOIN offences "\n" text)
  message(FATAL_ERROR "${text}\nthe seam is crossed ${count} time(s)")
endif()
message(STATUS "the seam holds: ${game_count} game files, ${platform_count} platform files")
