#!/usr/bin/env bash
# Builds in release mode and prints one table of measured speed (Markdown, on standard
# output; progress notes go to standard error). Every figure comes from this run.
#   bench/run.sh [--quick] [--build DIR] [--runs N]
#     --quick      smaller files and shorter benchmarks, for a smoke run (~30 s after the build)
#     --build DIR  build folder (default build/bench-release)
#     --runs N     start-up measurements per program, median reported (default 10)
#     --line-only  only the production line (8, then 32 printers at once, 8 from the window)
#                  and the station soak
#     --line-window-only  only the 8 printers from the window against zelt-dl
#     --network-only  only the copy to a network printer against socat
#     --trace-only only what --trace costs a firmware download at the line's speed
#     --dashboard-only  only what ten browsers on --dashboard cost eight printers at the line's speed
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build/bench-release"
quick=0
line_only=0
line_window_only=0
network_only=0
trace_only=0
dashboard_only=0
runs=10
while (($# > 0)); do
  case "$1" in
    --quick) quick=1 ;;
    --build) build_dir="$(realpath -m "$2")"; shift ;;
    --runs) runs="$2"; shift ;;
    --line-only) line_only=1 ;;
    --line-window-only) line_window_only=1 ;;
    --network-only) network_only=1 ;;
    --trace-only) trace_only=1 ;;
    --dashboard-only) dashboard_only=1 ;;
    -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench/run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

baud=115200
if ((quick)); then
  firmware_size=$((16 * 1024))
  raw_line_size=$((64 * 1024))
  copy_size=$((8 * 1024 * 1024))
  bench_min_time=0.05
  line_window_turns=1
else
  firmware_size=$((128 * 1024))
  raw_line_size=$((1024 * 1024))
  copy_size=$((64 * 1024 * 1024))
  bench_min_time=0.5
  line_window_turns=2
fi

note() { echo "bench: $*" >&2; }

# --- Packages and build ------------------------------------------------------------
# GNU time gives the peak memory of a run; socat is the plain network copy.
# The dashboard's browsers are a headless Chromium driven by Selenium.
setup_groups=(core bench)
((dashboard_only)) && setup_groups+=(browser)
"$root/scripts/setup.sh" "${setup_groups[@]}"
source "$root/scripts/lib/virtual-printer.sh"

note "building (release) in $build_dir"
(cd "$root" && cmake --preset bench -B "$build_dir" >/dev/null)
if ((line_only || line_window_only)); then
  cmake --build "$build_dir" -j "$(nproc)" --target zelt-dl zelt-printer-sim zelt_line_window_bench >/dev/null
elif ((network_only || trace_only || dashboard_only)); then
  cmake --build "$build_dir" -j "$(nproc)" --target zelt-dl zelt-printer-sim >/dev/null
else
  cmake --build "$build_dir" -j "$(nproc)" >/dev/null
fi

dl="$build_dir/src/cli/zelt-dl"
sim="$build_dir/src/sim/zelt-printer-sim"
window="$build_dir/src/app/qt/zelt-download-tool"
micro="$build_dir/bench/zelt_transfer_bench"
line_window="$build_dir/bench/zelt_line_window_bench"

