#!/usr/bin/env bash
# Runs one program on a virtual X display (Xvfb) managed by a real window manager
# (openbox), so that windows get frames as on a desktop:
#   with-window-manager.sh PROGRAM [ARGS...]
# The screen is 1024 x 768 unless ZELT_SCREEN_SIZE says another (1366x768).
# Exits 77 (skipped) when Xvfb or openbox is not installed; scripts/setup.sh installs
# both, so the check runs wherever the test command runs.
set -euo pipefail

for tool in Xvfb openbox xprop xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/zelt-wm.XXXXXX")"
xvfb_pid=""
wm_pid=""
cleanup() {
  [[ -n $wm_pid ]] && { kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; }
  [[ -n $xvfb_pid ]] && { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd picks a free display number, so parallel runs never collide.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 "${ZELT_SCREEN_SIZE:-1024x768}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 100); do
  read -r -t 0.1 -u "$displayfd" display || true
  [[ -n $display ]] && break
done
exec {displayfd}>&-
if [[ -z $display ]]; then
  cat "$work/xvfb.log" >&2
  echo "Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is running once it has claimed the screen.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done

export QT_QPA_PLATFORM=xcb
# Sanitizer builds: what the X platform's libraries keep until exit is not a leak of ours.
export LSAN_OPTIONS="suppressions=$(dirname "${BASH_SOURCE[0]}")/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
"$@"
