#!/bin/sh
# A configure and build without network, as on a package builder: in a
# network namespace of its own (unshare -n), with the build's cache of
# Debian's source packages, the exporter configures and builds; with an
# empty cache the configure stops with one line that names the source
# package and the command that fetches it.  Skipped (exit 77) where
# unshare -n is not permitted.
#
#   offline_configure.sh SOURCE_DIR CACHE_DIR BUILD_TYPE [CMAKE_ARG...]
set -e
[ $# -ge 3 ] || { echo "usage: $0 SOURCE_DIR CACHE_DIR BUILD_TYPE [CMAKE_ARG...]" >&2; exit 2; }
src=$1 cache=$2 type=$3
shift 3
if ! unshare -n true 2>/dev/null; then
  echo "skipped: unshare -n (a network namespace) is not permitted here"
  exit 77
fi
offline() {
  unshare -n "$@"
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# With the cache filled: configure and build the exporter.
if ! offline cmake -S "$src" -B "$tmp/filled" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
  -DDOZIMETAR_CACHE_DIR="$cache" -DBUILD_TESTING=OFF -DDOZIMETAR_BENCH=OFF "$@" \
  >"$tmp/filled.log" 2>&1; then
  cat "$tmp/filled.log"
  echo "FAIL: the configure without network failed with the cache $cache filled"
  exit 1
fi
if ! offline cmake --build "$tmp/filled" --target dozimetar-export >"$tmp/build.log" 2>&1; then
  tail -n 30 "$tmp/build.log"
  echo "FAIL: the build without network failed"
  exit 1
fi
[ -x "$tmp/filled/export/dozimetar-export" ] || { echo "FAIL: no dozimetar-export"; exit 1; }
echo "ok: configured and built without network from the cache $cache"

# With an empty cache: one clear line, and no build folder that looks whole.
mkdir "$tmp/empty"
if offline cmake -S "$src" -B "$tmp/none" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
  -DDOZIMETAR_CACHE_DIR="$tmp/empty" -DBUILD_TESTING=OFF "$@" >"$tmp/none.log" 2>&1; then
  cat "$tmp/none.log"
  echo "FAIL: the configure without network and without the cache succeeded"
  exit 1
fi
want="the Debian source package sqlite3 is not in $tmp/empty/debian-source and Debian's package archive cannot be reached"
fetch="with the network, fetch it once with: scripts/debian-source sqlite3 $tmp/empty/debian-source"
if ! grep -F "$want" "$tmp/none.log" | grep -qF "$fetch"; then
  cat "$tmp/none.log"
  echo "FAIL: the configure did not say in one line which package is missing and how to fetch it"
  exit 1
fi
echo "ok: without network and cache the configure stops with:"
grep -F "$want" "$tmp/none.log"
