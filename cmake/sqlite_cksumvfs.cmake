# SQLite's checksum VFS shim (ext/misc/cksumvfs.c of an SQLite source tree,
# e.g. Debian's sqlite3 source package as scripts/debian-source unpacks it),
# built as a static library for linking into a program that registers it with
# sqlite3_register_cksumvfs().  It is compiled against the sqlite3.h of
# `sqlite_target` (the SQLite the program links), so the two always match.
#
#   dozimetar_sqlite_cksumvfs(TARGET SOURCE_TREE SQLITE_TARGET)
function(dozimetar_sqlite_cksumvfs target tree sqlite_target)
  set(source ${tree}/ext/misc/cksumvfs.c)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "no ext/misc/cksumvfs.c in the SQLite source tree ${tree}")
  endif()
  add_library(${target} STATIC ${source})
  set_target_properties(${target} PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
  # SQLite's own code, built as its authors wrote it: no warnings of ours.
  target_compile_options(${target} PRIVATE -w)
  target_compile_definitions(${target} PRIVATE SQLITE_CKSUMVFS_STATIC)
  target_link_libraries(${target} PUBLIC ${sqlite_target})
endfunction()
