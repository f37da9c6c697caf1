#!/bin/sh
# Makes SQLite's amalgamation (sqlite3.c, sqlite3.h, sqlite3ext.h) from the
# full source tree with the native compiler and tclsh, into OUT_DIR;
# cmake/sqlite_mingw.cmake runs it once per version.  sqlite3.c appears last,
# whole or not at all.
#
#   sqlite_amalgamation.sh TREE OUT_DIR
set -e
[ $# -eq 2 ] || { echo "usage: $0 TREE OUT_DIR" >&2; exit 2; }
tree=$1 out=$2
work=$out/work
rm -rf "$work"
mkdir -p "$work"
cd "$work"
sh "$tree/configure" CC=gcc --disable-tcl >configure.log 2>&1 ||
  { echo "$0: configure failed: see $work/configure.log" >&2; exit 1; }
make sqlite3.c >make.log 2>&1 || { echo "$0: make failed: see $work/make.log" >&2; exit 1; }
cp sqlite3.h sqlite3ext.h ../
cp sqlite3.c ../sqlite3.c.new
mv ../sqlite3.c.new ../sqlite3.c
cd /
rm -rf "$work"
