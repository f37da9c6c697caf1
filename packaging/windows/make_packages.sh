#!/bin/sh
# Makes the Windows packages from a Windows build folder:
#   dozimetar-VERSION-win64.zip        the portable folder: the programs, README.txt,
#                                      MANUAL.txt, LICENSE.txt
#   dozimetar-VERSION-win64-setup.exe  the installer (NSIS)
# README, MANUAL and LICENSE become text files as Windows shows them: CR LF
# line ends, README and MANUAL marked as UTF-8 for Notepad.  README.txt is
# the Windows desk's guide (docs/windows.md, with
# docs/operator.md's keys: packaging/windows/readme_text.py); MANUAL.txt the manual
# pages of both programs, set as man sets them on a terminal (groff).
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
python3 "$src/packaging/windows/readme_text.py" "$src/docs/windows.md" \
  "$stage/README.txt" "$version"
rm -f "$out/MANUAL.err"
{
  printf '\357\273\277'
  printf 'The manual pages of dozimetar and dozimetar-export %s, as on Linux.\n' "$version"
  printf 'README.txt says what differs on Windows.\n\n'
  for page in dozimetar dozimetar-export; do
    # No hyphenation: a word split at a line end could not be searched for.
    # -k: the pages are UTF-8 (Croatian letters); a warning fails the build.
    LC_ALL=C.UTF-8 groff -k -man -Tutf8 -P-cbou -rLL=78n -rHY=0 -ww "$src/man/$page.1" \
      2>>"$out/MANUAL.err"
  done
} >"$out/MANUAL.tmp"
if [ -s "$out/MANUAL.err" ]; then
  cat "$out/MANUAL.err" >&2
  exit 1
fi
rm -f "$out/MANUAL.err"
crlf "$out/MANUAL.tmp" >"$stage/MANUAL.txt"
rm -f "$out/MANUAL.tmp"
# The project's licence, then those of the libraries linked into the
# programs whose licences ask a binary copy to carry them (BUILD_DIR/licenses).
{
  cat "$src/LICENSE"
  for notice in "$build"/licenses/*.txt; do
    [ -f "$notice" ] || continue
    printf '\n\n%s, linked into the programs:\n\n' "$(basename "$notice" .txt)"
    cat "$notice"
  done
} >"$out/LICENSE.tmp"
crlf "$out/LICENSE.tmp" >"$stage/LICENSE.txt"
rm -f "$out/LICENSE.tmp"

rm -f "$out/$name.zip" "$out/$name-setup.exe"
(cd "$out/package" && zip -q -X -r "$out/$name.zip" "$name")
makensis -V2 -DVERSION="$version" -DFILES="$stage" -DOUTFILE="$out/$name-setup.exe" \
  "$src/packaging/windows/dozimetar.nsi"
echo "$out/$name.zip"
echo "$out/$name-setup.exe"
