# SQLite for the Windows build, made from Debian's own sqlite3 source package
# (Debian ships no SQLite for MinGW): the amalgamation is generated from the
# full source tree with the native compiler and tclsh, then compiled with the
# MinGW compiler into a static library, with the options Debian's libsqlite3
# is built with.  The amalgamation is kept in a folder named after the
# package version under the build folder, and both steps are build steps of
# their own, so that a rebuild, or a fresh configure of the same folder,
# skips them.
#
# Gives SQLite::SQLite3 (a static library target) and DOZIMETAR_SQLITE_TREE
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

# Both steps run in the build, beside the program's own compiles: the
# amalgamation with the source tree's own configure and make, natively, then
# the library with the MinGW compiler.
add_custom_command(
  OUTPUT ${sqlite_dir}/sqlite3.c ${sqlite_dir}/sqlite3.h ${sqlite_dir}/sqlite3ext.h
  COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/sqlite_amalgamation.sh ${DOZIMETAR_SQLITE_TREE} ${sqlite_dir}
  COMMENT "Making the SQLite amalgamation from ${sqlite_version_name}"
  VERBATIM)
add_library(dozimetar_sqlite3 STATIC ${sqlite_dir}/sqlite3.c)
set_target_properties(dozimetar_sqlite3 PROPERTIES OUTPUT_NAME sqlite3
  ARCHIVE_OUTPUT_DIRECTORY ${sqlite_dir})
target_compile_definitions(dozimetar_sqlite3 PRIVATE ${DOZIMETAR_SQLITE_OPTIONS})
# SQLite's own code, built as its authors and Debian build it: -O2, no
# warnings of ours.
target_compile_options(dozimetar_sqlite3 PRIVATE -O2 -fno-strict-aliasing -w)
target_include_directories(dozimetar_sqlite3 PUBLIC ${sqlite_dir})
add_library(SQLite::SQLite3 ALIAS dozimetar_sqlite3)
