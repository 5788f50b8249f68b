#!/usr/bin/env bash
# Takes the pictures of the README and the manual from the real programs: the window
# under a virtual X display (Xvfb, with openbox for window frames), driven with xdotool
# and wired to the virtual printer on COM1; the terminal output of the demo, run without
# a display; and the Windows window under Wine when the Windows build is there.
#   scripts/screenshots.sh [BUILD_DIR]   (default: build/release, built when missing)
#   scripts/screenshots.sh --windows     the Windows pictures only
#   scripts/screenshots.sh --dashboard [BUILD_DIR]   the dashboard's pictures only:
#     docs/dashboard-bench.png, dashboard-phone.png, dashboard-station.png,
#     dashboard-benches.png (headless Chromium)
#   scripts/screenshots.sh --line [BUILD_DIR]   the production line window's pictures only
# Writes into docs/: main-window.png, main-window-kavrin.png,
# progress-during-download.png, countdown.png, select-font.png, demo-output.txt (the
# terminal capture the README quotes), line-window-8.png and line-window-32.png (the
# production line window filling a 1366 x 768 screen), and from the Windows build (build/win32, made by
# scripts/test-windows.sh) windows-main-window.png, windows-main-window-144dpi.png,
# windows-select-font.png and the production line with 8 and 32 printers,
# windows-production-line-8.png, -32.png and the same at 144 dpi (-8-144dpi.png, ...).
# Leaves no process, display or link behind.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
windows_only=""
line_only=""
if [[ ${1:-} == --windows ]]; then
  windows_only=1
  shift
elif [[ ${1:-} == --line ]]; then
  line_only=1
  shift
fi
if [[ ${1:-} == --dashboard ]]; then
  # The dashboard in headless Chromium: no display, no window.
  shift
  build_dir="${1:-$root/build/release}"
  "$root/scripts/setup.sh" browser
  [[ -x $build_dir/src/cli/zelt-dl ]] || build_dir="$("$root/scripts/build.sh" release)"
  exec /usr/bin/python3 "$root/scripts/lib/dashboard_pictures.py" "$build_dir/src/cli/zelt-dl" \
    "$build_dir/src/sim/zelt-printer-sim" "$root/docs"
fi
build_dir="$(realpath -m "${1:-$root/build/release}")"  # the window starts in a scratch folder
win32_build="$root/build/win32"
windows_window="$win32_build/src/app/win32/zelt-download-tool.exe"
docs="$root/docs"

failure_picture="${TMPDIR:-/tmp}/zelt-screenshots-failure.png"
rm -f "$failure_picture"
fail() {
  echo "screenshots: $*" >&2
  # What the virtual display showed at that moment, for a look.
  if [[ -n ${xvfb_started:-} ]] && import -window root "$failure_picture" 2>/dev/null; then
    echo "screenshots: the display at the failure: $failure_picture" >&2
  fi
  exit 1
}

# Xvfb, xdotool and ImageMagick take the pictures; tmux gives the demo a terminal;
# openbox gives the windows their frames and the activation xdotool relies on.
"$root/scripts/setup.sh" screenshots
source "$root/scripts/lib/virtual-printer.sh"

window="$build_dir/src/app/qt/zelt-download-tool"
sim="$build_dir/src/sim/zelt-printer-sim"
if [[ -n $windows_only ]]; then
  [[ -f $windows_window ]] || fail "no $windows_window; run scripts/test-windows.sh first"
