# web.cmake — the browser build (Emscripten): the same game and platform
# code without SDL and libpng, page 0 drawn into a <canvas>. Chosen by the
# main CMakeLists.txt when configured with emcmake. No Emscripten ports.
# Its product is the directory site/: a static site (see tools/web-site.mjs).
set(PIMBLY_WEB_DIR ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web)

# The lists are cmake/sources.cmake's: the desktop's, with the page in
# place of the window and libpng.
set(PIMBLY_WEB_MODULES ${PIMBLY_MODULE_SOURCES} ${PIMBLY_PLATFORM_SOURCES} ${PIMBLY_WEB_SOURCES})

# clang spells GCC's -Wshadow=local differently.
list(TRANSFORM PIMBLY_WARNINGS REPLACE "^-Wshadow=local$" "-Wshadow-uncaptured-local")

# Everything but main(), shared by the game and the icon generator.
add_library(pimbly_web_modules OBJECT ${PIMBLY_WEB_MODULES})
target_include_directories(pimbly_web_modules PUBLIC src PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
# Link-time optimisation: the game and platform are one program to the
# optimiser, which drops and folds across files (3 KB off the gzipped wasm).
target_compile_options(pimbly_web_modules PRIVATE ${PIMBLY_WARNINGS} -Oz -flto)
target_compile_definitions(pimbly_web_modules PRIVATE PIMBLY_DATADIR="/data")

add_executable(pimbly ${PIMBLY_MAIN} $<TARGET_OBJECTS:pimbly_web_modules>)
set_target_properties(pimbly PROPERTIES SUFFIX ".js")
target_include_directories(pimbly PRIVATE src)
target_compile_options(pimbly PRIVATE ${PIMBLY_WARNINGS} -Oz -flto)
# Asyncify instruments every function that may be on the stack when the
# pump yields to the browser. Code that never calls back into the game
# (the C++ and C libraries: streams, locales, printf, stdio's internals)
# never is: leaving it out takes a third off the wasm. Not the "__wasi_"
# names: those are imports, and fd_sync waits for IndexedDB. The game's own
# indirect calls (the help topics, the demo's steps, the key handler) stay
# instrumented.
set(PIMBLY_ASYNCIFY_REMOVE "std::*" "dynCall_*" "printf_core" "pop_arg")
foreach(c c e f m p s t u v _)  # the initials in use: a pattern that matches nothing is warned about
  list(APPEND PIMBLY_ASYNCIFY_REMOVE "__${c}*")
endforeach()
string(JOIN "\",\"" PIMBLY_ASYNCIFY_REMOVE ${PIMBLY_ASYNCIFY_REMOVE})
target_link_options(pimbly PRIVATE
  -Oz
  -flto
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_REMOVE=[\"${PIMBLY_ASYNCIFY_REMOVE}\"]"
  -sMALLOC=emmalloc
  -sALLOW_MEMORY_GROWTH
  -sEXIT_RUNTIME
  -sENVIRONMENT=web
  -sFORCE_FILESYSTEM
  -sEXPORTED_RUNTIME_METHODS=callMain,FS
  -lidbfs.js
  "SHELL:--pre-js ${PIMBLY_WEB_DIR}/pre.js")
set_property(TARGET pimbly APPEND PROPERTY LINK_DEPENDS ${PIMBLY_WEB_DIR}/pre.js)

# The icons: the game's face drawn by its own renderer, as in the desktop
# build, by a small program that node runs here.
add_executable(web_icons tools/web_icons.cpp $<TARGET_OBJECTS:pimbly_web_modules>)
set_target_properties(web_icons PROPERTIES SUFFIX ".js")
target_include_directories(web_icons PRIVATE src)
target_compile_options(web_icons PRIVATE ${PIMBLY_WARNINGS} -Oz -flto)
target_link_options(web_icons PRIVATE -Oz -flto -sASYNCIFY -sENVIRONMENT=node -sNODERAWFS -sEXIT_RUNTIME
  -sWASM_ASYNC_COMPILATION=0  # node 18 and later have fetch(), which cannot read a file path
  -sALLOW_MEMORY_GROWTH)
set(PIMBLY_WEB_ICONS ${CMAKE_CURRENT_BINARY_DIR}/web-icons)
set(PIMBLY_WEB_ICON_NAMES icon-32 icon-180 icon-192 icon-512 maskable-512)  # as tools/web-site.mjs takes them
set(PIMBLY_WEB_ICON_FILES)
foreach(name ${PIMBLY_WEB_ICON_NAMES})
  list(APPEND PIMBLY_WEB_ICON_FILES ${PIMBLY_WEB_ICONS}/${name}.rgba)
endforeach()
find_program(PIMBLY_NODE NAMES node nodejs REQUIRED)
add_custom_command(OUTPUT ${PIMBLY_WEB_ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PIMBLY_WEB_ICONS}
  COMMAND ${PIMBLY_NODE} $<TARGET_FILE:web_icons> ${PIMBLY_WEB_ICONS} ${PIMBLY_WEB_ICON_NAMES}
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/data
  DEPENDS web_icons ${CMAKE_CURRENT_SOURCE_DIR}/data/sphere.dat
  COMMENT "Drawing the page's icons")

# The site: versioned names, compressed copies, page, manifest, worker.
set(PIMBLY_WEB_PAGE_FILES ${PIMBLY_WEB_DIR}/index.html ${PIMBLY_WEB_DIR}/pimbly-page.js ${PIMBLY_WEB_DIR}/sw.js)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/site/index.html
  COMMAND ${PIMBLY_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/web-site.mjs ${CMAKE_CURRENT_BINARY_DIR}/site
    ${PIMBLY_WEB_DIR} ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/data ${PIMBLY_WEB_ICONS}
    ${PIMBLY_VERSION}
  DEPENDS pimbly ${PIMBLY_WEB_ICON_FILES} ${PIMBLY_WEB_PAGE_FILES} ${CMAKE_CURRENT_SOURCE_DIR}/tools/web-site.mjs
    ${CMAKE_CURRENT_SOURCE_DIR}/data/sphere.dat ${CMAKE_CURRENT_SOURCE_DIR}/data/intro.dat
  COMMENT "Laying out the site in site/")
add_custom_target(site ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/site/index.html)
