# The production line's window as a station, under Wine: eight virtual printers served
# printer after printer for three rounds, one pulled early in its image, one whose port
# never opens, then Stop in the middle of a fourth round and a bench after it that opens
# every port again. The window is driven by keys and read back by the probe.
#
# Printers 1 to 7 are network printers: the Linux zelt-printer-sim listening on
# 127.0.0.1, reached through Wine's sockets. One is there while it accepts a connection,
# so a round's printers come when their virtual printers start and go when they end, as
# they would on a real network. Printer 3 is pulled by its virtual printer's own fault
# in round 2. Printer 8 is COM8, held by another program for the whole station (a
# zelt-dl.exe sending it a long raw file): the station finds it in use when it starts.
# Wine lists every COM port it is configured with, whether anything is behind it or not,
# so COM8 never goes: it fails once and waits for its removal from then on.
#
# Sourced by wine-checks.sh, whose helpers (pass, fail, wait_for_size, to_wine_path)
# and paths ($work, $sim, $dl, $window, $probe, $display_pid) it uses; station_checks
# runs it. It takes about 40 s.
# shellcheck disable=SC2154

# Far more than a socket's buffers may grow to hold (the system's largest send buffer):
# a printer that goes away early in the image does so while the window is still writing
# it, not after every byte is on its way. (The Windows link cannot count what a printer
# acknowledged: one that closes its side once every byte is queued counts as done.)
station_image=$((4 * $(awk '{print $3}' /proc/sys/net/ipv4/tcp_wmem 2>/dev/null || echo 4194304)))
station_pulled=3      # its virtual printer vanishes early in its image in round 2
station_dash='—'

station_probe() { LC_ALL=C.UTF-8 timeout 240 wine "$probe" "$@" 2>>"$work/probe.err" | tr -d '\r'; }

