#!/usr/bin/env bash
# A station of virtual printers that appear, take a firmware image, go away (some of
# them in the middle of the image) and come back, pass after pass. At the end the
# station's counts must equal the virtual printers' own, every finished image must have
# arrived intact, and zelt-dl must hold as many descriptors and threads as at the start.
#   station-soak.sh --dl PATH --sim PATH [--passes N] [--printers N] [--baud N]
#                   [--max-rss-growth KIB]
#     --passes N          passes in all, spread over the printers (default 40)
#     --printers N        virtual printers, each on a link of its own (default 8)
#     --baud N            the virtual line's speed (default 4000000)
#     --max-rss-growth K  fail when zelt-dl's resident memory grows more than K KiB from
#                         the end of the first round to the end (default: only report;
#                         a sanitizer build keeps freed memory back on purpose)
# Prints one line of figures (descriptors, threads, memory at the start and end).
set -euo pipefail

dl="" sim="" passes=40 printers=8 baud=4000000 max_rss_growth=""
while (($# > 0)); do
  case "$1" in
    --dl) dl="$2"; shift ;;
    --sim) sim="$2"; shift ;;
    --passes) passes="$2"; shift ;;
    --printers) printers="$2"; shift ;;
    --baud) baud="$2"; shift ;;
    --max-rss-growth) max_rss_growth="$2"; shift ;;
    -h | --help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "station-soak: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
[[ -x $dl && -x $sim ]] || { echo "station-soak: give --dl and --sim (the built programs)" >&2; exit 2; }

# Larger than what a pseudo-terminal holds ahead of its reader (the printer reads what
# is waiting before it goes), so that it goes in the middle of the image.
image_size=$((64 * 1024))
vanish_at=$((image_size / 4))
vanish_every=4                 # every fourth pass of a printer ends that way
# Passes for printer N: the passes spread as evenly as they go.
passes_of() { echo $((passes / printers + ($1 <= passes % printers ? 1 : 0))); }

work="$(mktemp -d "${TMPDIR:-/tmp}/zelt-soak.XXXXXX")"
station_pid=""
cleanup() {
  if [[ -n $station_pid ]] && kill -0 "$station_pid" 2>/dev/null; then kill -KILL "$station_pid"; fi
  jobs -p | xargs -r kill 2>/dev/null || true
  [[ -n ${SOAK_KEEP:-} ]] && echo "station-soak: kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "station-soak: $*" >&2
  exit 1
}

export ZELT_CONFIG="$work/settings.ini"
{ printf '\0'; head -c $((image_size - 1)) /dev/urandom; } >"$work/image.bin"
: >"$work/printers.txt"
for n in $(seq "$printers"); do
  echo "soak-$n COM$(((n - 1) % 8 + 1)) $work/link-$n" >>"$work/printers.txt"
done

# What zelt-dl holds now: descriptors, threads, resident KiB. The station opens a port
# for a moment whenever it looks for a printer, and a scan of the ports holds a folder
# open: the fewest descriptors of a few looks 50 ms apart is what it holds for good.
holdings() {
  local fds="" now fd look threads rss
  for look in 1 2 3 4 5; do
    now=0
    for fd in "/proc/$station_pid/fd"/*; do
      [[ -d $fd ]] || now=$((now + 1))
    done
    [[ -z $fds || $now -lt $fds ]] && fds=$now
    ((look < 5)) && sleep 0.05
  done
  threads="$(sed -n 's/^Threads:[[:space:]]*//p' "/proc/$station_pid/status")"
  rss="$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$station_pid/status")"
  echo "$fds $threads $rss"
}
# The station's events (--progress json) come on its standard error, a line each.
# How often the station has begun waiting for printer N to appear.
waits_for() { grep -c "\"label\":\"soak-$1\",[^}]*\"state\":\"waiting for printer\"" "$work/station.err" || true; }
# Waits (up to 60 s) until the station waits for printer N for the COUNTth time.
await_waiting() {
  local n="$1" count="$2" tries=0
  until (($(waits_for "$n") >= count)); do
    ((++tries < 1200)) || fail "the station never waited for soak-$n a ${count}th time"
    sleep 0.05
  done
}

"$dl" --printers "$work/printers.txt" --station --progress json --stall-timeout 5 \
  --log-dir "$work/logs" firmware "$work/image.bin" >"$work/station.out" 2>"$work/station.err" &
station_pid=$!
for n in $(seq "$printers"); do await_waiting "$n" 1; done
read -r fds_start threads_start rss_start < <(holdings)

