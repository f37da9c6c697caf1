# End-to-end tests: the real programs in pseudo-terminals, driven by pexpect,
# and (tier wine) dozimetar.exe of the Windows build under Wine against this
# build's dozimetar-sim.  Each test method is a CTest test of its own
# (e2e.MODULE.Class.method, listed by list_tests.py from the source), so a
# long module spreads over the cores; all of them time real waits.
set(DOZIMETAR_E2E_ENVIRONMENT
  "DOZIMETAR_BIN=$<TARGET_FILE:dozimetar>;DOZIMETAR_SIM_BIN=$<TARGET_FILE:dozimetar-sim>;DOZIMETAR_EXPORT_BIN=$<TARGET_FILE:dozimetar-export>")

# The Wine tests run the dozimetar.exe of this Windows build (scripts/build-windows,
# or the windows preset), its files compared with this build's dozimetar, in
# a Wine prefix of this build's own (not the Windows build's, whose tests may
# run at the same time).  Skipped, and shown so, without that build; not run
# again under the sanitizers, which the Windows program does not carry.
set(DOZIMETAR_WINDOWS_BUILD_DIR ${PROJECT_SOURCE_DIR}/build-windows CACHE PATH
    "The Windows build whose dozimetar.exe the Wine end-to-end tests run")
set(DOZIMETAR_WINE_ENVIRONMENT
  "DOZIMETAR_BIN=$<TARGET_FILE:dozimetar>;DOZIMETAR_SIM_BIN=$<TARGET_FILE:dozimetar-sim>;DOZIMETAR_EXPORT_BIN=$<TARGET_FILE:dozimetar-export>;DOZIMETAR_WINDOWS_EXE=${DOZIMETAR_WINDOWS_BUILD_DIR}/dozimetar.exe;DOZIMETAR_WINDOWS_EXPORT_EXE=${DOZIMETAR_WINDOWS_BUILD_DIR}/export/dozimetar-export.exe;DOZIMETAR_WINE_PREFIX=${CMAKE_BINARY_DIR}/wine;DOZIMETAR_SCRIPTS=${PROJECT_SOURCE_DIR}/scripts")

# What a skipped end-to-end test prints: the Wine tests without the Windows
# build, and a test that cannot run under the faked clock of the test
# command's date runs (harness.skip_under_a_faked_clock).
set(DOZIMETAR_E2E_SKIPPED "the Windows build was not made|skipped under a faked clock")

# A test marked @reads_the_clock gets the label `dates` as well: the test
# command runs those again under a faked clock (scripts/test).
# dozimetar_add_e2e_tests(FOLDER PREFIX TIER): one test a method of each
# FOLDER/test_*.py.
function(dozimetar_add_e2e_tests folder prefix tier)
  file(GLOB scripts CONFIGURE_DEPENDS ${folder}/test_*.py)
  foreach(script ${scripts})
    get_filename_component(module ${script} NAME_WE)
    # A new test method in a file is a new test: the file is read again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
    execute_process(COMMAND ${DOZIMETAR_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/list_tests.py
                            ${script}
                    OUTPUT_VARIABLE methods RESULT_VARIABLE listed
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT listed EQUAL 0 OR methods STREQUAL "")
      set(methods "")
      set(names ${module})
    else()
      string(REPLACE "\n" ";" methods "${methods}")
      set(names "")
      set(clock_names "")
      foreach(method ${methods})
        # "Class.method dates": the test reads the clock (list_tests.py).
        string(REPLACE " " ";" method "${method}")
        list(GET method 0 name)
        list(APPEND names ${module}.${name})
        if("dates" IN_LIST method)
          list(APPEND clock_names ${module}.${name})
        endif()
      endforeach()
    endif()
    foreach(name ${names})
      if(tier STREQUAL "wine")
        dozimetar_add_test(NAME ${prefix}.${name} TIER wine TIMING
          COMMAND ${DOZIMETAR_PYTHON} -m unittest -v ${name}
          WORKING_DIRECTORY ${folder}
          PROPERTIES TIMEOUT 300 SKIP_REGULAR_EXPRESSION "${DOZIMETAR_E2E_SKIPPED}"
                     RESOURCE_LOCK wine_com_ports ENVIRONMENT "${DOZIMETAR_WINE_ENVIRONMENT}")
      else()
        dozimetar_add_test(NAME ${prefix}.${name} TIER e2e TIMING
          COMMAND ${DOZIMETAR_PYTHON} -m unittest -v ${name}
          WORKING_DIRECTORY ${folder}
          PROPERTIES TIMEOUT 600 SKIP_REGULAR_EXPRESSION "${DOZIMETAR_E2E_SKIPPED}"
                     ENVIRONMENT "${DOZIMETAR_E2E_ENVIRONMENT}")
      endif()
      if(name IN_LIST clock_names)
        set_property(TEST ${prefix}.${name} APPEND PROPERTY LABELS dates)
      endif()
    endforeach()
  endforeach()
endfunction()

dozimetar_add_e2e_tests(${CMAKE_CURRENT_SOURCE_DIR}/e2e e2e e2e)
if(NOT DOZIMETAR_SANITIZE)
  dozimetar_add_e2e_tests(${CMAKE_CURRENT_SOURCE_DIR}/windows/e2e e2e_wine wine)
endif()
