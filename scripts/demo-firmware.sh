#!/usr/bin/env bash
# Sends a sample firmware image to the virtual printer on COM1 and shows what the
# printer received. Then, with a display, opens the window with COM1 still wired to
# the virtual printer.
#   scripts/demo-firmware.sh BUILD_DIR
set -euo pipefail

build_dir="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib/virtual-printer.sh"
dl="$build_dir/src/cli/zelt-dl"
sim="$build_dir/src/sim/zelt-printer-sim"
window="$build_dir/src/app/qt/zelt-download-tool"

work="$(mktemp -d "${TMPDIR:-/tmp}/zelt-demo.XXXXXX")"
printer_pid=""
cleanup() {
  stop_virtual_printer
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Starts the virtual printer at $work/com1 and waits until its link is there.
start_printer() {
  start_virtual_printer "$sim" "$work/printer.out" "$work/printer.err" --link "$work/com1" "$@" || exit 1
}

# A sample image: 48 KiB, about 4 seconds on a 115200 baud line.
firmware="$work/sample-firmware.bin"
head -c 49152 < <(yes "ZELT sample firmware image 0123456789") >"$firmware"

# The same settings file for both runs, and none of the user's.
export ZELT_CONFIG="$work/settings.ini"
export ZELT_PORT_COM1="$work/com1"

echo "Virtual printer on COM1 ($ZELT_PORT_COM1), reading at 115200 baud."
start_printer --baud 115200 --jobs 1
echo "\$ zelt-dl --port COM1 firmware sample-firmware.bin"
"$dl" --port COM1 firmware "$firmware"
wait "$printer_pid" || true
printer_pid=""
echo
echo "The virtual printer received:"
cat "$work/printer.out"
if ! grep -q "CRC=.* matches, trailer 128/128 ok -> OK" "$work/printer.out"; then
  echo "The printer did not confirm the download." >&2
  exit 1
fi

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]] && [[ -x $window ]]; then
  echo
  echo "Opening the window; COM1 is still wired to the virtual printer, which prints"
  echo "what it receives here. Choose \"COM1 115200\" and press a button."
  start_printer
  tail -f "$work/printer.out" &
  tail_pid=$!
  "$window" || true
  kill "$tail_pid" 2>/dev/null || true
fi
