#!/bin/sh
# dozimetar.exe with its input and output redirected, as a script runs it:
# keys are read from the pipe (a lone ESC ends the program with code 0), and
# the screen arrives as plain text, lines ended CR LF, without escape codes.
set -e
wine_run="$1"
prefix="$2"
exe="$3"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
printf '\033' | DOZIMETAR_GRAPHICS=none DOZIMETAR_COM1=COM256 \
  "$wine_run" --prefix "$prefix" "$exe" >"$out"
grep -q "SPACE: connect" "$out" || { echo "no main screen:"; cat "$out"; exit 1; }
grep -q "$(printf 'TAB: change COM port\r')" "$out" || { echo "lines do not end CR LF"; exit 1; }
if grep -q "$(printf '\033')" "$out"; then
  echo "escape codes in redirected output:"
  cat -v "$out"
  exit 1
fi
echo "plain text, exit code 0"
