#!/usr/bin/env bash
# Everything from a fresh machine: installs what is needed, builds, and opens the
# window. Without a display it runs the window on a virtual one and saves a picture
# of it to build/release/main-window.png.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/setup.sh"
build_dir="$("$root/scripts/build.sh" release | tail -n 1)"
window="$build_dir/src/app/zelt-download-tool"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$window"
fi

echo "No display: showing the window on a virtual display for a few seconds."
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1" & pid=$!
  sleep 3
  import -window root "$2"
  kill "$pid"; wait "$pid" || true
' _ "$window" "$build_dir/main-window.png"
echo "Picture of the window: $build_dir/main-window.png"
