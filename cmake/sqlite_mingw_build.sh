#!/bin/sh
# Builds SQLite for MinGW-w64 from the full source tree into OUT_DIR: the
# amalgamation, made with the native compiler and tclsh, compiled with the
# MinGW compiler CC into the static library libsqlite3.a with the given -D
# options, beside sqlite3.h and sqlite3ext.h; cmake/sqlite_mingw.cmake runs
# it once for each set of inputs.  OUT_DIR appears whole or not at all; builds of
# the same folder wait for each other.
#
#   sqlite_mingw_build.sh TREE OUT_DIR CC AR [-DOPTION...]
set -e
[ $# -ge 4 ] || { echo "usage: $0 TREE OUT_DIR CC AR [-DOPTION...]" >&2; exit 2; }
tree=$1 out=$2 cc=$3 ar=$4
shift 4
made_last=libsqlite3.a
. "$(dirname "$0")/cached_folder.sh"
mkdir "$scratch/build" "$scratch/out"
cd "$scratch/build"
sh "$tree/configure" CC=gcc --disable-tcl >configure.log 2>&1 ||
  { cp configure.log "$out.configure.log"; echo "$0: configure failed: see $out.configure.log" >&2; exit 1; }
make sqlite3.c >make.log 2>&1 || { cp make.log "$out.make.log"; echo "$0: make failed: see $out.make.log" >&2; exit 1; }
# SQLite's own code, built as its authors and Debian build it: -O2, no
# warnings of ours.
"$cc" -O2 -fno-strict-aliasing -w "$@" -c sqlite3.c -o sqlite3.o
"$ar" rcs ../out/libsqlite3.a sqlite3.o
cp sqlite3.h sqlite3ext.h ../out/
cd /
# (The build tool may have made the folders of its outputs already.)
rm -rf "$out"
mv "$scratch/out" "$out"
