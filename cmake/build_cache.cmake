# The cache outside every build tree: Debian's source packages that the build
# uses (sqlite3 for SQLite's checksum VFS shim; on Windows also SQLite and
# libpq themselves), each version fetched once, and the MinGW libraries built
# from them, each kept under a checksum of everything that goes into it.  A
# fresh clone or a new build folder fetches and builds none of it again, and
# with the cache filled a configure needs no network.
#
#   DOZIMETAR_CACHE_DIR   the cache; $XDG_CACHE_HOME/dozimetar or
#                         ~/.cache/dozimetar unless set (without a home, in
#                         the build folder)
#
#   dozimetar_debian_source(VAR PACKAGE)
#       VAR: the unpacked source tree of PACKAGE (scripts/debian-source).
#   dozimetar_cached_build_dir(VAR NAME INPUT_FILE... STRINGS text...)
#       VAR: DOZIMETAR_CACHE_DIR/built/NAME-<checksum>, the checksum of the
#       files' contents and the texts (versions, compilers, options).
if(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(_dozimetar_cache_default "$ENV{XDG_CACHE_HOME}/dozimetar")
elseif(NOT "$ENV{HOME}" STREQUAL "" AND IS_DIRECTORY "$ENV{HOME}")
  set(_dozimetar_cache_default "$ENV{HOME}/.cache/dozimetar")
else()
  # No home (as on a package builder): the build folder keeps it.
  set(_dozimetar_cache_default "${CMAKE_BINARY_DIR}/cache")
endif()
set(DOZIMETAR_CACHE_DIR "${_dozimetar_cache_default}" CACHE PATH
    "Debian's source packages the build uses and the libraries built from them, kept across build trees")

function(dozimetar_debian_source var package)
  execute_process(
    COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/debian-source ${package} ${DOZIMETAR_CACHE_DIR}/debian-source
    OUTPUT_VARIABLE tree OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE said ERROR_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0 OR NOT IS_DIRECTORY "${tree}")
    # Its own words, one line as it wrote them (an error's text would be
    # wrapped), then the stop.
    message(NOTICE "${said}")
    message(FATAL_ERROR "Debian's source package ${package} is needed: see the line above")
  endif()
  if(said)
    message(STATUS "${said}")
  endif()
  set(${var} ${tree} PARENT_SCOPE)
endfunction()

function(dozimetar_cached_build_dir var name)
  cmake_parse_arguments(PARSE_ARGV 2 C "" "" "STRINGS")
  set(inputs "${C_STRINGS}")
  foreach(file ${C_UNPARSED_ARGUMENTS})
    file(SHA256 ${file} sum)
    list(APPEND inputs "${sum}")
  endforeach()
  string(SHA256 key "${name};${inputs}")
  string(SUBSTRING ${key} 0 16 key)
  set(${var} ${DOZIMETAR_CACHE_DIR}/built/${name}-${key} PARENT_SCOPE)
endfunction()
