#!/bin/sh
# The Windows packages: the portable zip holds the programs and README,
# MANUAL and LICENSE as CR LF text; the installer, run silently (/S) under Wine in the
# private prefix, puts the program in Program Files with a Start-menu entry
# that starts in the data folder and an entry in Programs and Features, and
# its uninstaller removes all of that again but keeps the data folder.
#
#   installer_test.sh SOURCE_DIR BUILD_DIR VERSION PREFIX
set -e
src=$1 build=$2 version=$3 prefix=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "windows packages: $*" >&2
  exit 1
}

sh "$src/packaging/windows/make_packages.sh" "$src" "$build" "$version" "$work" >/dev/null
name=dozimetar-$version-win64
zip=$work/$name.zip
setup=$work/$name-setup.exe
[ -f "$zip" ] && [ -f "$setup" ] || fail "no $name.zip or $name-setup.exe"

listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
case "$listed" in
  "$name/ $name/LICENSE.txt $name/MANUAL.txt $name/README.txt $name/dozimetar-export.exe $name/dozimetar.exe ") ;;
  *) fail "the zip holds: $listed" ;;
esac
unzip -q "$zip" -d "$work/unzipped"
cmp -s "$work/unzipped/$name/dozimetar.exe" "$build/dozimetar.exe" || fail "the zip's dozimetar.exe is not the build's"
cmp -s "$work/unzipped/$name/dozimetar-export.exe" "$build/export/dozimetar-export.exe" ||
  fail "the zip's dozimetar-export.exe is not the build's"
for text in README.txt MANUAL.txt LICENSE.txt; do
  file=$work/unzipped/$name/$text
  lines=$(wc -l <"$file")
  crlf=$(grep -c "$(printf '\r')\$" "$file" || true)
  [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || fail "$text: $crlf of $lines lines end with CR LF"
done
grep -q "^Libxlsxwriter is released under" "$work/unzipped/$name/LICENSE.txt" ||
  fail "LICENSE.txt lacks the licence of libxlsxwriter, linked into dozimetar-export.exe"
grep -q "^PostgreSQL Database Management System" "$work/unzipped/$name/LICENSE.txt" ||
  fail "LICENSE.txt lacks the licence of libpq, linked into the programs"
for text in README.txt MANUAL.txt; do
  head -c 3 "$work/unzipped/$name/$text" | od -An -tx1 | grep -q "ef bb bf" ||
    fail "$text is not marked as UTF-8"
done
# The Windows README: plain text on what a Windows desk needs, no Markdown,
# nothing of a Unix shell, and no file that the packages do not hold.
readme=$work/unzipped/$name/README.txt
for part in "Install" "Uninstall" "Choosing the COM port" "Keys" "Command line" \
  "exit code of --read-out" "exit code of --station" "Settings" "DOZIMETAR_RX_TIMEOUT_MS" \
  "The exporter" "The dose archive" "The yearly report" "What differs from Linux" \
  "set DOZIMETAR_COM1=COM5" '$env:DOZIMETAR_COM1="COM5"' "setx DOZIMETAR_COM1 COM5" \
  "--port COM5" "/D=" "MANUAL.txt" "dozimetar-$version-win64-setup.exe"; do
  grep -qF -- "$part" "$readme" || fail "README.txt says nothing of $part"
done
! grep -nE '^#|```|^\|---|`|<!--' "$readme" || fail "README.txt holds Markdown"
! grep -niE 'Ctrl-Z|\bfg\b|/dev/|sudo|\$USER|~/|man dozimetar|its manual page|README\.md|\bsh\b|Building and testing|as on Linux' "$readme" ||
  fail "README.txt holds what only Linux has, or points to a file it does not ship"
grep -qF "DOZIMETAR(1)" "$work/unzipped/$name/MANUAL.txt" &&
  grep -qF "DOZIMETAR-EXPORT(1)" "$work/unzipped/$name/MANUAL.txt" ||
  fail "MANUAL.txt lacks a manual page"
grep -qF "Š" "$work/unzipped/$name/MANUAL.txt" || fail "MANUAL.txt lost the pages' letters"

"$src/scripts/wine-prefix" "$prefix"
WINEPREFIX=$(cd "$prefix" && pwd)
export WINEPREFIX WINEDEBUG=-all
# No desktop menu entries outside the prefix for the shortcuts it makes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winealsa.drv,winepulse.drv,wineoss.drv="
unset DISPLAY WAYLAND_DISPLAY
# As scripts/wine-run starts it: without address space randomisation.
wine() {
  setarch "$(uname -m)" -R wine "$@"
}
c=$WINEPREFIX/drive_c
dir="$c/Program Files/dozimetar"
menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/dozimetar"
data="$c/users/Public/Documents/dozimetar"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\dozimetar'

wine "$setup" /S || fail "the installer ended with $?"
programs=dozimetar.exe
[ -f "$export_exe" ] && programs="$programs dozimetar-export.exe"
for f in $programs README.txt MANUAL.txt LICENSE.txt uninstall.exe; do
  [ -f "$dir/$f" ] || fail "Program Files\\dozimetar\\$f is not installed"
done
[ -d "$data" ] || fail "no data folder $data"
[ -f "$menu/dozimetar.lnk" ] || fail "no Start-menu entry"
# The shortcut runs the program itself (a console program: Windows opens its
# console window) in the data folder.
lnk=$(strings -el "$menu/dozimetar.lnk")
echo "$lnk" | grep -qF 'C:\Program Files\dozimetar\dozimetar.exe' || fail "the shortcut's target: $lnk"
echo "$lnk" | grep -qF 'C:\users\Public\Documents\dozimetar' || fail "the shortcut's folder: $lnk"
installed=$(wine "C:\\Program Files\\dozimetar\\dozimetar.exe" --version | tr -d '\r')
[ "$installed" = "dozimetar $version" ] || fail "the installed program says: $installed"
wine reg query "$key" /v DisplayVersion 2>/dev/null | grep -q "$version" ||
  fail "no uninstall entry with the version"
echo "a read-out" >"$data/1234567X.KEX"

wine "$dir/uninstall.exe" /S || fail "the uninstaller ended with $?"
# The uninstaller finishes from a copy of itself in the background.
i=0
while [ -e "$dir" ] && [ $i -lt 60 ]; do
  sleep 0.5
  i=$((i + 1))
done
[ ! -e "$dir" ] || fail "Program Files\\dozimetar is left: $(ls "$dir")"
[ ! -e "$menu" ] || fail "the Start-menu entry is left"
if wine reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is left"; fi
[ -f "$data/1234567X.KEX" ] || fail "the uninstaller removed the operators' files"
rm -rf "$data"
echo "windows packages ok: $name.zip, $name-setup.exe"
