# Sourced by the scripts that build a folder of the build cache
# (cmake/*_mingw_build.sh), with $out the folder and $made_last the file made
# last in it: one build at a time for each folder (a build that waited finds the
# folder made and ends at once), and $scratch, a work folder beside it that
# goes when the script ends.
mkdir -p "$(dirname "$out")"
if command -v flock >/dev/null 2>&1; then
  exec 9>"$out.lock"
  flock 9
fi
[ -f "$out/$made_last" ] && exit 0
scratch=$(mktemp -d "$out.work.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
