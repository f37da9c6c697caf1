# The Windows build, cross-built with cmake/mingw-w64-x86_64.cmake: the core
# with the Win32 parts it needs from src/platform/win32/, and the unit and
# protocol tests, which ctest runs under Wine.  The simulator
# program stays Linux-only; its instrument model is built for the tests.

# The core's own Win32 parts: saving files and the text conversions.
set(DOZIMETAR_CORE_WIN32_SOURCES src/platform/win32/win32_atomic_file.cpp
  src/platform/win32/win32_text.cpp)
add_library(dozimetar_core STATIC ${DOZIMETAR_CORE_SOURCES} ${DOZIMETAR_CORE_WIN32_SOURCES})
target_link_libraries(dozimetar_core PUBLIC dozimetar_build_options bcrypt ZLIB::ZLIB)
target_include_directories(dozimetar_core PUBLIC src)
target_compile_definitions(dozimetar_core PUBLIC DOZIMETAR_VERSION="${PROJECT_VERSION}"
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# The real platform: console, keyboard, COM port, clock, tone, graphics.
file(GLOB DOZIMETAR_WIN32_SOURCES CONFIGURE_DEPENDS src/platform/win32/*.cpp)
list(TRANSFORM DOZIMETAR_CORE_WIN32_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
list(REMOVE_ITEM DOZIMETAR_WIN32_SOURCES ${DOZIMETAR_CORE_WIN32_SOURCES})
add_library(dozimetar_win32 STATIC ${DOZIMETAR_WIN32_SOURCES})
target_link_libraries(dozimetar_win32 PUBLIC dozimetar_core winmm gdi32 user32 winspool setupapi)

add_executable(dozimetar src/main_windows.cpp)
target_link_libraries(dozimetar PRIVATE dozimetar_win32)
install(TARGETS dozimetar RUNTIME DESTINATION .)

# dozimetar-export.exe, with its archive on SQLite built from Debian's source.
include(cmake/sqlite_mingw.cmake)
add_subdirectory(export)
include(cmake/windows_packages.cmake)

include(CTest)
if(NOT BUILD_TESTING)
  return()
endif()

# GoogleTest from Debian's source package, built with the MinGW compiler.
set(DOZIMETAR_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${DOZIMETAR_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB SIM_MODEL_SOURCES CONFIGURE_DEPENDS sim/model/*.cpp)
add_library(dozimetar_sim_model STATIC ${SIM_MODEL_SOURCES})
target_include_directories(dozimetar_sim_model PUBLIC sim)
target_link_libraries(dozimetar_sim_model PUBLIC dozimetar_core)

file(GLOB TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS tests/support/*.cpp)
add_library(dozimetar_test_support STATIC ${TEST_SUPPORT_SOURCES})
target_include_directories(dozimetar_test_support PUBLIC tests)
target_link_libraries(dozimetar_test_support PUBLIC dozimetar_core dozimetar_sim_model GTest::gtest)

include(GoogleTest)
file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS tests/unit/*.cpp)
# Tests that make their folders and files with POSIX calls (mkdtemp, mkfifo,
# rlimits) run on Linux only.
list(FILTER UNIT_TEST_SOURCES EXCLUDE REGEX
  "/(graphics_png|report_writers|sim_state_file)_test\\.cpp$")
add_executable(unit_tests ${UNIT_TEST_SOURCES})
target_link_libraries(unit_tests PRIVATE dozimetar_test_support dozimetar_export GTest::gtest_main)
target_compile_definitions(unit_tests PRIVATE DOZIMETAR_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 120)

# The private Wine prefix never lets a test reach a serial or parallel device
# of this machine.
add_test(NAME wine.port_check COMMAND sh ${CMAKE_SOURCE_DIR}/tests/wine/port_check_test.sh
  ${CMAKE_SOURCE_DIR})

# Tests of the Win32 platform layer itself, under Wine.
file(GLOB WIN32_TEST_SOURCES CONFIGURE_DEPENDS tests/win32/*.cpp)
if(WIN32_TEST_SOURCES)
  add_executable(win32_tests ${WIN32_TEST_SOURCES})
  target_link_libraries(win32_tests PRIVATE dozimetar_win32 dozimetar_test_support
                        GTest::gtest_main)
  gtest_discover_tests(win32_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 120)
endif()

# The port listing of the program itself under Wine: the registry's ports.
add_test(NAME win32.dozimetar_ports COMMAND dozimetar --ports)
set_tests_properties(win32.dozimetar_ports PROPERTIES
  PASS_REGULAR_EXPRESSION "Serial ports of this machine:.*COM1: COM1 \\(the default\\)")

# The COM port service through Wine to a pseudo-terminal of this machine.
find_program(DOZIMETAR_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_test(NAME wine.serial_port_over_pty
  COMMAND ${DOZIMETAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/wine/serial_over_pty.py
          ${CMAKE_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wine $<TARGET_FILE:win32_tests>)
set_tests_properties(wine.serial_port_over_pty PROPERTIES TIMEOUT 180)

# The program with its input and output redirected: keys from a pipe, plain text out.
add_test(NAME wine.dozimetar_redirected
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/wine/redirected_run.sh ${CMAKE_SOURCE_DIR}/scripts/wine-run
          ${CMAKE_BINARY_DIR}/wine $<TARGET_FILE:dozimetar>)
set_tests_properties(wine.dozimetar_redirected PROPERTIES TIMEOUT 60)

# The zip and the installer, installed silently under Wine and uninstalled again.
add_test(NAME wine.packages
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/wine/installer_test.sh ${CMAKE_SOURCE_DIR}
          ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${CMAKE_BINARY_DIR}/wine)
set_tests_properties(wine.packages PROPERTIES TIMEOUT 120)
