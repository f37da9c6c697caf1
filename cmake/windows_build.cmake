# The Windows build, cross-built with cmake/mingw-w64-x86_64.cmake: the Win32
# platform layer of src/platform/win32/, dozimetar.exe and its packages.  The
# core, the instrument model and the tests are those of the Linux build
# (CMakeLists.txt, sim/, tests/); ctest runs the tests under Wine.  The
# simulator program stays Linux-only.
target_link_libraries(dozimetar_core PUBLIC bcrypt)
target_compile_definitions(dozimetar_core PUBLIC
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# The real platform: console, keyboard, COM port, clock, tone, graphics.
file(GLOB DOZIMETAR_WIN32_SOURCES CONFIGURE_DEPENDS src/platform/win32/*.cpp)
set(DOZIMETAR_CORE_WIN32_SOURCES src/platform/win32/win32_atomic_file.cpp
  src/platform/win32/win32_text.cpp)
list(TRANSFORM DOZIMETAR_CORE_WIN32_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
list(REMOVE_ITEM DOZIMETAR_WIN32_SOURCES ${DOZIMETAR_CORE_WIN32_SOURCES})
add_library(dozimetar_win32 STATIC ${DOZIMETAR_WIN32_SOURCES})
target_link_libraries(dozimetar_win32 PUBLIC dozimetar_core winmm gdi32 user32 winspool setupapi)

add_executable(dozimetar src/main_windows.cpp src/unattended_entry.cpp)
# The read-out station imports into the dose archive through the exporter's library.
target_link_libraries(dozimetar PRIVATE dozimetar_win32 dozimetar_export)
install(TARGETS dozimetar RUNTIME DESTINATION .)

# dozimetar-export.exe (export/, added next) keeps its archive on SQLite
# built from Debian's source.
include(cmake/sqlite_mingw.cmake)
