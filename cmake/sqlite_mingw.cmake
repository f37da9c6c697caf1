# SQLite for the Windows build, made from Debian's own sqlite3 source package
# (Debian ships no SQLite for MinGW): the amalgamation is generated from the
# full source tree with the native compiler and tclsh, then compiled with the
# MinGW compiler into a static library, with the options Debian's libsqlite3
# is built with (cmake/sqlite_mingw_build.sh).  The library is kept in the
# cache (cmake/build_cache.cmake) under a checksum of the source version, the
# script, the compiler and the options: it is built once, by a build step
# beside the program's own compiles, and every later build tree takes it as
# it is.
#
# Gives SQLite::SQLite3 (a static library target) and DOZIMETAR_SQLITE_TREE
# (the unpacked source tree, for extensions from its ext/ folder).

dozimetar_debian_source(DOZIMETAR_SQLITE_TREE sqlite3)
get_filename_component(sqlite_version_name ${DOZIMETAR_SQLITE_TREE} NAME)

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
list(TRANSFORM DOZIMETAR_SQLITE_OPTIONS PREPEND "-D" OUTPUT_VARIABLE sqlite_defines)

execute_process(COMMAND ${CMAKE_C_COMPILER} --version OUTPUT_VARIABLE mingw_cc_version)
dozimetar_cached_build_dir(sqlite_dir ${sqlite_version_name}-mingw
  ${CMAKE_SOURCE_DIR}/cmake/sqlite_mingw_build.sh
  STRINGS "${mingw_cc_version}" "${sqlite_defines}")
add_custom_command(
  OUTPUT ${sqlite_dir}/libsqlite3.a ${sqlite_dir}/sqlite3.h
  COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/sqlite_mingw_build.sh ${DOZIMETAR_SQLITE_TREE} ${sqlite_dir}
          ${CMAKE_C_COMPILER} ${CMAKE_AR} ${sqlite_defines}
  COMMENT "Building SQLite for MinGW from ${sqlite_version_name} (once, into ${sqlite_dir})"
  VERBATIM)
add_custom_target(dozimetar_sqlite3_build DEPENDS ${sqlite_dir}/libsqlite3.a ${sqlite_dir}/sqlite3.h)

add_library(dozimetar_sqlite3 INTERFACE)
add_dependencies(dozimetar_sqlite3 dozimetar_sqlite3_build)
target_include_directories(dozimetar_sqlite3 INTERFACE ${sqlite_dir})
target_link_libraries(dozimetar_sqlite3 INTERFACE ${sqlite_dir}/libsqlite3.a)
add_library(SQLite::SQLite3 ALIAS dozimetar_sqlite3)
