# web.cmake — the browser build (Emscripten): the same game and platform
# code without SDL and libpng, page 0 drawn into a <canvas>. Chosen by the
# main CMakeLists.txt when configured with emcmake. No Emscripten ports.
set(PIMBLY_WEB_DIR ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web)

file(GLOB PIMBLY_WEB_SOURCES CONFIGURE_DEPENDS src/*.cpp src/platform/*.cpp)
list(REMOVE_ITEM PIMBLY_WEB_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/sdl.cpp          # the window: web.cpp instead
  ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/pngwrite.cpp)    # libpng: pngstore.cpp instead

# clang spells GCC's -Wshadow=local differently.
list(TRANSFORM PIMBLY_WARNINGS REPLACE "^-Wshadow=local$" "-Wshadow-uncaptured-local")

add_executable(pimbly ${PIMBLY_WEB_SOURCES})
set_target_properties(pimbly PROPERTIES SUFFIX ".js")
target_include_directories(pimbly PRIVATE src)
target_compile_options(pimbly PRIVATE ${PIMBLY_WARNINGS} -Os)
target_compile_definitions(pimbly PRIVATE PIMBLY_DATADIR="/data")
target_link_options(pimbly PRIVATE
  -Os
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -sEXIT_RUNTIME
  -sENVIRONMENT=web
  -sFORCE_FILESYSTEM
  -sEXPORTED_RUNTIME_METHODS=callMain,FS
  -lidbfs.js
  "SHELL:--pre-js ${PIMBLY_WEB_DIR}/pre.js"
  "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/data/sphere.dat@/data/sphere.dat"
  "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/data/intro.dat@/data/intro.dat")
set_property(TARGET pimbly APPEND PROPERTY LINK_DEPENDS
  ${PIMBLY_WEB_DIR}/pre.js ${CMAKE_CURRENT_SOURCE_DIR}/data/sphere.dat ${CMAKE_CURRENT_SOURCE_DIR}/data/intro.dat)

# The page and its own script beside the build's output.
configure_file(${PIMBLY_WEB_DIR}/pimbly.html ${CMAKE_CURRENT_BINARY_DIR}/pimbly.html COPYONLY)
configure_file(${PIMBLY_WEB_DIR}/pimbly-page.js ${CMAKE_CURRENT_BINARY_DIR}/pimbly-page.js COPYONLY)
