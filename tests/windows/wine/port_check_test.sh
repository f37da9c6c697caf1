#!/bin/sh
# The private Wine prefix refuses to run while a COM or LPT port leads to a
# device of this machine, and accepts pseudo-terminals, /dev/null and ports
# that lead nowhere.  Only links are made here; no device is opened.
set -e
check="$1/scripts/wine-prefix"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/dosdevices/com256"
ln -s /dev/null "$dir/dosdevices/com1"
ln -s /dev/pts/0 "$dir/dosdevices/com2"
ln -s "$dir/gone" "$dir/dosdevices/lpt1"
"$check" --check "$dir" || { echo "refused a prefix whose ports are safe"; exit 1; }
for device in /dev/ttyS0 /dev/tty /dev/zero; do
  [ -e "$device" ] || continue
  ln -sfn "$device" "$dir/dosdevices/com7"
  if "$check" --check "$dir" 2>/dev/null; then
    echo "COM7 -> $device was not refused"
    exit 1
  fi
  # A link to a link to the device is refused as well.
  ln -sfn "$device" "$dir/serial"
  ln -sfn "$dir/serial" "$dir/dosdevices/com7"
  if "$check" --check "$dir" 2>/dev/null; then
    echo "COM7 -> $dir/serial -> $device was not refused"
    exit 1
  fi
done
rm -f "$dir/dosdevices/com7"
"$check" --check "$dir"
echo "ports checked"
