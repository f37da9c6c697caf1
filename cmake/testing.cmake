# How a test of this project is declared: every CTest test carries exactly one
# tier label, so a run can pick what it needs (the quick preset runs unit and
# protocol), and the label `timing` on a test that times real waits (a
# time-out on a pseudo-terminal, a stopwatch around a call).  scripts/test
# retries only `timing` tests once; any other failure fails the run.
#
#   dozimetar_add_test(NAME name TIER tier [TIMING] COMMAND command [arg...]
#                      [WORKING_DIRECTORY dir] [PROPERTIES property value...])
#   dozimetar_discover_gtests(TARGET target TIER tier [TIMING pattern...]
#                             [PROPERTIES property value...])
#
# TIMING of dozimetar_discover_gtests names the timing tests of the target as
# GoogleTest filter patterns (Suite.Name, Suite.*); they get `timing` too.
# The GoogleTest programs of the Windows build run under Wine: their tests
# have the tier `wine` whatever the call names.
# The test labels.every_test_has_a_tier (scripts/check-test-tiers) fails on a
# test declared any other way.
set(DOZIMETAR_TEST_TIERS unit protocol platform e2e wine fuzz package)

function(_dozimetar_test_labels out tier timing)
  if(NOT tier IN_LIST DOZIMETAR_TEST_TIERS)
    message(FATAL_ERROR "test tier '${tier}' is none of: ${DOZIMETAR_TEST_TIERS}")
  endif()
  if(timing)
    set(${out} "${tier};timing" PARENT_SCOPE)
  else()
    set(${out} "${tier}" PARENT_SCOPE)
  endif()
endfunction()

function(dozimetar_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 T "TIMING" "NAME;TIER;WORKING_DIRECTORY" "COMMAND;PROPERTIES")
  if(NOT T_NAME OR NOT T_COMMAND)
    message(FATAL_ERROR "dozimetar_add_test: NAME and COMMAND are needed")
  endif()
  _dozimetar_test_labels(labels "${T_TIER}" ${T_TIMING})
  if(T_WORKING_DIRECTORY)
    add_test(NAME ${T_NAME} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${labels}" ${T_PROPERTIES})
endfunction()

# A GoogleTest program declared here compiles GoogleTest's header and the
# standard headers its tests use most once, as a precompiled header, instead
# of in every test file (most of a test file's compile time).  Under ccache,
# GCC passes the header on (-fpch-preprocess), and ccache caches the files
# that use it when CCACHE_SLOPPINESS holds pch_defines,time_macros (as
# scripts/test sets it).
option(DOZIMETAR_TEST_PCH "Precompile GoogleTest's header for the test programs" ON)
set(DOZIMETAR_TEST_PCH_HEADERS <gtest/gtest.h> <cstdint> <cstring> <filesystem> <functional>
    <map> <memory> <optional> <sstream> <string> <vector>)

function(_dozimetar_test_pch target)
  if(NOT DOZIMETAR_TEST_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${DOZIMETAR_TEST_PCH_HEADERS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 warns of std::string's own copies, inlined into a test, once the
    # standard headers come from a precompiled header (it no longer sees
    # that they are system headers); without one it does not.
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow
                           -Wno-stringop-overread -Wno-restrict)
    if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
      target_compile_options(${target} PRIVATE -fpch-preprocess)
    endif()
  endif()
endfunction()

function(dozimetar_discover_gtests)
  cmake_parse_arguments(PARSE_ARGV 0 T "" "TARGET;TIER" "TIMING;PROPERTIES")
  _dozimetar_test_pch(${T_TARGET})
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(T_TIER wine)
  endif()
  _dozimetar_test_labels(labels "${T_TIER}" OFF)
  _dozimetar_test_labels(timing_labels "${T_TIER}" ON)
  # Wine starts a test program slower than Linux does.
  set(discovery 60)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(discovery 120)
  endif()
  if(T_TIMING)
    list(JOIN T_TIMING ":" timing)
    gtest_discover_tests(${T_TARGET} TEST_FILTER "-${timing}" DISCOVERY_TIMEOUT ${discovery}
                         PROPERTIES LABELS ${labels} TIMEOUT 120 ${T_PROPERTIES})
    # GoogleTest's PROPERTIES take no list: the second label is set by a file
    # that CTest reads after the discovered tests.
    gtest_discover_tests(${T_TARGET} TEST_FILTER "${timing}" DISCOVERY_TIMEOUT ${discovery}
                         TEST_LIST ${T_TARGET}_timing_tests
                         PROPERTIES LABELS ${labels} TIMEOUT 120 ${T_PROPERTIES})
    set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${T_TARGET}_timing_labels.cmake)
    file(WRITE ${label_file}
      "foreach(test IN LISTS ${T_TARGET}_timing_tests)\n"
      "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${timing_labels}\")\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
  else()
    gtest_discover_tests(${T_TARGET} DISCOVERY_TIMEOUT ${discovery}
                         PROPERTIES LABELS ${labels} TIMEOUT 120 ${T_PROPERTIES})
  endif()
endfunction()