# --- Scratch folder, the virtual printer on COM1 -----------------------------------
work="$(mktemp -d "${TMPDIR:-/tmp}/zelt-bench.XXXXXX")"
printer_pid=""
app_pid=""
dashboard_pid=""
watchers_pid=""
stop_pid() {
  if [[ -n $1 ]] && kill -0 "$1" 2>/dev/null; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
cleanup() {
  stop_pid "$printer_pid"
  stop_pid "$app_pid"
  stop_pid "$dashboard_pid"
  stop_pid "$watchers_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export ZELT_CONFIG="$work/settings.ini"
export ZELT_PORT_COM1="$work/com1"

# Starts the virtual printer at COM1's link for one job; waits until it listens.
start_printer() {
  start_virtual_printer "$sim" "$work/printer.out" "$work/printer.err" \
    --link "$ZELT_PORT_COM1" --json --jobs 1 "$@" || fail_to_start
}
fail_to_start() {
  echo "bench: the virtual printer did not start" >&2
  exit 1
}

# Waits for the printer's report of the one job (into $report) and checks it is whole.
finish_printer() {
  local expected="$1"
  wait "$printer_pid" || true
  printer_pid=""
  report="$(head -n 1 "$work/printer.out")"
  if [[ $(json_field "$report" ok) != true || $(json_field "$report" received) != "$expected" ]]; then
    echo "bench: the printer did not receive $expected bytes intact: $report" >&2
    exit 1
  fi
}

# A number or word field of a one-line JSON object (the printer's report).
json_field() { sed -n "s/.*\"$2\":\"\{0,1\}\([^,\"}]*\).*/\1/p" <<<"$1"; }

# Random bytes, except a NUL first so that no header or padding is taken from them.
make_file() {
  { printf '\0'; head -c $(($2 - 1)) /dev/urandom; } >"$1"
}

calc() { awk "BEGIN { printf \"$1\n\", $2 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2 }'; }
now() { echo "$EPOCHREALTIME"; }

rows=()
row() { rows+=("| $1 | $2 | $3 |"); }

load_at_start="$(cut -d' ' -f1-3 /proc/loadavg)"

# --- 1. Line-rate efficiency at 115200 baud ----------------------------------------
# Bytes on the line besides the body: 20 CRs, the header, 2 CRs, the CRC, the trailer.
firmware_line_bytes() {
  local header
  header="$(printf '~O\r\nKORVI_FW_MARK_STRING,\r\nD0,%s\r\n' "$1" | wc -c)"
  echo $((20 + header + 2 + $1 + 2 + 128))
}

line_rate() {
  local job="$1" size="$2" line_bytes="$3"
  local file="$work/$job.bin"
  make_file "$file" "$size"
  note "$job of $size bytes at $baud baud (about $(calc %.0f "$line_bytes * 10 / $baud") s)"
  start_printer --baud "$baud"
  local start end seconds wire
  start="$(now)"
  "$dl" --port COM1 --progress none -q "$job" "$file" >/dev/null
  end="$(now)"
  finish_printer "$size"
  # The report rounds to the millisecond in the shortest form (1.5); the table shows three decimals.
  seconds="$(calc %.3f "$(json_field "$report" seconds)")"
  wire="$(calc %.3f "$line_bytes * 10 / $baud")"
  local label="$job $(calc %g "$size / 1024") KiB, $line_bytes bytes on the line"
  row "Line rate: $label, wire time" "$wire s" "bytes × 10 / $baud"
  row "Line rate: $label, printer's time (first byte to last)" "$seconds s" \
    "**$(calc %+.2f "($seconds / $wire - 1) * 100") %** against the wire time (goal: within 1 %)"
  row "Line rate: $label, sender's wall time" "$(calc %.3f "$end - $start") s" \
    "$(calc %+.2f "(($end - $start) / $wire - 1) * 100") %: not the figure; it ends while the pseudo-terminal still holds about $(calc %.1f "($wire - ($end - $start)) * $baud / 10 / 1024") KiB"
  rm -f "$file"
}

# Checks the reports of a line's printers in REPORTS (COUNT printers, SIZE bytes each,
# intact) and appends each printer's time and how long its line waited for the sender to
# INTO, one printer a line.
line_times() {
  local reports="$1" count="$2" size="$3" into="$4" report n=0
  while IFS= read -r report; do
    if [[ $(json_field "$report" ok) != true || $(json_field "$report" received) != "$size" ]]; then
      echo "bench: a printer of the line did not receive $size bytes intact: $report" >&2
      exit 1
    fi
    echo "$(json_field "$report" seconds) $(json_field "$report" line_idle)" >>"$into"
    n=$((n + 1))
  done <"$reports"
  ((n == count)) || { echo "bench: $n of $count printers reported" >&2; exit 1; }
}

# Of the times in FILE (from line_times) against the wire time WIRE: the lowest, the
# highest, the deviation furthest from the wire time in %, the sum, the longest wait.
times_summary() {
  awk -v wire="$2" '{
    s = sprintf("%.3f", $1) + 0; d = (s / wire - 1) * 100
    if (NR == 1) low = high = s
    if (s < low) low = s
    if (s > high) high = s
    if (d * d > worst * worst) worst = d
    total += s
    if ($2 > idle) idle = $2
  } END { printf "%.3f %.3f %.4f %.6f %.3f\n", low, high, worst, total, idle }' "$1"
}

# One run of COUNT virtual printers in one process at 115200 baud, every printer served
# at once by DRIVER: "dl" (one zelt-dl run) or "window" (the production line's window,
# offscreen). Checks that every image arrived whole and sets run_low, run_high and
# run_worst (each printer's time against the wire time), run_total (printer-seconds),
# run_idle (the longest a line waited), run_cpu (the driver's user + system seconds, from
# GNU time), run_wall, and for the window run_cpu_run (its CPU from Start to the end).
line_run() {
  local driver="$1" count="$2" size="$firmware_size" file="$work/line.bin" printers="$work/printers.txt"
  local links=() i
  make_file "$file" "$size"
  : >"$printers"
  for i in $(seq "$count"); do
    links+=(--link "$work/line-$i")
    # Eight port entries; beyond eight, printers share an entry's settings, each its own device.
    echo "bench-$i COM$(((i - 1) % 8 + 1)) $work/line-$i" >>"$printers"
  done
  note "production line ($driver): $count printers, firmware of $size bytes each at $baud baud (about $(calc %.0f "$wire") s)"
  start_virtual_printer "$sim" "$work/line.out" "$work/line.err" \
    "${links[@]}" --json --jobs 1 --baud "$baud" || fail_to_start
  if [[ $driver == window ]]; then
    QT_QPA_PLATFORM=offscreen /usr/bin/time -f "%e %U %S" -o "$work/time.out" \
      "$line_window" "$printers" "$file" >"$work/line-summary.out" 2>"$work/line-window.err" || {
      cat "$work/line-summary.out" "$work/line-window.err" >&2
      echo "bench: the window's run did not end with every printer done" >&2
      exit 1
    }
    run_cpu_run="$(sed -n 's/^cpu_during_run //p' "$work/line-summary.out")"
  else
    /usr/bin/time -f "%e %U %S" -o "$work/time.out" \
      "$dl" --printers "$printers" --progress none -q firmware "$file" >"$work/line-summary.out"
  fi
  wait "$printer_pid" || true
  printer_pid=""
  : >"$work/line.times"
  line_times "$work/line.out" "$count" "$size" "$work/line.times"
  read -r run_low run_high run_worst run_total run_idle < <(times_summary "$work/line.times" "$wire")
  local user sys
  read -r run_wall user sys <"$work/time.out"
  run_cpu="$(calc %.2f "$user + $sys")"
  rm -f "$file"
}

# COUNT virtual printers in one process, one zelt-dl run serving them all at once: each
# printer's time against the wire time, and zelt-dl's CPU time per printer-second.
production_line() {
  local count="$1" size="$firmware_size" line_bytes wire
  line_bytes="$(firmware_line_bytes "$size")"
  wire="$(calc %.3f "$line_bytes * 10 / $baud")"
  line_run dl "$count"
  local label="$count printers at once, firmware $(calc %g "$size / 1024") KiB each"
  row "Production line: $label, wire time per printer" "$wire s" "$line_bytes bytes × 10 / $baud"
  row "Production line: $label, each printer's time (first byte to last)" "$run_low … $run_high s" \
    "worst **$(calc %+.2f "$run_worst") %** against the wire time (goal: every one within 1 %); the line waited for zelt-dl at most $run_idle s"
  row "Production line: $label, zelt-dl CPU time per printer-second" \
    "$(calc %.2f "$run_cpu * 1000 / $run_total") ms" \
    "user + system $run_cpu s over $(calc %.1f "$run_total") printer-seconds, $(calc %.3f "$run_cpu / $count") s a printer; wall $run_wall s"
}

# The same line run from the production line's window instead of the command line, with
# zelt-dl as the reference in the same run: TURNS runs of each, taking turns, so that
# load from elsewhere falls on both alike. Each printer's time against the wire time
# (the worst of all the window's runs), and the CPU per printer-second of the window
# and of zelt-dl (medians).
line_from_window() {
  local count="$1" turns="$2" size="$firmware_size" line_bytes wire driver
  if [[ ! -x $line_window ]]; then
    note "no $line_window (a build without the window): the line from the window is left out"
    return 0
  fi
  line_bytes="$(firmware_line_bytes "$size")"
  wire="$(calc %.3f "$line_bytes * 10 / $baud")"
  for driver in dl window; do
    : >"$work/lw-$driver.times"
    : >"$work/lw-$driver.rate"
    : >"$work/lw-$driver.worst"
  done
  : >"$work/lw-window.run-rate"
  for _ in $(seq "$turns"); do
    for driver in dl window; do
      line_run "$driver" "$count"
      cat "$work/line.times" >>"$work/lw-$driver.times"
      calc %.3f "$run_cpu * 1000 / $run_total" >>"$work/lw-$driver.rate"
      calc %+.2f "$run_worst" >>"$work/lw-$driver.worst"
      [[ $driver == window ]] && calc %.3f "$run_cpu_run * 1000 / $run_total" >>"$work/lw-window.run-rate"
    done
  done
  local label="$count printers at once from the window, firmware $(calc %g "$size / 1024") KiB each"
  local low high worst total most_idle
  read -r low high worst total most_idle < <(times_summary "$work/lw-window.times" "$wire")
  row "Production line: $label, each printer's time (first byte to last)" "$low … $high s" \
    "worst **$(calc %+.2f "$worst") %** against the wire time $wire s (goal: every one within 1 %; each run's worst: $(paste -sd/ "$work/lw-window.worst" | sed 's|/| / |g') %); the line waited for the window at most $most_idle s"
  read -r low high worst total most_idle < <(times_summary "$work/lw-dl.times" "$wire")
  row "Production line: the same $count printers from zelt-dl in the same run (the reference)" "$low … $high s" \
    "worst $(calc %+.2f "$worst") % against the wire time (each run's worst: $(paste -sd/ "$work/lw-dl.worst" | sed 's|/| / |g') %); the line waited for zelt-dl at most $most_idle s"
  local window_rate dl_rate run_rate
  window_rate="$(median <"$work/lw-window.rate")"
  dl_rate="$(median <"$work/lw-dl.rate")"
  run_rate="$(median <"$work/lw-window.run-rate")"
  row "Production line: $label, the window's CPU time per printer-second" "$window_rate ms" \
    "**$(calc %.2f "$window_rate / $dl_rate") × zelt-dl's $dl_rate ms** (median of $turns each, taking turns); the whole process, its start included; from Start to the run's end alone $run_rate ms"
}

# A station of eight printers that come and go (some mid-image), 1,000 passes: what
# zelt-dl holds at the start and at the end. The test command runs a short form.
station_soak() {
  local passes=1000 figures
  ((quick)) && passes=96
  note "station soak: $passes passes on eight virtual printers"
  local start end
  start="$(now)"
  figures="$("$root/tests/e2e/soak/station-soak.sh" --dl "$dl" --sim "$sim" --passes "$passes" \
    --max-rss-growth 1024)"
  end="$(now)"
  row "Station soak: $passes passes on 8 printers, 1 in 4 cut short mid-image" \
    "$(calc %.0f "$end - $start") s" "${figures#station-soak: }"
}

# A firmware download at the line's speed with and without --trace (cut, and full),
# taking turns: the printer's time against the wire time, zelt-dl's CPU time, the file.
trace_cost() {
  local size="$firmware_size" line_bytes wire file="$work/traced.bin" turns=2 mode
  ((quick)) && turns=1
  line_bytes="$(firmware_line_bytes "$size")"
  wire="$(calc %.3f "$line_bytes * 10 / $baud")"
  make_file "$file" "$size"
  for mode in none cut full; do : >"$work/trace-$mode.printer"; : >"$work/trace-$mode.cpu"; done
  for _ in $(seq "$turns"); do
    for mode in none cut full; do
      local args=()
      [[ $mode != none ]] && args=(--trace "$work/run.trace")
      [[ $mode == full ]] && args+=(--trace-full)
      note "trace cost: firmware of $size bytes at $baud baud, trace: $mode"
      start_printer --baud "$baud"
      /usr/bin/time -f "%U %S" -o "$work/time.out" "$dl" --port COM1 --progress none -q "${args[@]}" \
        firmware "$file" >/dev/null
      finish_printer "$size"
      json_field "$report" seconds >>"$work/trace-$mode.printer"
      awk '{ print $1 + $2 }' "$work/time.out" >>"$work/trace-$mode.cpu"
      [[ $mode != none ]] && stat -c %s "$work/run.trace" >"$work/trace-$mode.size"
    done
  done
  local none_printer none_cpu
  none_printer="$(median <"$work/trace-none.printer")"
  none_cpu="$(median <"$work/trace-none.cpu")"
  row "Trace: firmware $(calc %g "$size / 1024") KiB at $baud baud, wire time" "$wire s" \
    "printer's time without a trace $none_printer s, zelt-dl's CPU $none_cpu s (median of $turns, taking turns)"
  for mode in cut full; do
    local printer cpu label="--trace"
    [[ $mode == full ]] && label="--trace --trace-full"
    printer="$(median <"$work/trace-$mode.printer")"
    cpu="$(median <"$work/trace-$mode.cpu")"
    row "Trace: \`$label\` ($(calc %.0f "$(cat "$work/trace-$mode.size") / 1024") KiB file), cost" \
      "**$(calc %+.2f "($printer - $none_printer) / $wire * 100") %**" \
      "of the wire time, the printer's time with against without (goal: at most 1 %); zelt-dl's CPU $(calc %+.3f "$cpu - $none_cpu") s = $(calc %+.2f "($cpu - $none_cpu) / $wire * 100") % of the wire time"
  done
  rm -f "$file" "$work/run.trace"
}

# Eight printers on a station at the line's speed, without a dashboard and with
# --dashboard and ten browsers watching, taking turns. A station waits for its printers,
# so the browsers are connected and show the waiting tiles before the virtual printers
# appear and the first byte goes out. Each printer's time against the wire time;
# zelt-dl's CPU from the printers' start to their last report (the wait before left out).
dashboard_cost() {
  local count=8 size="$firmware_size" file="$work/dash.bin" printers="$work/dash-printers.txt"
  local turns=3 mode line_bytes wire links=() i
  ((quick)) && turns=1
  line_bytes="$(firmware_line_bytes "$size")"
  wire="$(calc %.3f "$line_bytes * 10 / $baud")"
  make_file "$file" "$size"
  : >"$printers"
  for i in $(seq "$count"); do
    links+=(--link "$work/dash-$i")
    echo "dash-$i COM$i $work/dash-$i" >>"$printers"
  done
  for mode in none ten; do
    : >"$work/dash-$mode.times"
    : >"$work/dash-$mode.worst"
    : >"$work/dash-$mode.cpu"
    : >"$work/dash-$mode.wall"
  done
  : >"$work/dash-browsers.cpu"
  : >"$work/dash-events"
  for _ in $(seq "$turns"); do
    for mode in none ten; do dashboard_turn "$mode"; done
  done

  local label="$count printers on a station, firmware $(calc %g "$size / 1024") KiB each"
  local low high worst total most_idle
  row "Dashboard: $label, wire time per printer" "$wire s" \
    "$line_bytes bytes × 10 / $baud; runs without and with the dashboard taking turns, $turns of each"
  read -r low high worst total most_idle < <(times_summary "$work/dash-none.times" "$wire")
  row "Dashboard: $label, each printer's time without a dashboard" "$low … $high s" \
    "worst $(calc %+.2f "$worst") % against the wire time (each turn's worst: $(paste -sd/ "$work/dash-none.worst" | sed 's|/| / |g') %); the line waited for zelt-dl at most $most_idle s"
  read -r low high worst total most_idle < <(times_summary "$work/dash-ten.times" "$wire")
  row "Dashboard: $label, each printer's time with ten browsers watching" "$low … $high s" \
    "worst **$(calc %+.2f "$worst") %** against the wire time (goal: every one within 1 %; each turn's worst: $(paste -sd/ "$work/dash-ten.worst" | sed 's|/| / |g') %); the line waited for zelt-dl at most $most_idle s"
  local none_cpu ten_cpu ten_wall browsers
  none_cpu="$(median <"$work/dash-none.cpu")"
  ten_cpu="$(median <"$work/dash-ten.cpu")"
  ten_wall="$(median <"$work/dash-ten.wall")"
  browsers="$(median <"$work/dash-browsers.cpu")"
  row "Dashboard: zelt-dl's CPU for the dashboard and ten browsers" \
    "$(calc %+.2f "$ten_cpu - $none_cpu") s" \
    "**$(calc %+.2f "($ten_cpu - $none_cpu) / $ten_wall * 100") %** of the run's wall time ($ten_wall s, from the virtual printers' start to their last report); zelt-dl's user + system $ten_cpu s with, $none_cpu s without (median of $turns)"
  row "Dashboard: the ten browsers' CPU (not zelt-dl's)" "$browsers s" \
    "$(calc %.1f "$browsers / $ten_wall * 100") % of the run's wall time (median of $turns): ten headless Chromium browsers, one page each; every page received during the run $(sort -g "$work/dash-events" | head -n 1) to $(sort -g "$work/dash-events" | tail -n 1) events"
  rm -f "$file"
}

# User + system CPU seconds of process PID so far.
process_cpu() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.2f\n", ($12 + $13) / hz }' "/proc/$1/stat"
}

# One station run for dashboard_cost; MODE is none (no dashboard) or ten (ten browsers).
dashboard_turn() {
  local mode="$1" args=() url="" word browsers_start watched status
  [[ $mode == ten ]] && args=(--dashboard 127.0.0.1:0)
  note "dashboard: $count printers on a station, firmware of $size bytes at $baud baud, browsers: $mode"
  rm -f "$work"/dash-[0-9]*
  "$dl" --printers "$printers" --station --progress none "${args[@]}" firmware "$file" \
    >"$work/dash.out" 2>"$work/dash.err" &
  dashboard_pid=$!
  if [[ $mode == ten ]]; then
    for _ in $(seq 200); do
      url="$(sed -n 's/^Dashboard: \(http:[^ ]*\)$/\1/p' "$work/dash.err")"
      [[ -n $url ]] && break
      kill -0 "$dashboard_pid" 2>/dev/null || break
      sleep 0.05
    done
    [[ -n $url ]] || { cat "$work/dash.err" >&2; echo "bench: zelt-dl did not serve its dashboard" >&2; exit 1; }
    coproc watchers { exec /usr/bin/python3 "$root/bench/dashboard_watchers.py" "$url" \
      --browsers 10 --printers "$count"; }
    watchers_pid="$watchers_PID"
    watchers_out="${watchers[0]}"
    watchers_in="${watchers[1]}"
    read -r -t 300 word browsers_start <&"$watchers_out" || true
    [[ $word == ready ]] || { echo "bench: the ten browsers did not get ready" >&2; exit 1; }
  else
    sleep 0.5 # the station's workers start looking for their printers
  fi
  local cpu_start start end
  cpu_start="$(process_cpu "$dashboard_pid")"
  start="$(now)"
  start_virtual_printer "$sim" "$work/dash.line" "$work/dash.line.err" \
    "${links[@]}" --json --jobs 1 --baud "$baud" || fail_to_start
  wait "$printer_pid" || true
  printer_pid=""
  end="$(now)"
  calc %.2f "$(process_cpu "$dashboard_pid") - $cpu_start" >>"$work/dash-$mode.cpu"
  calc %.3f "$end - $start" >>"$work/dash-$mode.wall"
  if [[ $mode == ten ]]; then
    echo end >&"$watchers_in"
    read -r -t 60 -a watched <&"$watchers_out" || true
    [[ ${watched[0]:-} == watched ]] || { echo "bench: the ten browsers did not see the run through" >&2; exit 1; }
    printf '%s\n' "${watched[@]:1:10}" >>"$work/dash-events"
    calc %.2f "${watched[11]} - $browsers_start" >>"$work/dash-browsers.cpu"
  fi
  kill -INT "$dashboard_pid"
  status=0
  wait "$dashboard_pid" || status=$?
  dashboard_pid=""
  if ((status != 0)); then
    cat "$work/dash.err" >&2
    echo "bench: the station ended with status $status" >&2
    exit 1
  fi
  if [[ $mode == ten ]]; then
    exec {watchers_in}>&-
    wait "$watchers_pid" || true
    watchers_pid=""
  fi
  : >"$work/dash-turn.times"
  line_times "$work/dash.line" "$count" "$size" "$work/dash-turn.times"
  cat "$work/dash-turn.times" >>"$work/dash-$mode.times"
  local worst
  read -r _ _ worst _ _ < <(times_summary "$work/dash-turn.times" "$wire")
  calc %+.2f "$worst" >>"$work/dash-$mode.worst"
}

if ((dashboard_only)); then
  dashboard_cost
elif ((trace_only)); then
  trace_cost
elif ((line_window_only)); then
  line_from_window 8 "$line_window_turns"
elif ((line_only)); then
  production_line 8
  line_from_window 8 "$line_window_turns"
  production_line 32
  station_soak
elif ((!network_only)); then
  line_rate firmware "$firmware_size" "$(firmware_line_bytes "$firmware_size")"
  line_rate raw "$raw_line_size" "$raw_line_size"
  trace_cost
  production_line 8
  line_from_window 8 "$line_window_turns"
  production_line 32
  station_soak
fi

if ((line_only || line_window_only || trace_only || dashboard_only)); then
  echo "| Measurement | Figure | Notes |"
  echo "|---|---|---|"
  printf '%s\n' "${rows[@]}"
  exit 0
fi

# --- 2. Overhead against a plain copy, to a printer reading as fast as it can ------
copy_file="$work/copy.bin"
make_file "$copy_file" "$copy_size"
mib="$(calc %g "$copy_size / 1048576")"

# One timed run of "$@" into the printer: sets wall, rss (KiB) and printer_seconds.
timed_into_printer() {
  start_printer
  /usr/bin/time -f "%e %M" -o "$work/time.out" "$@" >/dev/null
  finish_printer "$copy_size"
  read -r wall rss <"$work/time.out"
  printer_seconds="$(json_field "$report" seconds)"
}

copy_runs=5
((quick)) && copy_runs=1
if ((!network_only)); then
for tool in zelt-dl cat; do
  : >"$work/$tool.wall"
  : >"$work/$tool.rss"
  : >"$work/$tool.printer"
done
# Taking turns, so that load from elsewhere falls on both alike.
for _ in $(seq "$copy_runs"); do
  for tool in zelt-dl cat; do
    note "$tool of $mib MiB to a printer reading as fast as it can"
    if [[ $tool == cat ]]; then
      timed_into_printer sh -c 'exec cat "$0" >"$1"' "$copy_file" "$ZELT_PORT_COM1"
    else
      timed_into_printer "$dl" --port COM1 --progress none -q raw "$copy_file"
    fi
    echo "$wall" >>"$work/$tool.wall"
    echo "$rss" >>"$work/$tool.rss"
    echo "$printer_seconds" >>"$work/$tool.printer"
  done
done
dl_wall="$(median <"$work/zelt-dl.wall")"
cat_wall="$(median <"$work/cat.wall")"
dl_printer="$(median <"$work/zelt-dl.printer")"
cat_printer="$(median <"$work/cat.printer")"
dl_rss="$(median <"$work/zelt-dl.rss")"
cat_rss="$(median <"$work/cat.rss")"
of="median of $copy_runs, taking turns; fastest $(sort -g "$work/zelt-dl.wall" | head -n 1) s / $(sort -g "$work/cat.wall" | head -n 1) s"
row "Copy $mib MiB: \`zelt-dl raw\` wall time" "$dl_wall s" \
  "$(calc %.2f "$dl_wall / $cat_wall") × cat; $(calc %.0f "$copy_size / 1048576 / $dl_wall") MiB/s ($of)"
row "Copy $mib MiB: \`cat FILE > link\` wall time" "$cat_wall s" \
  "$(calc %.0f "$copy_size / 1048576 / $cat_wall") MiB/s (median of $copy_runs)"
row "Copy $mib MiB: printer's time, \`zelt-dl raw\` / cat" "$dl_printer s / $cat_printer s" \
  "$(calc %.2f "$dl_printer / $cat_printer") × (first byte to last, as the printer read them)"
# What zelt-dl holds without a file: the rest of its peak is the file.
/usr/bin/time -f "%M" -o "$work/time.out" "$dl" --help >/dev/null
base_rss="$(cat "$work/time.out")"
row "Copy $mib MiB: peak memory (RSS), \`zelt-dl raw\`" "$(calc %.1f "$dl_rss / 1024") MiB" \
  "$(calc %.1f "$base_rss / 1024") MiB for \`zelt-dl --help\` + $(calc %.2f "($dl_rss - $base_rss) * 1024 / $copy_size") × the file: the job holds the whole file in memory"
row "Copy $mib MiB: peak memory (RSS), cat" "$(calc %.1f "$cat_rss / 1024") MiB" ""
fi
# --- 2b. The same file to a network printer: zelt-dl against socat -------------------
# The virtual printer listens on the loopback address; each run ends when the printer
# has read every byte and closed (zelt-dl waits for that; socat is told to as well).
start_listening_printer() {
  start_virtual_printer "$sim" "$work/printer.out" "$work/printer.err" \
    --listen 127.0.0.1:0 --json --jobs 1 || fail_to_start
}
# The command finds the printer's address in PRINTER_ADDRESS, known only once it listens.
timed_into_network_printer() {
  start_listening_printer
  PRINTER_ADDRESS="$printer_address" /usr/bin/time -f "%e %M" -o "$work/time.out" "$@" >/dev/null
  finish_printer "$copy_size"
  read -r wall rss <"$work/time.out"
}
note "copy of $mib MiB to the virtual printer on TCP, $copy_runs runs each"
for tool in zelt-dl socat; do : >"$work/net-$tool.wall"; : >"$work/net-$tool.rss"; done
for _ in $(seq "$copy_runs"); do
  for tool in zelt-dl socat; do
    if [[ $tool == socat ]]; then
      # Half-closes after the file and waits (up to 30 s) for the printer to close.
      timed_into_network_printer sh -c 'exec socat -t 30 - "TCP:$PRINTER_ADDRESS" <"$0"' "$copy_file"
    else
      timed_into_network_printer sh -c 'exec "$0" --device "tcp://$PRINTER_ADDRESS" --progress none -q raw "$1"' \
        "$dl" "$copy_file"
    fi
    echo "$wall" >>"$work/net-$tool.wall"
    echo "$rss" >>"$work/net-$tool.rss"
  done
done
net_dl="$(median <"$work/net-zelt-dl.wall")"
net_socat="$(median <"$work/net-socat.wall")"
row "Network $mib MiB: \`zelt-dl raw\` to \`zelt-printer-sim --listen\`, wall time" "$net_dl s" \
  "**$(calc %.2f "$net_dl / $net_socat") × socat** (goal: within 1.10 ×); $(calc %.0f "$copy_size / 1048576 / $net_dl") MiB/s (median of $copy_runs, taking turns; fastest $(sort -g "$work/net-zelt-dl.wall" | head -n 1) s / $(sort -g "$work/net-socat.wall" | head -n 1) s)"
row "Network $mib MiB: \`socat - TCP <FILE\` wall time" "$net_socat s" \
  "$(calc %.0f "$copy_size / 1048576 / $net_socat") MiB/s (median of $copy_runs)"
row "Network $mib MiB: peak memory (RSS), \`zelt-dl raw\` / socat" \
  "$(calc %.1f "$(median <"$work/net-zelt-dl.rss") / 1024") MiB / $(calc %.1f "$(median <"$work/net-socat.rss") / 1024") MiB" \
  "zelt-dl holds the whole file, as on the other ports"

rm -f "$copy_file"

if ((network_only)); then
  echo "| Measurement | Figure | Notes |"
  echo "|---|---|---|"
  printf '%s\n' "${rows[@]}"
  exit 0
fi

# --- 3. Micro-benchmarks and start-up times ----------------------------------------
note "Google Benchmark: $micro"
"$micro" --benchmark_min_time="$bench_min_time" --benchmark_format=csv 2>/dev/null |
  tail -n +2 >"$work/micro.csv"
# The CSV columns: name, iterations, real_time, cpu_time, time_unit, bytes_per_second,
# items_per_second, label, ... The transfer loop's benchmarks are named after the job
# (BM_SendFileBody/JOB) and labelled with its settings.
while IFS=, read -r name _ _ cpu_time unit bytes_per_second _ label _; do
  name="${name//\"/}"
  label="${label//\"/}"
  [[ $unit == ns ]] || { echo "bench: unexpected time unit $unit" >&2; exit 1; }
  pass="$(calc %.3f "$cpu_time / 1000000") ms CPU per MiB"
  if [[ $name == BM_Crc16UpdateByteWise* ]]; then
    row "\`Crc16Update\` one byte a step over 1 MiB (the reference)" \
      "$(calc %.0f "$bytes_per_second / 1048576") MiB/s" "$pass"
  elif [[ $name == BM_Crc16Update* ]]; then
    row "\`Crc16Update\` over 1 MiB" "$(calc %.0f "$bytes_per_second / 1048576") MiB/s" "$pass"
  else
    row "\`SendFileBody\` to a null link: ${name#BM_SendFileBody/}" \
      "$(calc %.0f "$bytes_per_second / 1048576") MiB/s" "$pass; $label"
  fi
done <"$work/micro.csv"

note "start-up of zelt-dl --help, $runs runs"
: >"$work/help.times"
for _ in $(seq "$runs"); do
  start="$(now)"
  "$dl" --help >/dev/null
  end="$(now)"
  calc %.2f "($end - $start) * 1000" >>"$work/help.times"
done
row "Start-up: \`zelt-dl --help\`" "$(median <"$work/help.times") ms" \
  "median of $runs (min $(sort -g "$work/help.times" | head -n 1), max $(sort -g "$work/help.times" | tail -n 1))"

# The window, offscreen, to its first painted and flushed frame: Qt's own painting log
# says when the main window's backing store is first flushed.
if [[ -x $window ]]; then
  note "start-up of the window (offscreen, to first shown), $runs runs"
  : >"$work/window.times"
  for _ in $(seq "$runs"); do
    rm -f "$work/window.log"
    mkfifo "$work/window.log"
    start="$(now)"
    QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="qt.widgets.painting=true" \
      "$window" 2>"$work/window.log" >/dev/null &
    app_pid=$!
    shown=""
    while IFS= read -r line; do
      if [[ $line == *"Flushing QRegion"*"TForm1"* ]]; then
        shown="$(now)"
        break
      fi
    done <"$work/window.log"
    stop_pid "$app_pid"
    app_pid=""
    if [[ -z $shown ]]; then
      echo "bench: the window never reported its first frame" >&2
      exit 1
    fi
    calc %.2f "($shown - $start) * 1000" >>"$work/window.times"
  done
  rm -f "$work/window.log"
  row "Start-up: the window (offscreen, to first frame flushed)" "$(median <"$work/window.times") ms" \
    "median of $runs (min $(sort -g "$work/window.times" | head -n 1), max $(sort -g "$work/window.times" | tail -n 1))"
fi

# --- The table -----------------------------------------------------------------------
echo "| Measurement | Figure | Notes |"
echo "|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
((quick)) && echo "(--quick: smaller files and shorter benchmarks, for a smoke run only)"
echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1); load average at the start: $load_at_start, at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
