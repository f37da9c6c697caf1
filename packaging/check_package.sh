#!/bin/sh
# Builds the Debian package of a build folder and checks it without installing
# it: the libraries it depends on, the files it holds, that the programs in it
# run and, with --lintian, that lintian finds no error and no warning.
# Usage: check_package.sh BUILD_DIR [--lintian]
set -e
build=$1
lint=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
set -- "$work"/cpack/dozimetar_*.deb
[ -f "$1" ] || fail "no dozimetar_*.deb in $work/cpack"
deb=$1
echo "built $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libsdl2 zlib1g libsqlite3 libpq5 libxlsxwriter4 libstdc++6 libc6; do
  case "$depends" in
    *"$library"*) ;;
    *) fail "Depends lacks $library" ;;
  esac
done

files=$(dpkg-deb -c "$deb")
for path in ./usr/bin/dozimetar ./usr/bin/dozimetar-sim ./usr/bin/dozimetar-export \
  ./usr/share/man/man1/dozimetar.1.gz ./usr/share/man/man1/dozimetar-sim.1.gz \
  ./usr/share/man/man1/dozimetar-export.1.gz ./usr/share/doc/dozimetar/copyright \
  ./usr/share/doc/dozimetar/changelog.gz; do
  echo "$files" | grep -q " $path\$" || fail "$path is not in the package"
done

dpkg-deb -x "$deb" "$work/root"
version=$("$work/root/usr/bin/dozimetar" --version) || fail "dozimetar --version failed"
echo "$version" | grep -q '^dozimetar [0-9]' || fail "dozimetar --version printed: $version"
"$work/root/usr/bin/dozimetar-sim" --help >/dev/null || fail "dozimetar-sim --help failed"
export_version=$("$work/root/usr/bin/dozimetar-export" --version) ||
  fail "dozimetar-export --version failed"
[ "$export_version" = "dozimetar-export ${version#dozimetar }" ] ||
  fail "dozimetar-export --version printed: $export_version"
gzip -t "$work/root/usr/share/man/man1/dozimetar.1.gz" || fail "the manual page is no gzip file"
title=$(gzip -dc "$work/root/usr/share/man/man1/dozimetar.1.gz" | grep '^\.TH DOZIMETAR 1 ') ||
  fail "the manual page has no title line"
case "$title" in
  *"\"$version\""*) ;;
  *) fail "the manual page is of another version than the program ($version): $title" ;;
esac
# The pages are read as a terminal shows them (as man and lintian read them):
# the device utf8 has every Croatian letter, which the PostScript default lacks.
if command -v groff >/dev/null; then
  warnings=$(gzip -dc "$work/root/usr/share/man/man1/dozimetar.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "the manual page: $warnings"
fi
page="$work/root/usr/share/man/man1/dozimetar-export.1.gz"
gzip -dc "$page" | grep -q "^\.TH DOZIMETAR-EXPORT 1 .*\"$version\"" ||
  fail "the manual page dozimetar-export.1 has no title line of version $version"
if command -v groff >/dev/null; then
  warnings=$(gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "the manual page dozimetar-export.1: $warnings"
fi
grep -q '^License: Expat' "$work/root/usr/share/doc/dozimetar/copyright" ||
  fail "the copyright file names no licence"

if [ "$lint" = --lintian ]; then
  command -v lintian >/dev/null || fail "lintian is not installed (Debian package lintian)"
  case "$(dpkg-deb -f "$deb" Maintainer)" in
    *"<"*@*">") ;;
    *) fail "the Maintainer has no address: set DOZIMETAR_PACKAGE_CONTACT to 'Name <address>'" ;;
  esac
  status=0
  lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || status=$?
  # lintian says so when run as root; that line is no finding about the package.
  grep -v '^running with root privileges' "$work/lintian.log" || true
  [ "$status" -eq 0 ] || fail "lintian found errors or warnings (exit code $status)"
  echo "lintian: no errors, no warnings"
fi
echo "package ok: $version"
