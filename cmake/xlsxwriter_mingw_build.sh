#!/bin/sh
# Builds libxlsxwriter for MinGW-w64 from Debian's source tree into OUT_DIR:
# its sources with the zip writer (minizip), the temporary-file and MD5
# helpers the tree carries, compiled with the MinGW compiler CC into the
# static library libxlsxwriter.a beside its headers, with the options the
# tree's own CMakeLists.txt gives a MinGW build (32-bit file API, no zip
# encryption).  cmake/xlsxwriter_mingw.cmake runs it once for each set of
# inputs.  OUT_DIR appears whole or not at all; builds of the same folder
# wait for each other.
#
#   xlsxwriter_mingw_build.sh TREE OUT_DIR CC AR ZLIB_INCLUDE_DIR
set -e
[ $# -eq 5 ] || { echo "usage: $0 TREE OUT_DIR CC AR ZLIB_INCLUDE_DIR" >&2; exit 2; }
tree=$1 out=$2 cc=$3 ar=$4 zlib=$5
made_last=lib/libxlsxwriter.a
. "$(dirname "$0")/cached_folder.sh"
mkdir -p "$scratch/build" "$scratch/out/lib"
cd "$scratch/build"
for source in "$tree"/src/*.c "$tree"/third_party/minizip/ioapi.c "$tree"/third_party/minizip/zip.c \
  "$tree"/third_party/tmpfileplus/tmpfileplus.c "$tree"/third_party/md5/md5.c; do
  # The library's own code, built as its authors build it: -O2, no
  # warnings of ours.
  "$cc" -O2 -w -DUSE_FILE32API -DNOCRYPT -DNOUNCRYPT -I"$tree/include" -I"$zlib" \
    -c "$source" -o "$(basename "$source" .c).o" 2>>compile.log ||
    { cp compile.log "$out.compile.log"; echo "$0: $source failed: see $out.compile.log" >&2; exit 1; }
done
"$ar" rcs ../out/lib/libxlsxwriter.a ./*.o
cp -r "$tree/include" ../out/include
cd /
rm -rf "$out"
mv "$scratch/out" "$out"
