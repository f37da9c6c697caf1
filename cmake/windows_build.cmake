# The Windows build, cross-built with cmake/mingw-w64-x86_64.cmake: the Win32
# platform layer of src/platform/win32/, dozimetar.exe and its packages.  The
# core, the instrument model and the tests are those of the Linux build
# (CMakeLists.txt, sim/, tests/); ctest runs the tests under Wine.  The
# simulator program stays Linux-only.
target_link_libraries(dozimetar_core PUBLIC bcrypt)
target_compile_definitions(dozimetar_core PUBLIC
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# The real platform: console, keyboard, COM port, clock, tone, graphics.
# (win32_atomic_file.cpp, win32_text.cpp, win32_local_zone.cpp, win32_paths.cpp,
# win32_wildcards.cpp and win32_file_access.cpp are in the core: CMakeLists.txt.)
add_library(dozimetar_win32 STATIC
  src/platform/win32/win32_clock.cpp
  src/platform/win32/win32_console.cpp
  src/platform/win32/win32_keyboard.cpp
  src/platform/win32/win32_line_log.cpp
  src/platform/win32/win32_platform.cpp
  src/platform/win32/win32_port_list.cpp
  src/platform/win32/win32_serial_port.cpp
  src/platform/win32/win32_text_outputs.cpp
  src/platform/win32/win32_tone.cpp
  src/platform/win32/win32_window_presenter.cpp)
target_link_libraries(dozimetar_win32 PUBLIC dozimetar_core winmm gdi32 user32 winspool setupapi)

add_executable(dozimetar src/main_windows.cpp src/run_entry.cpp src/unattended_entry.cpp)
# The read-out station imports into the dose archive through the register library.
target_link_libraries(dozimetar PRIVATE dozimetar_win32 dozimetar_register shell32)
install(TARGETS dozimetar RUNTIME DESTINATION .)

# dozimetar-export.exe (export/, added next) keeps its archive on SQLite
# built from Debian's source.
include(cmake/sqlite_mingw.cmake)