elif [[ ! -x $window || ! -x $sim || ! -x $build_dir/src/cli/zelt-dl ]]; then
  [[ $# -eq 0 ]] || fail "no programs in $build_dir"
  echo "Building (build/release) ..."
  build_dir="$("$root/scripts/build.sh" release | tail -n 1)"
fi

start=$SECONDS
work="$(mktemp -d "${TMPDIR:-/tmp}/zelt-screenshots.XXXXXX")"
pids=()  # ended in reverse order of start
sim_pid=""
main=""  # the main window
found=""
progress=""  # the progress window
tmux_socket="$work/tmux.socket"
wine_started=""
cleanup() {
  local i
  [[ -n $wine_started ]] && wineserver -k 2>/dev/null
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  tmux -S "$tmux_socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- The terminal capture ------------------------------------------------------------
# Runs first, without a display, in a detached terminal of its own so that zelt-dl
# draws its progress bar as it does for a person.
take_terminal_capture() {
  local columns=92 rows=30 capture="$out/demo-output.txt"
  echo "Terminal: scripts/demo-firmware.sh build/release"
  cat >"$work/demo-run.sh" <<END
cd "$root"
echo "\$ scripts/demo-firmware.sh build/release"
scripts/demo-firmware.sh "$build_dir"
echo \$? >"$work/demo.rc"
END
  tmux -S "$tmux_socket" -f /dev/null new-session -d -x "$columns" -y "$rows" \
    "env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm bash '$work/demo-run.sh'; sleep 600"
  local waited=0
  until [[ -s $work/demo.rc ]]; do
    ((waited++ < 300)) || fail "the demo did not finish within 30 s"
    sleep 0.1
  done
  tmux -S "$tmux_socket" capture-pane -p -S - -t 0 | sed -e 's/[[:space:]]*$//' |
    awk 'NF { for (; blank > 0; blank--) print ""; print; next } { blank++ }' >"$capture"
  tmux -S "$tmux_socket" kill-server 2>/dev/null || true
  [[ $(cat "$work/demo.rc") == 0 ]] || {
    cat "$capture" >&2
    fail "the demo failed"
  }
  grep -q "trailer 128/128 ok -> OK" "$capture" ||
    fail "the demo output lacks the printer's verdict"
}

# --- The window under a virtual display -----------------------------------------------

# Sets `found` to the id of the first visible window whose title matches REGEX, waiting
# up to SECONDS for it; fails with WHAT when none appears. (Not run in a subshell, so
# that a failure ends the script.)
wait_window() {
  local regex="$1" seconds="$2" what="$3" id tries=$(($2 * 10))
  while ((tries-- > 0)); do
    id="$(xdotool search --onlyvisible --name "$regex" 2>/dev/null | head -n 1)" || true
    if [[ -n $id ]]; then
      found="$id"
      return 0
    fi
    sleep 0.1
  done
  fail "$what did not appear within $seconds s"
}

# Waits up to SECONDS until no visible window's title matches REGEX.
wait_window_gone() {
  local regex="$1" seconds="$2" what="$3" tries=$(($2 * 10))
  while ((tries-- > 0)); do
    xdotool search --onlyvisible --name "$regex" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "$what was still open after $seconds s"
}

# Waits up to SECONDS for a line matching REGEX in the virtual printer's report.
wait_report() {
  local regex="$1" seconds="$2" what="$3" tries=$(($2 * 10))
  while ((tries-- > 0)); do
    grep -q "$regex" "$work/printer.out" && return 0
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/printer.out" "$work/printer.err" >&2
  fail "the virtual printer did not report $what"
}

# One window with its frame.
shot_window() {
  import -frame -window "$1" "$2"
  echo "  $(basename "$2")"
}

# Everything on the desktop, cropped to the windows with a margin of desktop colour.
shot_desktop() {
  ! popup_visible "$main" "$progress" || fail "a pop-up of the window stays on the desktop"
  import -window root "$work/desktop.png"
  local desktop
  desktop="$(convert "$work/desktop.png" -format '%[pixel:p{0,0}]' info:)"
  convert "$work/desktop.png" -trim +repage -bordercolor "$desktop" -border 12 "$1"
  echo "  $(basename "$1")"
}

# How many pixels of the picture have exactly COLOUR.
count_pixels() {
  convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

# True while a pop-up of the window shows (a name completion, an open list): a visible
# window of the program other than the windows named as arguments. Pop-ups carry the
# main window's title in a form xdotool's title search misses, so the class is used.
popup_visible() {
  local id known
  for id in $(xdotool search --onlyvisible --class "zelt-download-tool" 2>/dev/null); do
    for known in "$@"; do
      [[ $id == "$known" ]] && continue 2
    done
    return 0
  done
  return 1
}

# Answers the window's file dialog DIALOG with a full path.
choose_file() {
  xdotool windowactivate --sync "$1"
  # The dialog keeps the previous choice in its name field: replace it.
  xdotool key ctrl+a
  xdotool type --delay 10 "$2"
  # The name completion pops up once the dialog has read the folder. Return would leave
  # it behind on the desktop, so it is dismissed first, as a person would.
  sleep 0.8
  if popup_visible "$main" "$1"; then
    xdotool key Escape
    sleep 0.3
  fi
  xdotool search --onlyvisible --name "^Open" >/dev/null 2>&1 ||
    fail "the file dialog closed before its Return"
  xdotool key Return
  wait_window_gone "^Open" 10 "the file dialog"
}

# start_display [WIDTHxHEIGHT]: a virtual display with openbox, 1366 x 768 unless given,
# the smallest screen of a shop floor's computer (the production line's pictures fill it;
# the others are cropped to their windows).
start_display() {
  rm -f "$work/display"  # a second display must not read the first one's number
  Xvfb -displayfd 1 -screen 0 "${1:-1366x768}x24" -nolisten tcp >"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  local tries=100
  until [[ -s $work/display ]]; do
    ((tries-- > 0)) && kill -0 "${pids[-1]}" 2>/dev/null || {
      cat "$work/xvfb.log" >&2
      fail "Xvfb did not start"
    }
    sleep 0.1
  done
  export DISPLAY=":$(head -n 1 "$work/display")"
  xvfb_started=1
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  # Ready once it announces its desktops on the root window.
  tries=100
  until xdotool get_num_desktops >/dev/null 2>&1; do
    ((tries-- > 0)) && kill -0 "${pids[-1]}" 2>/dev/null || {
      cat "$work/openbox.log" >&2
      fail "the openbox window manager did not start"
    }
    sleep 0.1
  done
  # A plain desktop colour (after openbox, which clears the root); display(1) leaves
  # it as the root background and exits.
  convert -size 8x8 xc:'#3a6ea5' "$work/desktop-colour.png"
  display -window root "$work/desktop-colour.png" 2>/dev/null || true
}

# Clicks the main window at X,Y and sets `found` to the id of the window titled REGEX
# that the click opens.
click_for_window() {
  local x="$1" y="$2" regex="$3" what="$4" id tries
  xdotool mousemove --window "$main" "$x" "$y" click 1
  for ((tries = 50; tries > 0; tries--)); do
    id="$(xdotool search --onlyvisible --name "$regex" 2>/dev/null | head -n 1)" || true
    if [[ -n $id ]]; then
      found="$id"
      return 0
    fi
    sleep 0.1
  done
  fail "$what did not open"
}

# What the Qt window runs with on the virtual display.
window_environment() {
  export ZELT_CONFIG="$work/settings.ini"
  export ZELT_PORT_COM1="$work/com1"
  # Keeps the file dialog's history and Qt's runtime files out of the user's folders.
  export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
}

# Ends the processes started since `pids` held FIRST entries, newest first.
end_started_since() {
  local first="$1" i
  for ((i = ${#pids[@]} - 1; i >= first; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
    unset 'pids[i]'
  done
  pids=("${pids[@]}")
}

# Sizes window ID to fill a screen of WIDTH x HEIGHT, frame included, as maximising does.
fill_screen() {
  local id="$1" width="$2" height="$3" left right top bottom tries=50
  until xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q " = "; do
    ((tries-- > 0)) || fail "the window manager gave the window no frame"
    sleep 0.1
  done
  IFS=', ' read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.* = //')
  xdotool windowsize --sync "$id" $((width - left - right)) $((height - top - bottom))
  # The move places the window inside its frame.
  xdotool windowmove --sync "$id" "$left" "$top"
}

# The production line window with COUNT printers of one bench on a 1366 x 768 screen, a
# few seconds into a firmware download: in every eight, three printers done (their
# virtual printer reads as fast as it can), four sending at 115200 baud, and one failed
# (nothing at its device), whose error the window shows in full once Tab selects it.
line_picture() {
  local count="$1" picture="$2" printers="$work/line-$1.txt" fast=() paced=() i link
  local first=${#pids[@]}
  : >"$printers"
  for i in $(seq "$count"); do
    link="$work/line-$count-$i"
    echo "line-$i COM$(((i - 1) % 8 + 1)) $link" >>"$printers"
    case $(((i - 1) % 8)) in
      0 | 1 | 2) fast+=(--link "$link") ;;
      7) ;;
      *) paced+=(--link "$link") ;;
    esac
  done
  start_virtual_printer "$sim" "$work/line-fast.out" "$work/line-fast.err" "${fast[@]}" ||
    fail "the virtual printers did not start"
  pids+=("$printer_pid")
  start_virtual_printer "$sim" "$work/line-paced.out" "$work/line-paced.err" "${paced[@]}" --baud 115200 ||
    fail "the virtual printers did not start"
  pids+=("$printer_pid")

  # A settings file of its own: the choice the window keeps at Start stays out of the
  # next picture.
  (cd "$work" && ZELT_CONFIG="$work/line-$count.ini" exec "$window" --line) >"$work/line-window.log" 2>&1 &
  pids+=($!)
  wait_window "^Production line" 15 "the production line window"
  main="$found"
  fill_screen "$main" 1366 768
  sleep 0.3
  # The printers file through "Open..." (Alt+O), the image typed into "File" (Alt+F),
  # then "Start" (Alt+S): the keys an operator has.
  xdotool windowactivate --sync "$main"
  xdotool key alt+o
  wait_window "^Open printers file" 10 "the printers file dialog"
  choose_file "$found" "$printers"
  xdotool windowactivate --sync "$main"
  xdotool key alt+f
  xdotool type --delay 5 "$work/line-firmware.bin"
  xdotool key alt+s
  local tries=200
  until (($(grep -c -- "-> OK" "$work/line-fast.out") >= ${#fast[@]} / 2)); do
    ((tries-- > 0)) || fail "the production line's fast printers did not report their jobs"
    sleep 0.1
  done
  # Start leaves the focus on Stop; the tiles follow it in the tab order.
  for i in $(seq 8); do xdotool key Tab; done
  # A few seconds in, when the rates (and the times left) have settled.
  sleep 4
  shot_window "$main" "$picture"
  end_started_since "$first"
  main=""
}

take_line_pictures() {
  echo "Production line window under Xvfb (1366 x 768):"
  [[ -n ${xvfb_started:-} ]] || start_display
  window_environment
  if [[ -n ${qt_window_pid:-} ]]; then
    kill "$qt_window_pid" 2>/dev/null || true
    wait_window_gone "^ZELT Download Tool" 10 "the main window"
    qt_window_pid=""
  fi
  # 128 KiB: 11 s on the 115200 baud line.
  head -c 131072 < <(yes "ZELT sample firmware image 0123456789") >"$work/line-firmware.bin"
  line_picture 8 "$out/line-window-8.png"
  line_picture 32 "$out/line-window-32.png"
}

take_window_pictures() {
  echo "Window under Xvfb:"
  start_display
  window_environment

  local started=1
  start_virtual_printer "$sim" "$work/printer.out" "$work/printer.err" \
    --link "$ZELT_PORT_COM1" --baud 115200 || started=""
  sim_pid="$printer_pid"
  pids+=("$sim_pid")
  [[ -n $started ]] || fail "the virtual printer did not start"

  # 60 KiB, about 5 s on the 115200 baud line; 4 KiB for the DL firmware.
  head -c 61440 < <(yes "ZELT sample firmware image 0123456789") >"$work/firmware.bin"
  head -c 4096 < <(yes "ZELT sample DL firmware 0123456789") >"$work/dl-firmware.bin"

  (cd "$work" && exec "$window") >"$work/window.log" 2>&1 &
  pids+=($!)
  qt_window_pid=$!
  wait_window "^ZELT Download Tool" 15 "the main window"
  main="$found"
  sleep 0.5
  shot_window "$main" "$out/main-window.png"

  # The keyword, typed on the focused "Download Firmware" button.
  xdotool windowactivate --sync "$main"
  xdotool type --delay 60 kavrin
  sleep 0.5
  shot_window "$main" "$out/main-window-kavrin.png"

  # "COM1 115200" from the port list: its arrow opens the list, USB is highlighted.
  xdotool mousemove --window "$main" 291 34 click 1
  sleep 0.5
  xdotool key Down Down Return
  sleep 0.3

  # "Download Firmware"; the picture about 2 s into the 5 s download.
  click_for_window 88 27 "^Open" "the file dialog of Download Firmware"
  choose_file "$found" "$work/firmware.bin"
  wait_window "^Progress" 10 "the progress window"
  progress="$found"
  sleep 2
  shot_desktop "$out/progress-during-download.png"
  (($(count_pixels "$out/progress-during-download.png" blue) > 2000)) ||
    fail "progress-during-download.png shows no blue gauge"
  wait_report "^job 1: firmware .* -> OK" 20 "the firmware download"
  wait_window_gone "^Progress" 10 "the progress window"

  # "Download DL Firmware" (shown by the keyword); its countdown starts once the file
  # is out and lasts 5 s.
  click_for_window 88 160 "^Open" "the file dialog of Download DL Firmware"
  choose_file "$found" "$work/dl-firmware.bin"
  wait_window "^Progress" 10 "the progress window"
  wait_report "^job 2: .* -> OK" 10 "the DL firmware download"
  # The report comes 0.5 s after the last byte: the countdown is then at 2.5 s, 40 %.
  sleep 2
  shot_desktop "$out/countdown.png"
  (($(count_pixels "$out/countdown.png" red) > 2000)) || fail "countdown.png shows no red countdown"
  wait_window_gone "^Progress" 10 "the countdown"

  # "Download True Type Font" opens the font list; Escape, or the main window taking
  # the focus back, ends the choice without a download.
  click_for_window 88 70 "^Select Font" "the Select Font dialog"
  local fonts="$found"
  sleep 1
  shot_window "$fonts" "$out/select-font.png"
  xdotool key Escape
  sleep 0.3
  if xdotool search --onlyvisible --name "^Select Font" >/dev/null 2>&1; then
    xdotool windowactivate --sync "$main"
  fi
  sleep 0.3
  if [[ $(wc -l <"$work/printer.out") -ne 2 ]]; then
    cat "$work/printer.out" >&2
    fail "the virtual printer received other jobs than the two downloads"
  fi
}

# A Linux path as the Windows programs under Wine name it (drive Z: is the root).
wine_path() { echo "Z:$(sed 's#/#\\#g' <<<"$1")"; }

# The Windows window under Wine, on the same kind of desktop: the main window with the
# service buttons of "kavrin", and Select Font listing fonts the registry names.
take_windows_pictures() {
  echo "Windows window under Wine:"
  command -v wine >/dev/null || fail "wine is missing; run scripts/test-windows.sh"
  [[ -n ${xvfb_started:-} ]] || start_display
  if [[ -n ${qt_window_pid:-} ]]; then
    kill "$qt_window_pid" 2>/dev/null || true
    wait_window_gone "^ZELT Download Tool" 10 "the Linux window"
  fi
  export WINEPREFIX="$win32_build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  [[ -f $WINEPREFIX/system.reg ]] || timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 ||
    fail "the Wine prefix could not be made"
  wine_started=1
  source "$root/tests/win32/wine-window-face.sh"
  use_window_face_in_prefix || fail "Liberation Sans could not stand in for MS Sans Serif (fonts-liberation2)"
  set_prefix_dpi 96
  local fonts_key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' name file
  local -A sample_fonts=(["DejaVu Sans (TrueType)"]=DejaVuSans.ttf ["DejaVu Sans Bold (TrueType)"]=DejaVuSans-Bold.ttf
    ["DejaVu Serif (TrueType)"]=DejaVuSerif.ttf ["DejaVu Sans Mono (TrueType)"]=DejaVuSansMono.ttf)
  for name in "${!sample_fonts[@]}"; do
    file="${sample_fonts[$name]}"
    [[ -f /usr/share/fonts/truetype/dejavu/$file ]] || continue
    cp "/usr/share/fonts/truetype/dejavu/$file" "$WINEPREFIX/drive_c/windows/Fonts/$file"
    wine reg add "$fonts_key" /v "$name" /t REG_SZ /d "$file" /f >/dev/null 2>&1
  done

  # Each start of a Windows window with a settings file of its own: what one picture's
  # window keeps stays out of the next.
  ZELT_CONFIG="$(wine_path "$work/wine-main.ini")" wine "$windows_window" >"$work/wine-window.log" 2>&1 &
  pids+=($!)
  wait_window "^ZELT Download Tool" 30 "the Windows window"
  local wmain="$found"
  sleep 1
  xdotool windowactivate --sync "$wmain" 2>/dev/null || true
  xdotool type --delay 60 kavrin
  sleep 0.5
  shot_window "$wmain" "$out/windows-main-window.png"

  # "Download True Type Font", then the first row: the preview in its face.
  xdotool mousemove --window "$wmain" 88 70 click 1
  wait_window "^Select Font" 15 "the Windows Select Font"
  local wfonts="$found" probe="$win32_build/tests/win32/zelt_window_probe.exe"
  # The dialog paints once its list is filled; the probe waits for that.
  if [[ -f $probe ]]; then
    timeout 60 wine "$probe" fonts >"$work/wine-fonts.txt" 2>&1 || fail "the Windows Select Font was not filled"
  else
    sleep 5
  fi
  xdotool key Down
  sleep 1
  shot_window "$wfonts" "$out/windows-select-font.png"
  xdotool mousemove --window "$wfonts" 600 340 click 1  # Cancel
  wait_window_gone "^Select Font" 10 "the Windows Select Font"
  for name in "${!sample_fonts[@]}"; do
    wine reg delete "$fonts_key" /v "$name" /f >/dev/null 2>&1 || true
  done

  # The same window at 144 dots per inch (150 %): every size scaled from its 96-dpi one.
  set_prefix_dpi 144
  ZELT_CONFIG="$(wine_path "$work/wine-main-144.ini")" wine "$windows_window" >"$work/wine-window-144.log" 2>&1 &
  pids+=($!)
  wait_window "^ZELT Download Tool" 30 "the Windows window at 144 dpi"
  wmain="$found"
  sleep 1
  xdotool windowactivate --sync "$wmain" 2>/dev/null || true
  xdotool type --delay 60 kavrin
  sleep 0.5
  shot_window "$wmain" "$out/windows-main-window-144dpi.png"
  # Back to 96 for the checks; the Wine server goes at the exit, as after every picture.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
}

# The production line under Wine with 8 and with 32 printers, at 96 and 144 dots per
# inch, a few seconds into a 5 s firmware download: virtual printers on COM ports (one
# reading at half speed, one missing so its tile fails), picked from a printers file.
take_windows_line_pictures() {
  echo "Windows production line under Wine:"
  local sim_for_line="$sim"
  [[ -x $sim_for_line ]] || sim_for_line="$root/build/test/src/sim/zelt-printer-sim"
  [[ -x $sim_for_line ]] || fail "no virtual printer for the production line's pictures; run scripts/build.sh"
  # A display large enough for the window at 144 dpi (1920 x 990 and its frame).
  wineserver -k 2>/dev/null || true
  start_display 2048x1280
  local n dpi count
  # COM1 to COM8 for the bench of 8; COM11 to COM42 behind the 32 (a device each).
  for n in $(seq 1 8) $(seq 11 42); do
    wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "$work/com$n" /f >/dev/null 2>&1
  done
  local links=() slow=()
  for n in $(seq 1 7) $(seq 11 41); do links+=(--link "$work/com$n"); done
  for n in 3 13 24 35; do slow+=(--fault "$work/com$n=slow:0.5"); done
  start_virtual_printer "$sim_for_line" "$work/line-printers.out" "$work/line-printers.err" \
    "${links[@]}" "${slow[@]}" --baud 115200 || fail "the virtual printers for the production line did not start"
  pids+=("$printer_pid")
  for n in $(seq 1 8); do echo "bench-$n COM$n"; done >"$work/bench-8.txt"
  for n in $(seq 1 32); do printf 'line-%02d COM%d COM%d\n' "$n" "$(((n - 1) % 8 + 1))" "$((n + 10))"; done \
    >"$work/bench-32.txt"
  head -c 61440 < <(yes "ZELT sample firmware image 0123456789") >"$work/line-firmware.bin"
  local firmware probe="$win32_build/tests/win32/zelt_window_probe.exe"
  firmware="$(wine_path "$work/line-firmware.bin")"

  for dpi in 96 144; do
    set_prefix_dpi "$dpi"
    for count in 8 32; do
      ZELT_CONFIG="$(wine_path "$work/wine-line-$count-$dpi.ini")" wine "$windows_window" --line \
        >"$work/wine-line-$count-$dpi.log" 2>&1 &
      pids+=($!)
      wait_window "^Production line" 30 "the Windows production line"
      local line="$found" name="windows-production-line-$count"
      [[ $dpi == 96 ]] || name+="-${dpi}dpi"
      sleep 1
      xdotool windowactivate --sync "$line" 2>/dev/null || true
      # Open... the printers file, the firmware typed in, Start: all by keys.
      xdotool key alt+o
      wait_window "^Open printers file" 15 "the open dialog for the printers file"
      main="$line"  # choose_file takes any other window of the program for a pop-up
      choose_file "$found" "$(wine_path "$work/bench-$count.txt")"
      xdotool windowactivate --sync "$line" 2>/dev/null || true
      xdotool key alt+f
      xdotool type --delay 5 "$firmware"
      xdotool key alt+s
      # Taken once the bars show a fair part of the download (32 ports take a while to
      # open under Wine): a tenth of every bar's pixels filled, or after 8 s.
      local bars=$((count * 180 * 14 * dpi * dpi / 96 / 96 / 10)) tries
      sleep 1.5
      for ((tries = 0; tries < 13; tries++)); do
        import -frame -window "$line" "$work/line-shot.png"
        (($(count_pixels "$work/line-shot.png" '#64B5F6') >= bars)) && break
        sleep 0.5
      done
      mv "$work/line-shot.png" "$out/$name.png"
      echo "  $name.png"
      # The run ends by itself (the printers must be idle for the next picture); then the
      # window goes.
      if [[ -f $probe ]]; then
        timeout 90 wine "$probe" line-state "message='Run ended" >/dev/null 2>&1 ||
          fail "the production line's run did not end"
      else
        sleep 15
      fi
      xdotool windowactivate --sync "$line" key alt+F4
      wait_window_gone "^Production line" 20 "the Windows production line"
    done
  done
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
}

# The pictures are gathered here and reach docs/ only when every step worked.
out="$work/pictures"
mkdir -p "$out" "$docs"
if [[ -n $line_only ]]; then
  take_line_pictures
  cp "$out"/* "$docs/"
  echo "Done in $((SECONDS - start)) s; the pictures are in docs/."
  exit 0
fi
if [[ -z $windows_only ]]; then
  take_terminal_capture
  take_window_pictures
  take_line_pictures
fi
if [[ -f $windows_window ]]; then
  take_windows_pictures
  take_windows_line_pictures
else
  echo "No Windows build ($windows_window): the Windows pictures are left as they are."
fi
cp "$out"/* "$docs/"
echo "Done in $((SECONDS - start)) s; the pictures are in docs/."
