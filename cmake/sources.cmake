# sources.cmake — every source file of the game and its platform, by name:
# the desktop build (CMakeLists.txt), the browser build (web.cmake) and the
# seam check read these lists. A new file is added here.

# The game's modules, main() apart.
set(PIMBLY_MAIN src/main.cpp)
set(PIMBLY_MODULE_SOURCES
  src/board.cpp src/graphica.cpp src/graphics.cpp src/help.cpp src/io.cpp
  src/keyboard.cpp src/menu.cpp src/mouse.cpp)
set(PIMBLY_MODULE_HEADERS
  src/board.h src/charset.h src/graphica.h src/graphics.h src/help.h src/io.h
  src/keyboard.h src/main.h src/menu.h src/mouse.h src/solutions.h)

# The platform: what every backend shares, and the headless backend, which
# every build has (scripts, --headless).
set(PIMBLY_PLATFORM_SOURCES
  src/platform/platform.cpp
  src/platform/shared/args.cpp
  src/platform/shared/boards.cpp
  src/platform/shared/files.cpp
  src/platform/shared/font8x8.cpp
  src/platform/shared/frame.cpp
  src/platform/shared/input.cpp
  src/platform/shared/mouselayer.cpp
  src/platform/shared/pacer.cpp
  src/platform/shared/pngstore.cpp
  src/platform/shared/shown.cpp
  src/platform/shared/snapshot.cpp
  src/platform/shared/system.cpp
  src/platform/shared/view.cpp
  src/platform/headless/headless.cpp
  src/platform/headless/record.cpp
  src/platform/headless/script.cpp)
# The desktop's window and its libpng encoder.
set(PIMBLY_WINDOW_SOURCES
  src/platform/window/sdl.cpp
  src/platform/window/x11cover.cpp
  src/platform/window/x11pointer.cpp
  src/platform/window/x11wm.cpp
  src/platform/shared/pngwrite.cpp)
# The browser's page.
set(PIMBLY_WEB_SOURCES src/platform/web/web.cpp)
set(PIMBLY_PLATFORM_HEADERS
  src/platform/platform.h
  src/platform/backend.h
  src/platform/testhooks.h
  src/platform/shared/boards.h
  src/platform/shared/files.h
  src/platform/shared/frame.h
  src/platform/shared/input.h
  src/platform/shared/mouselayer.h
  src/platform/shared/pacer.h
  src/platform/shared/png.h
  src/platform/shared/shown.h
  src/platform/shared/snapshot.h
  src/platform/shared/system.h
  src/platform/shared/view.h
  src/platform/headless/headless.h
  src/platform/headless/record.h
  src/platform/headless/script.h
  src/platform/window/window.h
  src/platform/window/x11cover.h
  src/platform/window/x11pointer.h
  src/platform/window/x11wm.h)
