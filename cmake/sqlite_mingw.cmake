# SQLite for the Windows build, made from Debian's own sqlite3 source package
# (Debian ships no SQLite for MinGW): the amalgamation is generated from the
# full source tree with the native compiler and tclsh, then compiled with the
# MinGW compiler into a static library, with the options Debian's libsqlite3
# is built with.  Both steps are kept in a folder named after the package
# version under the build folder, so that a rebuild, or a fresh configure of
# the same folder, skips them.
#
# Gives SQLite::SQLite3 (an imported static library) and DOZIMETAR_SQLITE_TREE
# (the unpacked source tree, for extensions from its ext/ folder).

execute_process(
  COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/debian-source sqlite3 ${CMAKE_BINARY_DIR}/debian-source
  OUTPUT_VARIABLE DOZIMETAR_SQLITE_TREE OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0 OR NOT EXISTS ${DOZIMETAR_SQLITE_TREE}/configure)
  message(FATAL_ERROR "The sqlite3 source package could not be fetched (scripts/debian-source)")
endif()
get_filename_component(sqlite_version_name ${DOZIMETAR_SQLITE_TREE} NAME)
set(sqlite_dir ${CMAKE_BINARY_DIR}/${sqlite_version_name})

# The options of Debian's libsqlite3 (debian/rules: its CFLAGS, and what its
# configure line adds: FTS4, FTS5, the math functions, threadsafe).  JSON is
# built in since 3.38.
set(DOZIMETAR_SQLITE_OPTIONS
  SQLITE_SECURE_DELETE SQLITE_ENABLE_COLUMN_METADATA SQLITE_ENABLE_FTS3
  SQLITE_ENABLE_FTS3_PARENTHESIS SQLITE_ENABLE_FTS4 SQLITE_ENABLE_FTS5 SQLITE_ENABLE_RTREE=1
  SQLITE_SOUNDEX=1 SQLITE_ENABLE_UNLOCK_NOTIFY SQLITE_OMIT_LOOKASIDE=1 SQLITE_ENABLE_DBSTAT_VTAB
  SQLITE_ALLOW_ROWID_IN_VIEW SQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 SQLITE_ENABLE_LOAD_EXTENSION
  SQLITE_ENABLE_JSON1 SQLITE_LIKE_DOESNT_MATCH_BLOBS SQLITE_THREADSAFE=1
  SQLITE_ENABLE_FTS3_TOKENIZER=1 SQLITE_USE_URI=1 SQLITE_MAX_SCHEMA_RETRY=25
  SQLITE_ENABLE_PREUPDATE_HOOK SQLITE_ENABLE_SESSION SQLITE_ENABLE_STMTVTAB
  SQLITE_MAX_VARIABLE_NUMBER=250000 SQLITE_ENABLE_MATH_FUNCTIONS)

# The amalgamation: the source tree's own configure and make, natively, in a
# scratch folder; the three files it makes are kept.
if(NOT EXISTS ${sqlite_dir}/sqlite3.c)
  set(scratch ${CMAKE_BINARY_DIR}/sqlite-amalgamation-work)
  file(REMOVE_RECURSE ${scratch})
  file(MAKE_DIRECTORY ${scratch})
  message(STATUS "Making the SQLite amalgamation from ${sqlite_version_name}")
  execute_process(
    COMMAND sh -c "sh '${DOZIMETAR_SQLITE_TREE}/configure' CC=gcc --disable-tcl >configure.log 2>&1 && make sqlite3.c >make.log 2>&1"
    WORKING_DIRECTORY ${scratch} RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "The SQLite amalgamation could not be made: see ${scratch}/configure.log and make.log")
  endif()
  file(MAKE_DIRECTORY ${sqlite_dir}/new)
  file(COPY ${scratch}/sqlite3.c ${scratch}/sqlite3.h ${scratch}/sqlite3ext.h
       DESTINATION ${sqlite_dir}/new)
  file(COPY_FILE ${sqlite_dir}/new/sqlite3.h ${sqlite_dir}/sqlite3.h)
  file(COPY_FILE ${sqlite_dir}/new/sqlite3ext.h ${sqlite_dir}/sqlite3ext.h)
  # sqlite3.c last: its presence says the folder is whole.
  file(RENAME ${sqlite_dir}/new/sqlite3.c ${sqlite_dir}/sqlite3.c)
  file(REMOVE_RECURSE ${sqlite_dir}/new ${scratch})
endif()

# The static library, compiled once per version with the MinGW compiler.
if(NOT EXISTS ${sqlite_dir}/libsqlite3.a)
  message(STATUS "Compiling SQLite ${sqlite_version_name} for MinGW (about a minute, once)")
  list(TRANSFORM DOZIMETAR_SQLITE_OPTIONS PREPEND -D OUTPUT_VARIABLE sqlite_defines)
  execute_process(
    COMMAND ${CMAKE_C_COMPILER} -c -O2 -fno-strict-aliasing ${sqlite_defines}
            ${sqlite_dir}/sqlite3.c -o ${sqlite_dir}/sqlite3.o
    RESULT_VARIABLE compiled)
  if(NOT compiled EQUAL 0)
    message(FATAL_ERROR "SQLite could not be compiled for MinGW")
  endif()
  file(REMOVE ${sqlite_dir}/libsqlite3.a.new)
  execute_process(COMMAND ${CMAKE_AR} rcs ${sqlite_dir}/libsqlite3.a.new ${sqlite_dir}/sqlite3.o
                  RESULT_VARIABLE archived)
  if(NOT archived EQUAL 0)
    message(FATAL_ERROR "The SQLite library could not be made")
  endif()
  file(RENAME ${sqlite_dir}/libsqlite3.a.new ${sqlite_dir}/libsqlite3.a)
  file(REMOVE ${sqlite_dir}/sqlite3.o)
endif()

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES
  IMPORTED_LOCATION ${sqlite_dir}/libsqlite3.a
  INTERFACE_INCLUDE_DIRECTORIES ${sqlite_dir})
set(SQLite3_FOUND TRUE)
