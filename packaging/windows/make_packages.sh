#!/bin/sh
# Makes the Windows packages from a Windows build folder:
#   dozimetar-VERSION-win64.zip        the portable folder: the programs, README.txt, LICENSE.txt
#   dozimetar-VERSION-win64-setup.exe  the installer (NSIS)
# README and LICENSE become text files as Windows shows them: CR LF line
# ends, README marked as UTF-8 for Notepad and made from the Windows section
# of README.md (packaging/windows/readme_text.py).
#
#   make_packages.sh SOURCE_DIR BUILD_DIR VERSION [OUT_DIR]
# OUT_DIR (BUILD_DIR unless given) receives both; it prints their paths.
set -e
[ $# -eq 3 ] || [ $# -eq 4 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR VERSION [OUT_DIR]" >&2; exit 2; }
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
version=$3
out=$(cd "${4:-$2}" && pwd)
name=dozimetar-$version-win64
stage=$out/package/$name
rm -rf "$out/package"
mkdir -p "$stage"

cp "$build/dozimetar.exe" "$stage/"
# The exporter beside it, where the Windows build makes it.
for export in "$build/export/dozimetar-export.exe" "$build/dozimetar-export.exe"; do
  if [ -f "$export" ]; then
    cp "$export" "$stage/"
    break
  fi
done
crlf() { sed 's/\r$//; s/$/\r/' "$1"; }
# README.txt: README.md's Windows section and keys, as plain text.
python3 "$src/packaging/windows/readme_text.py" "$src/README.md" "$stage/README.txt" "$version"
crlf "$src/LICENSE" >"$stage/LICENSE.txt"

rm -f "$out/$name.zip" "$out/$name-setup.exe"
(cd "$out/package" && zip -q -X -r "$out/$name.zip" "$name")
makensis -V2 -DVERSION="$version" -DFILES="$stage" -DOUTFILE="$out/$name-setup.exe" \
  "$src/packaging/windows/dozimetar.nsi"
echo "$out/$name.zip"
echo "$out/$name-setup.exe"
