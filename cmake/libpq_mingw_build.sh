#!/bin/sh
# Cross-builds libpq's client library for MinGW-w64 from a PostgreSQL source
# tree into OUT_DIR (lib/libpq.a, lib/libpgcommon.a, lib/libpgport.a and the
# three headers a client includes); cmake/libpq_mingw.cmake runs it once for
# each set of inputs.  OUT_DIR appears whole or not at all; builds of the
# same folder wait for each other.
#
#   libpq_mingw_build.sh TREE OUT_DIR CC AR OBJCOPY
set -e
[ $# -eq 5 ] || { echo "usage: $0 TREE OUT_DIR CC AR OBJCOPY" >&2; exit 2; }
tree=$1 out=$2 cc=$3 ar=$4 objcopy=$5
made_last=lib/libpq.a
. "$(dirname "$0")/cached_folder.sh"
work=$scratch/build
new=$scratch/out
mkdir -p "$work" "$new/lib" "$new/include"
cd "$work"
if ! sh "$tree/configure" --host=x86_64-w64-mingw32 CC="$cc" --without-readline --without-icu \
  --without-zlib --without-openssl --without-gssapi --without-ldap --without-llvm \
  --without-perl --without-python --without-tcl --disable-nls >configure.log 2>&1; then
  cp configure.log "$out.configure.log"
  echo "$0: configure failed: see $out.configure.log" >&2
  exit 1
fi
for part in src/include src/common src/port src/interfaces/libpq; do
  make -C "$part" -j"$(nproc)" >>make.log 2>&1 ||
    { cp make.log "$out.make.log"; echo "$0: make in $part failed: see $out.make.log" >&2; exit 1; }
done
# PostgreSQL makes libpq for Windows only as a DLL: the static library is made
# from its objects, without its version resource (which would become the
# program's).
objects=$(ls src/interfaces/libpq/*.o | grep -v '/win32ver\.o$')
"$ar" rcs "$new/lib/libpq.a" $objects
cp src/common/libpgcommon_shlib.a "$new/lib/libpgcommon.a"
cp src/port/libpgport_shlib.a "$new/lib/libpgport.a"
# libpq brings small pthread functions of its own for Windows, under the names
# the C++ runtime's winpthreads defines too: renamed, each keeps its own.
for name in pthread_self pthread_setspecific pthread_getspecific pthread_mutex_init \
  pthread_mutex_lock pthread_mutex_unlock; do
  echo "$name dozimetar_pq_$name"
done >"$new/pthread-names.txt"
for library in libpq libpgcommon libpgport; do
  "$objcopy" --redefine-syms="$new/pthread-names.txt" "$new/lib/$library.a"
done
cp "$tree/src/interfaces/libpq/libpq-fe.h" "$tree/src/include/postgres_ext.h" \
  src/include/pg_config_ext.h "$new/include/"
cd /
# (The build tool may have made the folders of its outputs already.)
rm -rf "$out"
mv "$new" "$out"
