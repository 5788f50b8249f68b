#!/usr/bin/env bash
# Runs the cross-built Windows programs under Wine: the unit tests, the Win32 layer's
# tests, zelt-dl.exe on COM1 (a pseudo-terminal), LPT1 (a FIFO) and a USB printer
# found through the registry (a FIFO behind its device path), and the window
# zelt-download-tool.exe on a virtual display (Xvfb), driven by xdotool and read back by
# a probe program from outside its process.
# Usage: wine-checks.sh BUILD_DIR   (scripts/test-windows.sh builds and calls it)
set -uo pipefail

build="$(cd "${1:?usage: wine-checks.sh BUILD_DIR}" && pwd)"
work="$build/wine-run"
rm -rf "$work"
mkdir -p "$work"

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
unset DISPLAY WAYLAND_DISPLAY               # headless: nothing may wait for a window

dl="$build/src/cli/zelt-dl.exe"
started=$SECONDS
passed=0
failed=0
background=()

pass() { passed=$((passed + 1)); echo "PASS  $1"; }
fail() {
  failed=$((failed + 1))
  echo "FAIL  $1"
  shift
  for log in "$@"; do [[ -s $log ]] && sed 's/^/      | /' "$log" | tail -n 25; done
}

display_pid=""
cleanup() {
  for pid in "${background[@]}"; do kill "$pid" 2>/dev/null; done
  wineserver -k >/dev/null 2>&1 || true
  [[ -n $display_pid ]] && kill "$display_pid" 2>/dev/null
}
trap cleanup EXIT

run_wine() {  # run_wine LOG PROGRAM ARGS... : the Windows program's exit status
  local log=$1
  shift
  timeout 120 wine "$@" >"$log.out" 2>"$log.err" </dev/null
}

# Waits until FILE holds SIZE bytes or SECONDS (5 unless given) have passed.
wait_for_size() {
  local file=$1 size=$2 seconds=${3:-5}
  for _ in $(seq $((seconds * 10))); do
    [[ -f $file && $(stat -c %s "$file") -ge $size ]] && return 0
    sleep 0.1
  done
  return 1
}

# A pseudo-terminal whose slave is linked at PATH; what is written to it lands in OUT.
start_pty() {
  local path=$1 out=$2
  rm -f "$path" "$out"
  socat -u "PTY,link=$path,raw,echo=0" "CREATE:$out" 2>/dev/null &
  background+=($!)
  for _ in $(seq 50); do [[ -e $path ]] && return 0; sleep 0.1; done
  return 1
}
stop_background() { for pid in "${background[@]}"; do kill "$pid" 2>/dev/null; done; background=(); }

# A FIFO at PATH whose reader copies one writer's bytes into OUT.
start_fifo() {
  local path=$1 out=$2
  rm -f "$path" "$out"
  mkfifo "$path"
  timeout 60 cat "$path" >"$out" &
  background+=($!)
}