# One printer's life: appear, take the image (or go in the middle of it), go, again.
serve_printer() {
  local n="$1" pass fault
  for pass in $(seq "$(passes_of "$n")"); do
    fault=()
    ((pass % vanish_every == 0 && ${SOAK_NO_FAULT:-0} == 0)) && fault=(--fault "vanish@$vanish_at")
    await_waiting "$n" "$pass"
    timeout 60 "$sim" --link "$work/link-$n" --json --jobs 1 --idle-ms 2000 --baud "$baud" "${fault[@]}" \
      >>"$work/printer-$n.out" 2>>"$work/printer-$n.err" ||
      fail "virtual printer soak-$n, pass $pass: exit $? ($(tail -n 1 "$work/printer-$n.err"))"
    echo "$pass ${#fault[@]}" >>"$work/passes-$n"
    ((pass == 1)) && touch "$work/first-round-$n"
  done
  await_waiting "$n" $(($(passes_of "$n") + 1))
}

for n in $(seq "$printers"); do serve_printer "$n" & done
# Memory is measured again once every printer has had its first pass: from then on the
# station holds its working set, and whatever it gains is growth.
for n in $(seq "$printers"); do
  until [[ -e $work/first-round-$n ]]; do sleep 0.05; done
done
read -r _ _ rss_warm < <(holdings)
wait_all() {
  local pid status=0
  for pid in $(jobs -p); do [[ $pid == "$station_pid" ]] || wait "$pid" || status=1; done
  return "$status"
}
wait_all || fail "a virtual printer's passes did not finish"
read -r fds_end threads_end rss_end < <(holdings)
kill -INT "$station_pid"
station_status=0
wait "$station_pid" || station_status=$?
station_pid=""

# The counts: each virtual printer's own reports against the station's summary.
summary="$(grep '^{"summary"' "$work/station.err")" || fail "no summary from the station: $(tail -n 3 "$work/station.err")"
expected_failures=0
for n in $(seq "$printers"); do
  ok="$(grep -c '"ok":true' "$work/printer-$n.out" || true)"
  intact="$(grep -c "\"ok\":true,\"complete\":true,[^}]*\"received\":$image_size,[^}]*\"crc_ok\":true" "$work/printer-$n.out" || true)"
  vanished="$(awk '$2 > 0' "$work/passes-$n" | wc -l)"
  served="$(wc -l <"$work/passes-$n")"
  ((ok == intact)) || fail "soak-$n: $ok jobs reported OK, $intact of them with the whole image and its CRC"
  ((ok == served - vanished)) ||
    fail "soak-$n: $ok whole images in $served passes, $vanished of them cut short;" \
      "the printer's reports not OK: $(grep -v '"ok":true' "$work/printer-$n.out" | cut -c1-160)" \
      "the station: $(grep "\"label\":\"soak-$n\",[^}]*\"error\"" "$work/station.err" | head -n 3)"
  # A printer that went mid-image got what the station says went out ("N of M bytes").
  cut_short="$(grep '"status":"incomplete"' "$work/printer-$n.out" | sed 's/.*"received":\([0-9]*\).*/\1/' | tr '\n' ' ')"
  said_sent="$(sed -n "s/^{\"label\":\"soak-$n\",[^}]*\"state\":\"failed\".*(\([0-9]*\) of $image_size bytes.*/\1/p" \
    "$work/station.err" | tr '\n' ' ')"
  [[ $cut_short == "$said_sent" ]] ||
    fail "soak-$n: the printer got ${cut_short:-nothing} of the images cut short, the station says ${said_sent:-nothing} went out"
  row="$(grep -o "{\"label\":\"soak-$n\",[^}]*}" <<<"$summary")"
  station_passes="$(sed -n 's/.*"passes":\([0-9]*\).*/\1/p' <<<"$row")"
  station_failures="$(sed -n 's/.*"failures":\([0-9]*\).*/\1/p' <<<"$row")"
  [[ $station_passes == "$ok" ]] || fail "soak-$n: the station counts $station_passes passes, the printer $ok ($row)"
  [[ $station_failures == "$vanished" ]] ||
    fail "soak-$n: the station counts $station_failures failures, the printer went $vanished times mid-image ($row)"
  expected_failures=$((expected_failures + vanished))
done
# Failures make the station's exit status 1; otherwise Ctrl-C ends it with 0.
((station_status == (expected_failures > 0 ? 1 : 0))) ||
  fail "the station exited $station_status with $expected_failures failures"

echo "station-soak: $passes passes on $printers printers ($expected_failures cut short mid-image):" \
  "descriptors $fds_start -> $fds_end, threads $threads_start -> $threads_end," \
  "resident memory $rss_start -> $rss_warm (after the first round) -> $rss_end KiB"
((fds_end == fds_start)) || fail "zelt-dl held $fds_start descriptors at the start and $fds_end at the end"
((threads_end == threads_start)) || fail "zelt-dl ran $threads_start threads at the start and $threads_end at the end"
if [[ -n $max_rss_growth ]] && ((rss_end - rss_warm > max_rss_growth)); then
  fail "zelt-dl's resident memory grew by $((rss_end - rss_warm)) KiB after the first round (more than $max_rss_growth)"
fi
