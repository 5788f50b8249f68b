#!/usr/bin/env bash
# Everything from a fresh machine: installs what is needed, builds, sends a sample
# firmware image to the virtual printer on COM1 with zelt-dl and shows what the printer
# received; with a display it then opens the window, still wired to that printer.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/setup.sh"
echo "Building (build/release) ..."
build_dir="$("$root/scripts/build.sh" release | tail -n 1)"
exec "$root/scripts/demo-firmware.sh" "$build_dir"