# Waits up to SECONDS (30 unless given) until FILE holds a line matching REGEX.
station_wait_line() {
  local file=$1 regex=$2 seconds=${3:-30}
  for _ in $(seq $((seconds * 10))); do
    grep -Eq -- "$regex" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# The state line's tiles as a regular expression: one "WORD — COUNTS" pattern a printer.
station_tiles() {
  local n=1 tiles="" tile
  for tile in "$@"; do
    tiles+="${tiles:+; }station-$n: $tile"
    n=$((n + 1))
  done
  echo "tiles=\\[$tiles\\]"
}

# Waits up to three minutes until the window's state line matches REGEX; NAME passes or fails.
station_expect() {
  local name=$1 regex=$2
  if station_probe line-match "$regex" >"$work/station-state.txt"; then
    pass "$name"
  else
    echo "      expected: $regex" >>"$work/station-state.txt"
    fail "$name" "$work/station-state.txt" "$work/probe.err"
  fi
}

# Starts the network printers of a round on their ports, their reports in
# station-ROUND-N.out. OPTIONS go to each, $pulled_options to the pulled one as well.
# (ROUND "stop": each keeps every byte it receives in station-stop-N.rec.)
station_printers_come() {  # station_printers_come ROUND OPTIONS...
  local round=$1 n
  shift
  for n in 1 2 3 4 5 6 7; do
    local -a own=()
    [[ $n == "$station_pulled" ]] && read -r -a own <<<"$pulled_options"
    # The Stop round's printers keep what they received, to see it coming.
    [[ $round == stop ]] && own+=(--record "$work/station-stop-$n.rec")
    # A sender Wine keeps waiting on a loaded machine must not end a job half-way.
    "$sim" --listen "127.0.0.1:${station_ports[n]}" --idle-ms 3000 "$@" "${own[@]}" \
      >"$work/station-$round-$n.out" 2>"$work/station-$round-$n.err" &
    station_sims[n]=$!
    background+=($!)
  done
  for n in 1 2 3 4 5 6 7; do
    station_wait_line "$work/station-$round-$n.err" "listening on 127.0.0.1:${station_ports[n]}" ||
      fail "round $round: virtual printer $n listens on port ${station_ports[n]}" "$work/station-$round-$n.err"
  done
}

# Ends the network printers: each reports what it received and its listener closes.
station_printers_go() {
  local n
  for n in 1 2 3 4 5 6 7; do kill "${station_sims[n]}" 2>/dev/null; done
  for n in 1 2 3 4 5 6 7; do wait "${station_sims[n]}" 2>/dev/null; done
}

station_checks() {
  timeout 30 wineserver -w || wineserver -k >/dev/null 2>&1 || true
  local fd display=""
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1366x768x24 -nolisten tcp >"$work/xvfb-station.log" 2>&1 &
  display_pid=$!
  read -r -t 10 -u "$fd" display || true
  exec {fd}>&-
  if [[ -z $display ]]; then
    fail "a virtual display for the station (Xvfb)" "$work/xvfb-station.log"
    return
  fi
  export DISPLAY=":$display"
  local began=$SECONDS n round
  station_ports=()
  station_sims=()
  pulled_options=""

  # Free ports for the network printers: virtual printers told to take any end again.
  for n in 1 2 3 4 5 6 7; do
    "$sim" --listen 127.0.0.1:0 >/dev/null 2>"$work/station-port-$n.err" &
    station_sims[n]=$!
    background+=($!)
  done
  for n in 1 2 3 4 5 6 7; do
    station_wait_line "$work/station-port-$n.err" 'listening on 127\.0\.0\.1:[0-9]+$' 10
    station_ports[n]="$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/station-port-$n.err")"
  done
  station_printers_go
  for n in 1 2 3 4 5 6 7; do
    if [[ -z ${station_ports[n]} ]]; then
      fail "a free port for network printer $n" "$work/station-port-$n.err"
      return
    fi
  done

  # COM8's printer, and another program sending it a file far longer than the check.
  rm -f "$work/com8"
  "$sim" --link "$work/com8" --baud 115200 --record "$work/station-held.rec" \
    >"$work/station-held.out" 2>"$work/station-held.err" &
  local held_sim=$!
  background+=($!)
  station_wait_line "$work/station-held.err" "listening on" 10
  head -c 8000000 /dev/urandom >"$work/station-held.bin"
  timeout 900 wine "$dl" --port COM8 raw "$(to_wine_path "$work/station-held.bin")" \
    >"$work/station-holder.out" 2>"$work/station-holder.err" &
  local holder=$!
  background+=($!)
  if ! wait_for_size "$work/station-held.rec" 1 60; then
    fail "another program sends to COM8 before the station starts" "$work/station-holder.err" \
      "$work/station-held.err"
  fi

  {
    for n in 1 2 3 4 5 6 7; do echo "station-$n COM$n tcp://127.0.0.1:${station_ports[n]}"; done
    echo "station-8 COM8"
  } >"$work/station-printers.txt"
  head -c "$station_image" /dev/urandom >"$work/station-image.bin"
  # A settings file of its own: what other checks keep does not reach this one.
  : >"$work/station-settings.ini"
  ZELT_CONFIG="$(to_wine_path "$work/station-settings.ini")" wine "$window" --line \
    >"$work/station-window.out" 2>&1 &
  station_expect "the station's window opens" "focus=SysListView32#200"
  xdotool key alt+o
  station_probe open-file "$(to_wine_path "$work/station-printers.txt")" >"$work/station-open.txt"
  xdotool key --delay 50 alt+f && xdotool type --delay 5 "$(to_wine_path "$work/station-image.bin")"
  xdotool key --delay 50 alt+n alt+s

  local waiting="waiting $station_dash 0 passed, 0 failed"
  local held="failed $station_dash 0 passed, 1 failed"
  station_expect "a station of 8 from a printers file: 7 network printers wait, COM8 fails to open" \
    "$(station_tiles "$waiting" "$waiting" "$waiting" "$waiting" "$waiting" "$waiting" "$waiting" "$held")"

  local -a present gone
  for round in 1 2 3; do
    pulled_options=""
    # Read at a line's pace, so it goes while most of the image is still to come.
    [[ $round == 2 ]] && pulled_options="--baud 115200 --fault vanish@65536"
    station_printers_come "$round"
    present=()
    gone=()
    for n in 1 2 3 4 5 6 7; do
      present+=("done $station_dash $round passed, 0 failed")
      gone+=("gone $station_dash $round passed, 0 failed")
    done
    case $round in
      2)
        present[station_pulled - 1]="(failed|gone) $station_dash 1 passed, 1 failed"
        gone[station_pulled - 1]="gone $station_dash 1 passed, 1 failed"
        ;;
      3)
        present[station_pulled - 1]="done $station_dash 2 passed, 1 failed"
        gone[station_pulled - 1]="gone $station_dash 2 passed, 1 failed"
        ;;
    esac
    station_expect "round $round: each network printer that came is served once" \
      "$(station_tiles "${present[@]}" "$held")"
    if [[ $round == 3 ]]; then
      station_probe line-tiles >"$work/station-removal.txt"
      if (($(grep -Ec '^station-[0-9] \(.*\): waiting for removal( — .*)?$' "$work/station-removal.txt") == 8)) &&
        grep -q '^station-8 (.*): waiting for removal — .*COM8 is in use by another program$' \
          "$work/station-removal.txt"; then
        pass "round 3: every printer waits for its removal, COM8 with its error in full"
      else
        fail "round 3: every printer waits for its removal" "$work/station-removal.txt" "$work/probe.err"
      fi
    fi
    station_printers_go
    station_expect "round $round: the printers taken away are gone" "$(station_tiles "${gone[@]}" "$held")"
  done

  station_expect "the totals after three rounds: 20 passed, 2 failed" \
    "totals='8 printers: 1 failed, 7 gone $station_dash 20 passed, 2 failed'"
  station_probe line-tiles >"$work/station-tiles.txt"
  local errors_ok=1
  for n in 1 2 4 5 6 7; do
    grep -qx "station-$n (.*): waiting for printer" "$work/station-tiles.txt" || errors_ok=""
  done
  grep -Eq "^station-3 \(.*\): waiting for printer — Write to port failed: .+" "$work/station-tiles.txt" &&
    ! grep -q "^station-3 .*in use" "$work/station-tiles.txt" || errors_ok=""
  if [[ -n $errors_ok ]]; then
    pass "the last errors: none where every job passed, the pulled printer's write failure"
  else
    fail "the last errors of the tiles" "$work/station-tiles.txt" "$work/probe.err"
  fi

  # What the virtual printers themselves say: each whole image came with its CRC and
  # trailer right, the pulled one's cut image is incomplete, and the presence checks'
  # connections made no job.
  local whole="^job [0-9]+: firmware D0 $station_image/$station_image bytes, CRC=[0-9A-F]+ matches, trailer 128/128 ok -> OK"
  local reports_ok=1 jobs ok incomplete
  : >"$work/station-reports.txt"
  for n in 1 2 3 4 5 6 7; do
    jobs="$(cat "$work"/station-[123]-"$n".out | grep -c '^job ')"
    ok="$(cat "$work"/station-[123]-"$n".out | grep -Ec "$whole")"
    incomplete="$(grep -c -- '-> INCOMPLETE' "$work/station-2-$n.out")"
    echo "printer $n: $jobs jobs, $ok whole, $incomplete incomplete in round 2" >>"$work/station-reports.txt"
    if [[ $n == "$station_pulled" ]]; then
      ((jobs == 3 && ok == 2 && incomplete == 1)) || reports_ok=""
    else
      ((jobs == 3 && ok == 3)) || reports_ok=""
    fi
  done
  grep -q firmware "$work/station-held.out" && reports_ok=""
  if [[ -n $reports_ok ]]; then
    pass "the virtual printers' reports: 20 whole images OK, the pulled one incomplete, nothing of the station on COM8"
  else
    fail "the virtual printers' reports" "$work/station-reports.txt" "$work/station-held.out"
  fi

  # A fourth round, slower than the line, stopped once every network printer receives.
  station_printers_come stop --baud 38400
  local sending=()
  for n in 1 2 3 4 5 6 7; do sending+=("sending $station_dash [0-9] passed, [01] failed"); done
  station_expect "round 4: every network printer is sending" "$(station_tiles "${sending[@]}" "$held")"
  local receiving=1
  for n in 1 2 3 4 5 6 7; do wait_for_size "$work/station-stop-$n.rec" 1024 60 || receiving=""; done
  [[ -n $receiving ]] || fail "round 4: every network printer receives its image" "$work/station-stop-1.err"
  xdotool key alt+p
  local stopped=()
  for n in 1 2 3 4 5 6 7; do stopped+=("failed $station_dash [23] passed, [01] failed, 1 stopped"); done
  station_expect "Stop mid-job: each cut job counted as stopped, every port closed" \
    "totals='8 printers: 8 failed $station_dash 20 passed, 2 failed, 7 stopped' message='Station stopped; every port is closed' $(station_tiles "${stopped[@]}" "$held")"
  local cut=1
  for n in 1 2 3 4 5 6 7; do
    station_wait_line "$work/station-stop-$n.out" "^job 1: firmware D0 [0-9]+/$station_image bytes, no CRC, no trailer -> INCOMPLETE" ||
      cut=""
  done
  if [[ -n $cut ]]; then
    pass "each network printer reports the cut image as incomplete"
  else
    fail "each network printer reports the cut image as incomplete" "$work/station-stop-1.out" "$work/station-stop-1.err"
  fi

  # Every port opens again: the other program ends, COM8 gets a printer of its own, and
  # a bench on the same eight goes out on each.
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  kill "$held_sim" 2>/dev/null
  wait "$held_sim" 2>/dev/null
  rm -f "$work/com8"
  "$sim" --link "$work/com8" --idle-ms 200 >"$work/station-com8.out" 2>"$work/station-com8.err" &
  local com8_sim=$!
  background+=($!)
  station_wait_line "$work/station-com8.err" "listening on" 10
  xdotool key --delay 50 alt+b alt+j Down Down Down Down Down alt+s
  station_expect "after Stop a bench opens every port again (Initializing the Printer)" \
    "totals='8 printers: 8 done' message='Run ended; every port is closed'"
  local inits=1
  for n in 1 2 3 4 5 6 7; do
    station_wait_line "$work/station-stop-$n.out" '^job 2: initialise "\^default" -> OK' || inits=""
  done
  station_wait_line "$work/station-com8.out" '^job 1: initialise "\^default" -> OK' || inits=""
  if [[ -n $inits ]]; then
    pass "each virtual printer reports the initialise after Stop, COM8's too"
  else
    fail "each virtual printer reports the initialise after Stop" "$work/station-stop-1.out" "$work/station-com8.out"
  fi

  station_printers_go
  kill "$com8_sim" 2>/dev/null
  wait "$com8_sim" 2>/dev/null
  wineserver -k >/dev/null 2>&1
  kill "$display_pid" 2>/dev/null
  display_pid=""
  unset DISPLAY
  echo "      the station under Wine took $((SECONDS - began)) s"
}