# The stream of a firmware download of IMAGE whose CRC register is CRC (hex) as the
# printer expects it: 20 CRs, the header, two CRs, the image, the register high byte
# first, the trailer 0..127.
firmware_stream() {  # firmware_stream IMAGE CRC > FILE
  local image=$1 crc4
  crc4="$(printf '%04X' "$((16#$2))")"
  printf '\r%.0s' {1..20}
  printf '~O\r\nKORVI_FW_MARK_STRING,\r\nD0,%d\r\n\r\r' "$(stat -c %s "$image")"
  cat "$image"
  printf "\\x${crc4:0:2}\\x${crc4:2:2}"
  for i in {0..127}; do printf "\\$(printf '%03o' "$i")"; done
}

expect_bytes() {  # expect_bytes NAME FILE BYTES(printf format) LOGS...
  local name=$1 file=$2 format=$3
  shift 3
  printf "$format" >"$file.expected"
  wait_for_size "$file" "$(stat -c %s "$file.expected")"
  if cmp -s "$file" "$file.expected"; then
    pass "$name"
  else
    echo "      expected: $(od -An -c "$file.expected" | tr -s ' ')" >"$file.diff"
    echo "      received: $(od -An -c "$file" 2>/dev/null | tr -s ' ')" >>"$file.diff"
    fail "$name" "$file.diff" "$@"
  fi
}

echo "== Wine prefix ($WINEPREFIX)"
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  if ! timeout 300 wineboot -i >"$work/wineboot.log" 2>&1; then
    fail "wineboot -i (headless)" "$work/wineboot.log"
    echo "$passed passed, $failed failed"
    exit 1
  fi
fi

# shellcheck source=tests/win32/wine-window-face.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine-window-face.sh"
# shellcheck source=tests/win32/wine-station-check.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine-station-check.sh"
if use_window_face_in_prefix; then
  pass "Liberation Sans stands in for MS Sans Serif in the prefix"
else
  fail "Liberation Sans stands in for MS Sans Serif (fonts-liberation2)"
fi
set_prefix_dpi 96

# Wine's mount manager rewrites dosdevices/comN and lptN from these values whenever it
# starts (by default COM1 is linked to /dev/ttyS0), so the links are set here, not by
# hand; they take effect at the next start of the Wine server.
usb_name='USB#VID_2D84&PID_0001#ZELTWINE01#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}'
usb_key="HKLM\\SYSTEM\\ControlSet001\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}\\##?#$usb_name"
# COM3 to COM8 are the production line's virtual printers.
{
  ports_set=1
  for n in 1 2 3 4 5 6 7 8; do
    wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "$work/com$n" /f || ports_set=""
  done
  [[ -n $ports_set ]] &&
    wine reg add 'HKLM\Software\Wine\Ports' /v LPT1 /t REG_SZ /d "$work/lpt1" /f &&
    wine reg add "$usb_key\\#\\Control" /v Linked /t REG_DWORD /d 1 /f &&
    wine reg add "$usb_key\\#" /v SymbolicLink /t REG_SZ /d "\\\\?\\$usb_name" /f
} >"$work/registry.log" 2>&1 || fail "registry set-up" "$work/registry.log"
wineserver -w

# The USB printer's device path \\?\USB#... is the DOS device name USB#... which Wine
# looks up in dosdevices, lower-cased.
usb_link="$WINEPREFIX/dosdevices/$(echo "$usb_name" | tr 'A-Z' 'a-z')"
ln -sfn "$work/usb" "$usb_link"

echo "== static executables"
if x86_64-w64-mingw32-objdump -p "$dl" | grep "DLL Name" >"$work/dlls.txt" &&
  ! grep -Eiq 'libstdc|libgcc|libwinpthread' "$work/dlls.txt"; then
  pass "zelt-dl.exe needs only system DLLs ($(awk '{print $3}' "$work/dlls.txt" | tr '\n' ' '))"
else
  fail "zelt-dl.exe needs only system DLLs" "$work/dlls.txt"
fi

echo "== unit tests"
for program in tests/unit/zelt_unit_tests.exe tests/win32/zelt_win32_tests.exe; do
  log="$work/$(basename "$program" .exe)"
  if run_wine "$log" "$build/$program" --gtest_brief=1; then
    pass "$program ($(grep -Eo '[0-9]+ tests? from [0-9]+ test suites? ran' "$log.out"))"
  else
    fail "$program" "$log.out" "$log.err"
  fi
done

echo "== COM1 on a pseudo-terminal"
if start_pty "$work/com1" "$work/com1.bytes"; then
  run_wine "$work/com1-init" "$dl" --port COM1 init ||
    fail "zelt-dl --port COM1 init exits 0" "$work/com1-init.err"
  expect_bytes "COM1 init: the bytes arrive exactly" "$work/com1.bytes" '^default\r\n' "$work/com1-init.err"
  settings="$(stty -F "$work/com1" -a 2>&1)"
  if grep -q "speed 115200 baud" <<<"$settings" && grep -qw "cs8" <<<"$settings" &&
    grep -qw -- "-parenb" <<<"$settings" && grep -qw -- "-cstopb" <<<"$settings"; then
    pass "COM1 line settings on the pseudo-terminal: 115200 8N1"
  else
    echo "$settings" >"$work/com1.stty"
    fail "COM1 line settings on the pseudo-terminal: 115200 8N1" "$work/com1.stty"
  fi
  stop_background

  start_pty "$work/com1" "$work/com1-probe.bytes"
  if ZELT_TEST_COM1_IS_PTY=1 WINEDEBUG=+comm run_wine "$work/com1-probe" \
    "$build/tests/win32/zelt_win32_tests.exe" --gtest_filter='Com1OnAPseudoTerminal.*' &&
    ! grep -q SKIPPED "$work/com1-probe.out"; then
    pass "COM1 device control block and modem status on the pseudo-terminal"
  else
    fail "COM1 device control block and modem status on the pseudo-terminal" \
      "$work/com1-probe.out" "$work/com1-probe.err"
  fi
  grep -m1 "get_modem_status" "$work/com1-probe.err" | sed 's/^/      Wine: /'
  stop_background

  start_pty "$work/com1" "$work/com1-send.bytes"
  run_wine "$work/com1-send" "$dl" --port COM1 send "PRINT 1" $'\x01\x0a' ||
    fail "zelt-dl --port COM1 send exits 0" "$work/com1-send.err"
  expect_bytes "COM1 send: binary bytes stay as they are" "$work/com1-send.bytes" \
    'PRINT 1\r\n\001\n\r\n' "$work/com1-send.err"
  stop_background

  run_wine "$work/help" "$dl" --help
  if grep -Eq '^ +firmware( |$)' "$work/help.out"; then
    head -c 70000 /dev/urandom >"$work/firmware.bin"
    start_pty "$work/com1" "$work/com1-fw.bytes"
    if run_wine "$work/com1-fw" "$dl" --port COM1 firmware 'Z:'"$(sed 's#/#\\#g' <<<"$work/firmware.bin")" &&
      run_wine "$work/crc" "$dl" crc 'Z:'"$(sed 's#/#\\#g' <<<"$work/firmware.bin")"; then
      wait_for_size "$work/com1-fw.bytes" 70189  # 20 + 37 + 2 + 70000 + 2 + 128
      crc="$(tr -d '\r' <"$work/crc.out" | grep -Eo '^[0-9A-F]{1,4}$' | tail -n 1)"
      # The whole stream, byte for byte: carriage returns, header, image, CRC, trailer.
      [[ -n $crc ]] && firmware_stream "$work/firmware.bin" "$crc" >"$work/com1-fw.expected"
      if [[ -n $crc ]] && grep -q "CRC=$crc" "$work/com1-fw.out" &&
        cmp -s "$work/com1-fw.expected" "$work/com1-fw.bytes"; then
        pass "COM1 firmware: the image arrives, status line CRC=$crc"
      else
        fail "COM1 firmware: the image arrives with its CRC" "$work/com1-fw.out" "$work/com1-fw.err"
      fi
    else
      fail "zelt-dl --port COM1 firmware exits 0" "$work/com1-fw.out" "$work/com1-fw.err"
    fi
    stop_background
  else
    fail "zelt-dl.exe --help lists the firmware command" "$work/help.out" "$work/help.err"
  fi
else
  fail "a pseudo-terminal for COM1 (socat)"
fi

echo "== --device for the run"
winpath() { echo "Z:$(sed 's#/#\\#g' <<<"$1")"; }
if start_pty "$work/com1" "$work/com1-other.bytes" && start_pty "$work/com2" "$work/com2.bytes"; then
  run_wine "$work/device-com2" "$dl" --port COM1 --device '\\.\COM2' init ||
    fail "zelt-dl --port COM1 --device \\\\.\\COM2 init exits 0" "$work/device-com2.err"
  expect_bytes "--port COM1 --device \\\\.\\COM2: the bytes arrive on COM2" "$work/com2.bytes" '^default\r\n' \
    "$work/device-com2.err"
  sleep 0.3
  if [[ ! -s $work/com1-other.bytes ]]; then
    pass "--port COM1 --device \\\\.\\COM2: nothing on COM1"
  else
    fail "--port COM1 --device \\\\.\\COM2: nothing on COM1" "$work/com1-other.bytes"
  fi
else
  fail "two pseudo-terminals for COM1 and COM2 (socat)"
fi
stop_background

# A file as the device holds exactly the job's stream, whatever it held before.
head -c 5000 /dev/urandom >"$work/capture.bin"
run_wine "$work/capture" "$dl" --port LPT1 --device "$(winpath "$work/capture.bin")" init ||
  fail "zelt-dl --port LPT1 --device capture.bin init exits 0" "$work/capture.err"
expect_bytes "--device capture.bin holds exactly the job's stream" "$work/capture.bin" '^default\r\n' \
  "$work/capture.err"

# An empty ZELT_PORT_<ENTRY> counts as unset when opening and in the listing alike.
printf '[ports]\r\nCOM3 = COM17\r\n' >"$work/settings.ini"
if ZELT_CONFIG="$(winpath "$work/settings.ini")" ZELT_PORT_COM3= run_wine "$work/ports-empty" "$dl" ports &&
  grep -Eq '^ *COM3 +\\\\\.\\COM17 +(yes|no) +settings ' "$work/ports-empty.out"; then
  pass "zelt-dl ports: an empty ZELT_PORT_COM3 leaves the settings file as the source"
else
  fail "zelt-dl ports: an empty ZELT_PORT_COM3 leaves the settings file as the source" \
    "$work/ports-empty.out" "$work/ports-empty.err"
fi

echo "== the dashboard, served by zelt-dl.exe"
# `send` without lines reads standard input, held open here: the run, and its dashboard,
# last until the lines come.
if start_pty "$work/com1" "$work/com1-dash.bytes"; then
  rm -f "$work/dash.in"
  mkfifo "$work/dash.in"
  timeout 120 wine "$dl" --dashboard 127.0.0.1:0 --port COM1 send <"$work/dash.in" \
    >"$work/dash.out" 2>"$work/dash.err" &
  dash_pid=$!
  exec {dash_in}>"$work/dash.in"
  url=""
  for _ in $(seq 300); do
    url="$(tr -d '\r' <"$work/dash.err" | sed -n 's/^Dashboard: \(http:.*\)$/\1/p')"
    [[ -n $url ]] && break
    sleep 0.1
  done
  if [[ $url == http://127.0.0.1:* ]] && curl -sf --max-time 10 "$url" -o "$work/dash.html" &&
    grep -q "<title>zelt-dl bench</title>" "$work/dash.html" &&
    curl -sf --max-time 10 "${url}api/state" -o "$work/dash.json" && grep -q '"version":1' "$work/dash.json" &&
    [[ $(curl -s -o /dev/null -w '%{http_code}' -X POST "${url}api/state") == 405 ]]; then
    pass "zelt-dl.exe --dashboard serves the page and the state on 127.0.0.1 ($url)"
  else
    fail "zelt-dl.exe --dashboard serves the page and the state on 127.0.0.1" "$work/dash.err" "$work/dash.json"
  fi
  # Several benches on one screen: this bench, and one that is not there.
  timeout 60 wine "$dl" dashboard "$url" http://127.0.0.1:1/ >"$work/screen.out" 2>"$work/screen.err" &
  screen_pid=$!
  screen=""
  for _ in $(seq 300); do
    screen="$(tr -d '\r' <"$work/screen.err" | sed -n 's/^Dashboard of 2 benches: \(http:.*\)$/\1/p')"
    [[ -n $screen ]] && break
    sleep 0.1
  done
  if [[ $screen == http://127.0.0.1:* ]] &&
    curl -sf --max-time 10 "${screen}stations/0/api/state" -o "$work/screen.json" &&
    grep -q '"version":1' "$work/screen.json" &&
    { curl -sN --max-time 6 "${screen}api/events" >"$work/screen.events" || true; } &&
    grep -q '"station":0,"type":"state"' "$work/screen.events" &&
    grep -q '"station":1,"down":"no connection' "$work/screen.events"; then
    pass "zelt-dl.exe dashboard shows a bench's state and one not answering ($screen)"
  else
    fail "zelt-dl.exe dashboard shows a bench's state and one not answering" "$work/screen.err" "$work/screen.events"
  fi
  kill "$screen_pid" 2>/dev/null
  wait "$screen_pid" 2>/dev/null
  echo "PRINT 1" >&"$dash_in"
  exec {dash_in}>&-
  wait "$dash_pid" || fail "zelt-dl.exe --dashboard --port COM1 send exits 0" "$work/dash.out" "$work/dash.err"
  stop_background
else
  fail "a pseudo-terminal for COM1 (socat)"
fi

echo "== LPT1 on a FIFO"
start_fifo "$work/lpt1" "$work/lpt1.bytes"
run_wine "$work/lpt1-init" "$dl" --port LPT1 init ||
  fail "zelt-dl --port LPT1 init exits 0" "$work/lpt1-init.err"
expect_bytes "LPT1 init: the bytes arrive" "$work/lpt1.bytes" '^default\r\n' "$work/lpt1-init.err"
stop_background

echo "== USB printer from the registry, on a FIFO"
start_fifo "$work/usb" "$work/usb.bytes"
run_wine "$work/usb-init" "$dl" --port USB init ||
  fail "zelt-dl --port USB init exits 0" "$work/usb-init.err"
expect_bytes "USB init: found in the registry, the bytes arrive" "$work/usb.bytes" '^default\r\n' "$work/usb-init.err"
stop_background
if run_wine "$work/ports" "$dl" ports && grep -qF "\\\\?\\$usb_name" "$work/ports.out"; then
  pass "zelt-dl ports lists the USB printer's device path"
else
  fail "zelt-dl ports lists the USB printer's device path" "$work/ports.out" "$work/ports.err"
fi

rm -f "$usb_link"

echo "== paths outside the ANSI code page, and longer than MAX_PATH"
# Greek and Chinese folders on the prefix's Western code page, and a path of over 300
# characters. Wine hands the arguments over as UTF-16 made from the locale's charset,
# hence UTF-8 for these runs.
unicode_wine() { LC_ALL=C.UTF-8 run_wine "$@"; }
unicode_dir="$work/Ωμέγα/数据"
long_dir="$unicode_dir/$(printf 'd%.0s' {1..120})/$(printf 'e%.0s' {1..120})"
mkdir -p "$long_dir"
head -c 20000 /dev/urandom >"$unicode_dir/firmware.bin"
cp "$unicode_dir/firmware.bin" "$long_dir/firmware.bin"
head -c 3000 /dev/urandom >"$unicode_dir/表.bin"
cp "$unicode_dir/表.bin" "$long_dir/表.bin"
unicode_crc=""
if unicode_wine "$work/unicode-crc" "$dl" crc "$(winpath "$unicode_dir/firmware.bin")"; then
  unicode_crc="$(tr -d '\r' <"$work/unicode-crc.out" | grep -Eo '^[0-9A-F]{1,4}$' | tail -n 1)"
fi
for where in unicode long; do
  folder="$unicode_dir"
  [[ $where == long ]] && folder="$long_dir"
  name="firmware from the $where folder ($(($(winpath "$folder/firmware.bin" | wc -m) - 1)) characters)"
  : >"$work/$where-fw.bytes"  # a file as the device has to exist
  if [[ -n $unicode_crc ]] && unicode_wine "$work/$where-fw" "$dl" --port LPT1 --device "$(winpath "$work/$where-fw.bytes")" \
    firmware "$(winpath "$folder/firmware.bin")"; then
    firmware_stream "$folder/firmware.bin" "$unicode_crc" >"$work/$where-fw.expected"
    if cmp -s "$work/$where-fw.expected" "$work/$where-fw.bytes"; then
      pass "zelt-dl.exe $name: the stream arrives exactly"
    else
      fail "zelt-dl.exe $name: the stream arrives exactly" "$work/$where-fw.out" "$work/$where-fw.err"
    fi
  else
    fail "zelt-dl.exe $name exits 0 (crc '$unicode_crc')" "$work/unicode-crc.err" "$work/$where-fw.err"
  fi
  name="font code table from the $where folder"
  : >"$work/$where-table.bytes"
  if unicode_wine "$work/$where-table" "$dl" --port LPT1 --device "$(winpath "$work/$where-table.bytes")" \
    table --slot TB "$(winpath "$folder/表.bin")"; then
    { printf '\r\n~H,TTF_TABLE,B表,3000\r' && cat "$folder/表.bin"; } >"$work/$where-table.expected"
    if cmp -s "$work/$where-table.expected" "$work/$where-table.bytes"; then
      pass "zelt-dl.exe $name: the header names the table 表 in UTF-8, the stream arrives exactly"
    else
      fail "zelt-dl.exe $name: the stream arrives exactly" "$work/$where-table.out" "$work/$where-table.err"
    fi
  else
    fail "zelt-dl.exe $name exits 0" "$work/$where-table.out" "$work/$where-table.err"
  fi
done

# A font registered under a name outside the code page: listed by zelt-dl fonts, sent
# by its name.
font_name='Ωμέγα 数据 (TrueType)'
fonts_key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
head -c 2500 /dev/urandom >"$WINEPREFIX/drive_c/windows/Fonts/zelt-ωμέγα.ttf"
if LC_ALL=C.UTF-8 wine reg add "$fonts_key" /v "$font_name" /t REG_SZ /d 'zelt-ωμέγα.ttf' /f \
  >"$work/font-reg.log" 2>&1; then
  if unicode_wine "$work/unicode-fonts" "$dl" fonts && grep -qF "$font_name" "$work/unicode-fonts.out"; then
    pass "zelt-dl.exe fonts lists '$font_name'"
  else
    fail "zelt-dl.exe fonts lists '$font_name'" "$work/unicode-fonts.out" "$work/unicode-fonts.err"
  fi
  : >"$work/unicode-font.bytes"
  if unicode_wine "$work/unicode-font" "$dl" --port LPT1 --device "$(winpath "$work/unicode-font.bytes")" \
    font --slot TC "$font_name"; then
    { printf '\r\n~H,TTF,C%s,2500\r' "$font_name" &&
      cat "$WINEPREFIX/drive_c/windows/Fonts/zelt-ωμέγα.ttf"; } >"$work/unicode-font.expected"
    if cmp -s "$work/unicode-font.expected" "$work/unicode-font.bytes"; then
      pass "zelt-dl.exe font '$font_name': the header names it in UTF-8, the stream arrives exactly"
    else
      fail "zelt-dl.exe font '$font_name': the stream arrives exactly" "$work/unicode-font.err"
    fi
  else
    fail "zelt-dl.exe font '$font_name' exits 0" "$work/unicode-font.out" "$work/unicode-font.err"
  fi
  LC_ALL=C.UTF-8 wine reg delete "$fonts_key" /v "$font_name" /f >/dev/null 2>&1
else
  fail "the registry font '$font_name' (wine reg add)" "$work/font-reg.log"
fi
rm -f "$WINEPREFIX/drive_c/windows/Fonts/zelt-ωμέγα.ttf"

# --- The window ---------------------------------------------------------------------
window="$build/src/app/win32/zelt-download-tool.exe"
probe="$build/tests/win32/zelt_window_probe.exe"
probe() { timeout 60 wine "$probe" "$@" 2>>"$work/probe.err" | tr -d '\r'; }
expect_state() {  # expect_state NAME TEXT: the window's state line comes to contain TEXT
  local name=$1
  if probe expect-state "$2" >"$work/state.txt"; then pass "$name"; else fail "$name" "$work/state.txt"; fi
}
to_wine_path() { echo 'Z:'"$(sed 's#/#\\#g' <<<"$1")"; }

window_checks() {
  # The window starts a fresh Wine session on the virtual display: one left from the
  # console runs above has no display for its windows.
  timeout 30 wineserver -w || wineserver -k >/dev/null 2>&1 || true
  if x86_64-w64-mingw32-objdump -p "$window" | grep "DLL Name" >"$work/window-dlls.txt" &&
    ! grep -Eiq 'libstdc|libgcc|libwinpthread|qt6' "$work/window-dlls.txt"; then
    pass "zelt-download-tool.exe needs only system DLLs ($(awk '{print $3}' "$work/window-dlls.txt" | tr '\n' ' '))"
  else
    fail "zelt-download-tool.exe needs only system DLLs" "$work/window-dlls.txt"
  fi
  local version
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
  if [[ -n $version ]] && strings -el "$window" | grep -qx "$version"; then
    pass "zelt-download-tool.exe carries the project version $version"
  else
    fail "zelt-download-tool.exe carries the project version ($version)"
  fi

  local fd display=""
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  display_pid=$!
  read -r -t 10 -u "$fd" display || true
  exec {fd}>&-
  if [[ -z $display ]]; then
    fail "a virtual display (Xvfb)" "$work/xvfb.log"
    return
  fi
  export DISPLAY=":$display"

  start_pty "$work/com1" "$work/window-init.bytes"
  wine "$window" >"$work/window.out" 2>&1 &
  if probe layout >"$work/window-layout.txt" && ! grep -q MISMATCH "$work/window-layout.txt"; then
    pass "the window: 400x260 outer, centred, every control with its class, caption, bounds and start visibility"
  else
    grep MISMATCH "$work/window-layout.txt" >"$work/window-layout.diff"
    fail "the window: 400x260 outer, centred, every control at its place" "$work/window-layout.diff" "$work/probe.err"
  fi

  # Keys typed as a person types them, on Button1 which has the focus at start.
  xdotool type --delay 20 m && xdotool key --delay 50 Tab shift+Tab Escape && xdotool type --delay 20 esk
  expect_state "Tab, Shift+Tab and Escape stay out of the keywords; mesk shows Download Binary File, client 240" \
    'client_height=240 Button2=0 Button8=0 Button9=1 focus=Button1'
  xdotool type --delay 20 kavrin
  expect_state "kavrin swaps in Download DL Firmware" 'Button2=1 Button8=0 Button9=0'
  xdotool type --delay 20 tulipwander
  expect_state "tulipwander shows Change Mode and leaves the swapped pair" 'Button2=1 Button8=1 Button9=0 focus=Button1'

  probe select ComboBox1 2 press Button14  # COM1 115200
  expect_bytes "the window's Initializing the Printer on COM1: the bytes arrive exactly" "$work/window-init.bytes" \
    '^default\r\n' "$work/probe.err"
  stop_background

  # Return on the focused "Download Firmware", the path typed into the real open dialog.
  [[ -f $work/firmware.bin ]] || head -c 70000 /dev/urandom >"$work/firmware.bin"
  local size status window_crc
  size="$(stat -c %s "$work/firmware.bin")"
  start_pty "$work/com1" "$work/window-fw.bytes"
  # The last press moved the focus to Initializing the Printer; Tab wraps to Button1.
  xdotool key Tab
  expect_state "Tab from the last control wraps to Download Firmware" 'focus=Button1'
  xdotool key Return
  probe open-file "$(to_wine_path "$work/firmware.bin")" wait-status "CRC=" >"$work/window-open.txt"
  status="$(sed -n "s/^status '\(.*\)'$/\1/p" "$work/window-open.txt")"
  window_crc="${status##*CRC=}"
  if [[ $status =~ ^$size\ Bytes\ \ CRC=[0-9A-F]{1,4}$ ]] && [[ -z ${crc:-} || $window_crc == "$crc" ]]; then
    firmware_stream "$work/firmware.bin" "$window_crc" >"$work/window-fw.expected"
    wait_for_size "$work/window-fw.bytes" "$(stat -c %s "$work/window-fw.expected")"
  fi
  if [[ -f $work/window-fw.expected ]] && cmp -s "$work/window-fw.expected" "$work/window-fw.bytes"; then
    pass "Return on Download Firmware, the path typed into the open dialog: the stream arrives exactly, status '$status'"
  else
    fail "the window's firmware download through the open dialog (status '$status')" "$work/window-open.txt" \
      "$work/probe.err"
  fi
  stop_background

  # "Download DL Firmware" (shown by kavrin): the progress window, then the red
  # five-second countdown on it.
  head -c 4096 /dev/urandom >"$work/dl-firmware.bin"
  start_pty "$work/com1" "$work/window-dl.bytes"
  probe press Button2 open-file "$(to_wine_path "$work/dl-firmware.bin")" countdown >"$work/window-countdown.txt"
  local ms
  ms="$(sed -n 's/^hidden after \([0-9]*\) ms$/\1/p' "$work/window-countdown.txt")"
  if grep -qx "progress 670x75 at 177,346 screen 1024x768" "$work/window-countdown.txt" &&
    grep -qx "bar 255,0,0" "$work/window-countdown.txt" && [[ -n $ms ]] && ((ms >= 4500 && ms <= 7000)); then
    pass "DL firmware: the progress window 670x75 centred, its bar red, hidden after the countdown ($ms ms)"
  else
    fail "DL firmware: the progress window and its countdown" "$work/window-countdown.txt" "$work/probe.err"
  fi
  stop_background

  # Firmware and a font code table from the Greek and Chinese folders (made above), typed
  # into the real open dialog. Not the path of over 300 characters: Wine's open dialog
  # keeps the typed path in a MAX_PATH buffer and the process dies ("Program Error");
  # zelt-dl.exe and the Win32 tests show the long path instead.
  local where=unicode folder="$unicode_dir" letter
  {
    start_pty "$work/com1" "$work/window-$where-fw.bytes"
    LC_ALL=C.UTF-8 probe press Button1 open-file "$(to_wine_path "$folder/firmware.bin")" wait-status "CRC=" \
      >"$work/window-$where-fw.txt"
    firmware_stream "$folder/firmware.bin" "${unicode_crc:-0}" >"$work/window-$where-fw.expected"
    wait_for_size "$work/window-$where-fw.bytes" "$(stat -c %s "$work/window-$where-fw.expected")"
    if [[ -n $unicode_crc ]] && cmp -s "$work/window-$where-fw.expected" "$work/window-$where-fw.bytes"; then
      pass "the window's firmware from the $where folder: the stream arrives exactly"
    else
      fail "the window's firmware from the $where folder" "$work/window-$where-fw.txt" "$work/probe.err"
    fi
    stop_background

    start_pty "$work/com1" "$work/window-$where-table.bytes"
    LC_ALL=C.UTF-8 probe press Button4 open-file "$(to_wine_path "$folder/表.bin")" >"$work/window-$where-table.txt"
    wait_for_size "$work/window-$where-table.bytes" 3025  # a 25-byte header and the table
    letter="$(head -c 16 "$work/window-$where-table.bytes" | tail -c 1)"
    { printf '\r\n~H,TTF_TABLE,%s表,3000\r' "$letter" && cat "$folder/表.bin"; } >"$work/window-$where-table.expected"
    if [[ $letter =~ ^[A-Z@]$ ]] && cmp -s "$work/window-$where-table.expected" "$work/window-$where-table.bytes"; then
      pass "the window's font code table from the $where folder: the header names 表 in UTF-8, the stream exact"
    else
      cmp "$work/window-$where-table.expected" "$work/window-$where-table.bytes" >>"$work/window-$where-table.txt" 2>&1
      fail "the window's font code table from the $where folder" "$work/window-$where-table.txt" "$work/probe.err"
    fi
    stop_background
  }

  # No entry selected (as when text is typed over the list): no port to open.
  local box
  box="$(probe select ComboBox1 -1 press Button14 message-box)"
  if [[ $box == "ZELT Download Tool |Open port failed" ]]; then
    pass "no port selected: the box 'Open port failed' titled with the application title"
  else
    echo "      box: '$box'" >"$work/box.txt"
    fail "no port selected: the box 'Open port failed'" "$work/box.txt" "$work/probe.err"
  fi

  # By keyboard alone: Return on the focused button brings the box, Return dismisses
  # it, and the focus is back on that button, so Space presses it again.
  xdotool key Return
  probe await-box >"$work/box-return.txt"
  xdotool key Return
  expect_state "the box dismissed with Return: the focus is back on the button that was pressed" \
    'focus=Button14'
  xdotool key space
  box="$(probe message-box)"
  if [[ $box == "ZELT Download Tool |Open port failed" ]]; then
    pass "Space then presses that button again (the box again)"
  else
    echo "      box: '$box'" >"$work/box.txt"
    fail "Space presses the button again after the box" "$work/box.txt" "$work/probe.err"
  fi
  # Away to another window and back: the keywords typed reach Button1 at once.
  xdotool key Tab
  expect_state "Tab from the last control wraps to Download Firmware" 'focus=Button1'
  probe switch-away main >"$work/switch.txt" || fail "switching to another window and back" "$work/switch.txt"
  xdotool type --delay 20 mesk
  expect_state "away and back again: the keywords typed reach Button1 (mesk)" 'Button9=1 focus=Button1'

  # Select Font lists a font of the registry whose file lies in the font folder.
  local font=/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf
  local fonts_key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
  if [[ ! -f $font ]]; then
    fail "Select Font: the font $font is installed (fonts-dejavu-core)"
  else
    cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/zeltcheck.ttf"
    wine reg add "$fonts_key" /v 'ZeltCheck Sans (TrueType)' /t REG_SZ /d zeltcheck.ttf /f >/dev/null 2>&1
    wine reg add "$fonts_key" /v 'ZeltCheck Path (TrueType)' /t REG_SZ /d 'C:\elsewhere\zeltcheck.ttf' /f >/dev/null 2>&1
    start_pty "$work/com1" "$work/window-font.bytes"
    probe select ComboBox1 2 press Button3 fonts >"$work/window-fonts.txt"
    local size row
    size="$(stat -c %s "$font")"
    row="$(grep '^row' "$work/window-fonts.txt" | grep -nF "ZeltCheck Sans (TrueType)" | cut -d: -f1)"
    if grep -qxF "$(printf 'row\tZeltCheck Sans (TrueType)\tzeltcheck.ttf\t%s Bytes' "$size")" "$work/window-fonts.txt" &&
      ! grep -q "ZeltCheck Path" "$work/window-fonts.txt" && grep -q "^outer 659x414" "$work/window-fonts.txt"; then
      pass "Select Font (659x414): the registry's TrueType entry with its file and size, a full path left out"
    else
      fail "Select Font lists the registry's fonts" "$work/window-fonts.txt" "$work/probe.err"
    fi
    if [[ -n $row ]] && probe choose-font "$((row - 1))" >"$work/window-choose.txt"; then
      { printf '\r\n~H,TTF,AZeltCheck Sans (TrueType),%s\r' "$size"; cat "$font"; } >"$work/window-font.expected"
      wait_for_size "$work/window-font.bytes" "$(stat -c %s "$work/window-font.expected")" 30
      if cmp -s "$work/window-font.expected" "$work/window-font.bytes" &&
        grep -qxF "preview 'ZeltCheck Sans '" "$work/window-choose.txt"; then
        pass "Select Font's OK: the preview names the face, the font's stream arrives exactly on COM1"
      else
        cmp "$work/window-font.expected" "$work/window-font.bytes" >>"$work/window-choose.txt" 2>&1
        fail "Select Font's OK starts the font download" "$work/window-choose.txt" "$work/probe.err"
      fi
    else
      fail "Select Font: the entry to choose" "$work/window-fonts.txt"
    fi
    stop_background

    # By keyboard: row 0 is current, Return is OK; Escape is Cancel; Tab to OK stays on OK
    # across a switch away and back; a double-click on a row chooses it.
    local row0_name row0_size
    row0_name="$(grep -m1 '^row' "$work/window-fonts.txt" | cut -f2)"
    row0_size="$(grep -m1 '^row' "$work/window-fonts.txt" | cut -f4 | sed 's/ Bytes$//')"
    start_pty "$work/com1" "$work/window-font-return.bytes"
    probe press Button3 font-dialog >"$work/window-font-dialog.txt"
    if grep -qx "owner TForm1" "$work/window-font-dialog.txt" && grep -qx "taskbar none" "$work/window-font-dialog.txt" &&
      grep -qx "current row 0" "$work/window-font-dialog.txt" && grep -qx "focus StringGrid1" "$work/window-font-dialog.txt"; then
      pass "Select Font is owned by the main window (no taskbar button), row 0 current, the focus on the list"
    else
      fail "Select Font's owner, current row and focus" "$work/window-font-dialog.txt" "$work/probe.err"
    fi
    xdotool key Return
    local header
    header="$(printf '\r\n~H,TTF,A%s,%s\r' "$row0_name" "$row0_size")"
    wait_for_size "$work/window-font-return.bytes" "$((${#header} + ${row0_size:-0}))" 30
    if [[ -n $row0_size ]] && [[ "$(head -c "${#header}" "$work/window-font-return.bytes")" == "$header" ]] &&
      (($(stat -c %s "$work/window-font-return.bytes") == ${#header} + row0_size)); then
      pass "Select Font: Return without a click sends row 0's font ($row0_name, $row0_size bytes)"
    else
      printf 'expected header %q and %s bytes\n' "$header" "$row0_size" >"$work/window-font-return.txt"
      head -c 80 "$work/window-font-return.bytes" | od -c | head -5 >>"$work/window-font-return.txt"
      fail "Select Font: Return sends row 0's font" "$work/window-font-return.txt" "$work/probe.err"
    fi
    stop_background

    start_pty "$work/com1" "$work/window-font-escape.bytes"
    probe press Button3 font-dialog >/dev/null
    xdotool key Tab
    probe switch-away font font-dialog >"$work/window-font-tab.txt"
    if grep -qx "focus Button1" "$work/window-font-tab.txt"; then
      pass "Select Font: Tab to OK, away and back, the focus stays on OK"
    else
      fail "Select Font: the focus stays on OK across activation" "$work/window-font-tab.txt" "$work/probe.err"
    fi
    xdotool key Escape
    if probe await-hidden >"$work/window-font-escape.txt" && sleep 2 && [[ ! -s $work/window-font-escape.bytes ]]; then
      pass "Select Font: Escape cancels, nothing is sent"
    else
      fail "Select Font: Escape cancels" "$work/window-font-escape.txt" "$work/window-font-escape.bytes"
    fi
    stop_background

    start_pty "$work/com1" "$work/window-font-dblclick.bytes"
    if [[ -n $row ]] && probe press Button3 font-dialog double-click "$((row - 1))" >"$work/window-font-dblclick.txt"; then
      wait_for_size "$work/window-font-dblclick.bytes" "$(stat -c %s "$work/window-font.expected")" 30
    fi
    if cmp -s "$work/window-font.expected" "$work/window-font-dblclick.bytes"; then
      pass "Select Font: a double-click on a row chooses it, the font's stream arrives exactly"
    else
      fail "Select Font: a double-click on a row chooses it" "$work/window-font-dblclick.txt" "$work/probe.err"
    fi
    stop_background
    wine reg delete "$fonts_key" /v 'ZeltCheck Sans (TrueType)' /f >/dev/null 2>&1
    wine reg delete "$fonts_key" /v 'ZeltCheck Path (TrueType)' /f >/dev/null 2>&1
  fi
  wineserver -k >/dev/null 2>&1
  kill "$display_pid" 2>/dev/null
  display_pid=""
  unset DISPLAY
}

echo "== the window (zelt-download-tool.exe) on a virtual display"
if [[ ! -f $window || ! -f $probe ]]; then
  fail "zelt-download-tool.exe and its probe are built"
elif ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  fail "Xvfb and xdotool are installed (scripts/test-windows.sh installs them)"
else
  window_checks
fi

# --- The production line's window -----------------------------------------------------
# Virtual printers (the Linux zelt-printer-sim) on pseudo-terminals linked where Wine's
# COM3 to COM6 point; the window driven by keys alone and read back by the probe.
sim=""
for candidate in "$build/../test/src/sim/zelt-printer-sim" "$build/../release/src/sim/zelt-printer-sim"; do
  [[ -x $candidate ]] && sim="$(cd "$(dirname "$candidate")" && pwd)/zelt-printer-sim" && break
done
line_probe() {  # line_probe NAME TEXT: the line's state line comes to contain TEXT
  if probe line-state "$2" >"$work/line-state.txt"; then pass "$1"; else fail "$1" "$work/line-state.txt"; fi
}
# Waits up to 30 s until every printer's report (sim3.out ...) holds a line matching
# REGEX COUNT times (1 unless given).
printers_report() {
  local regex=$1 count=${2:-1} n ok
  for _ in $(seq 300); do
    ok=1
    for n in 3 4 5 6; do
      (($(grep -c -- "$regex" "$work/sim$n.out" 2>/dev/null) >= count)) || ok=""
    done
    [[ -n $ok ]] && return 0
    sleep 0.1
  done
  return 1
}

# shellcheck source=tests/win32/wine-line-options.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine-line-options.sh"

line_checks() {
  timeout 30 wineserver -w || wineserver -k >/dev/null 2>&1 || true
  local fd display=""
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1366x768x24 -nolisten tcp >"$work/xvfb-line.log" 2>&1 &
  display_pid=$!
  read -r -t 10 -u "$fd" display || true
  exec {fd}>&-
  if [[ -z $display ]]; then
    fail "a virtual display for the production line (Xvfb)" "$work/xvfb-line.log"
    return
  fi
  export DISPLAY=":$display"
  local n
  for n in 3 4 5 6; do
    rm -f "$work/com$n"
    "$sim" --link "$work/com$n" --baud 115200 >"$work/sim$n.out" 2>"$work/sim$n.err" &
    background+=($!)
  done
  for _ in $(seq 100); do
    [[ -e $work/com3 && -e $work/com4 && -e $work/com5 && -e $work/com6 ]] && break
    sleep 0.1
  done
  head -c 20000 /dev/urandom >"$work/line-small.bin"
  head -c 250000 /dev/urandom >"$work/line-large.bin"

  # F12 in the main window opens the production line and types nothing: "mes", F12, back
  # to the main window, "k" is still the keyword "mesk".
  # Each start of the window with a settings file of its own: the choice one run keeps
  # stays out of the next.
  ZELT_CONFIG="$(to_wine_path "$work/line-f12.ini")" wine "$window" >"$work/line-main.out" 2>&1 &
  expect_state "the main window before F12" 'Button2=0 Button8=0 Button9=0 focus=Button1'
  xdotool type --delay 20 mes
  xdotool key F12
  line_probe "F12 in the main window opens the production line, the focus on its printer list" \
    "focus=SysListView32#200"
  probe switch-away main >"$work/line-switch.txt" || fail "back to the main window after F12" "$work/line-switch.txt"
  xdotool type --delay 20 k
  expect_state "F12 typed nothing into the keywords: mes, F12, k is still mesk" 'Button9=1 focus=Button1'
  wineserver -k >/dev/null 2>&1
  sleep 1

  # A bench by keyboard alone: COM3 to COM6 picked from the port list (USB, LPT1, COM1,
  # ... : five Downs to COM3), a firmware file typed in, Alt+S.
  ZELT_CONFIG="$(to_wine_path "$work/line-bench.ini")" wine "$window" --line >"$work/line.out" 2>&1 &
  line_probe "zelt-download-tool --line opens the production line, the focus on its printer list" \
    "focus=SysListView32#200"
  xdotool key --delay 50 Tab Down Down Down Down alt+a
  for n in 4 5 6; do xdotool key --delay 50 shift+Tab Down alt+a; done
  # Shift+F2 edits the last printer's device in its cell; a network address that cannot
  # be one is refused with the reason, and the device stays as it was.
  xdotool key --delay 50 alt+t shift+F2 && xdotool type --delay 5 "tcp://bad:99999" && xdotool key Return
  line_probe "Shift+F2 edits a printer's device; a bad network address is refused" "message='Device tcp://bad:99999: "
  xdotool key --delay 50 alt+f && xdotool type --delay 5 "$(to_wine_path "$work/line-small.bin")"
  xdotool key alt+s
  line_probe "a bench of 4 by keys: every tile done, every port closed" \
    "totals='4 printers: 4 done' message='Run ended; every port is closed' tiles=[COM3: done; COM4: done; COM5: done; COM6: done]"
  if printers_report '^job 1: firmware D0 20000/20000 bytes, CRC=[0-9A-F]* matches, trailer 128/128 ok -> OK'; then
    pass "each virtual printer reports the firmware whole, CRC and trailer right"
  else
    fail "each virtual printer reports the firmware whole" "$work/sim3.out" "$work/sim4.out" "$work/sim5.out" "$work/sim6.out"
  fi
  # Tab from Start (Stop is disabled) to the first tile: its frame, its state in full.
  xdotool key Tab
  line_probe "Tab reaches the tiles; the focused tile's state shows in full" \
    "selected='COM3 (COM3): done' focus=COM3: done"

  # Stop in the middle of a long download: the cut jobs count as stopped, every port closes.
  xdotool key --delay 50 alt+f ctrl+a && xdotool type --delay 5 "$(to_wine_path "$work/line-large.bin")"
  xdotool key alt+s
  line_probe "a long download runs on every printer" "totals='4 printers: 4 sending'"
  sleep 1
  xdotool key alt+p
  line_probe "Stop mid-job: each cut job counted as stopped, every port closed" \
    "(4 stopped)' message='Run ended; every port is closed'"
  if printers_report '^job 2: firmware D0 [0-9]*/250000 bytes, no CRC, no trailer -> INCOMPLETE'; then
    pass "each virtual printer reports the cut download as incomplete"
  else
    fail "each virtual printer reports the cut download" "$work/sim3.out" "$work/sim4.out" "$work/sim5.out" "$work/sim6.out"
  fi
  # The ports are free again: the next run opens each of them.
  xdotool key --delay 50 alt+j Down Down Down Down Down alt+s
  line_probe "after Stop the next run opens every port again (Initializing the Printer)" \
    "totals='4 printers: 4 done' message='Run ended; every port is closed'"
  if printers_report '^job 3: initialise "^default" -> OK'; then
    pass "each virtual printer reports the initialise after Stop"
  else
    fail "each virtual printer reports the initialise after Stop" "$work/sim3.out" "$work/sim4.out" "$work/sim5.out" "$work/sim6.out"
  fi
  wineserver -k >/dev/null 2>&1
  line_option_checks
  stop_background
  wineserver -k >/dev/null 2>&1
  kill "$display_pid" 2>/dev/null
  display_pid=""
  unset DISPLAY
}

echo "== the production line's window on virtual printers"
if [[ ! -f $window || ! -f $probe ]]; then
  fail "zelt-download-tool.exe and its probe are built"
elif [[ -z $sim ]]; then
  fail "the virtual printer is built for Linux (build/test or build/release: scripts/build.sh test)"
elif ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  fail "Xvfb and xdotool are installed (scripts/test-windows.sh installs them)"
else
  line_checks
  station_checks
fi

echo "Windows checks took $((SECONDS - started)) s under Wine."
echo "$passed passed, $failed failed"
((failed == 0))
