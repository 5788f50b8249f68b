#!/usr/bin/env bash
# The files of examples/ as the README's five-minute try and examples/README.md use
# them: the recipe's dry run, the recipe on one virtual printer wired to COM1, and on
# the bench of examples/printers.txt (COM1 and COM2 wired to one virtual printer
# process). Each printer must confirm every job, so a file changed without its new
# SHA-256 in the recipe, or a recipe the parser no longer takes, fails here.
#   examples-test.sh --dl ZELT_DL --sim ZELT_PRINTER_SIM --examples DIR
set -euo pipefail

while (($# > 0)); do
  case $1 in
    --dl) dl=$2; shift 2 ;;
    --sim) sim=$2; shift 2 ;;
    --examples) examples=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/lib/virtual-printer.sh"

work="$(mktemp -d "${TMPDIR:-/tmp}/zelt-examples.XXXXXX")"
printer_pid=""
cleanup() {
  stop_virtual_printer
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $1" >&2
  [[ $# -lt 2 ]] || { echo "--- $2:" >&2; cat "$2" >&2; }
  failures=$((failures + 1))
}

# expect_in FILE TEXT WHAT: FILE holds TEXT as a fixed string.
expect_in() { grep -qF -- "$2" "$1" || fail "$3: no \"$2\"" "$1"; }

# wait_for_reports FILE PATTERN COUNT: until the printer has reported COUNT lines
# matching PATTERN (it reports a job once the line has been quiet for a moment).
wait_for_reports() {
  local tries=200
  while (($(grep -cE -- "$2" "$1" || true) < $3)) && ((tries-- > 0)); do sleep 0.05; done
}

# check_printer OUT LINK: the printer at LINK confirmed the recipe's jobs, none failed.
check_printer() {
  local out=$1 link=$2 crc
  crc="$("$dl" crc "$examples/example-firmware.bin")"
  wait_for_reports "$out" "^$link: .*\"PRINT 1\"" 1
  grep "^$link: " "$out" >"$work/link.out" || true
  expect_in "$work/link.out" "firmware D0 16384/16384 bytes, CRC=$crc matches, trailer 128/128 ok -> OK" \
    "$link's firmware"
  expect_in "$work/link.out" 'initialise "^default" -> OK' "$link's init"
  expect_in "$work/link.out" 'font table slot "C" "CODES" 512/512 bytes -> OK' "$link's table"
  expect_in "$work/link.out" 'text line "PRINT 1" -> OK' "$link's label"
  if grep -v -- '-> OK' "$work/link.out" >"$work/not-ok"; then fail "$link reported a job that is not OK" "$work/not-ok"; fi
}

# No settings of the user's; the entries open only what each run wires them to.
export ZELT_CONFIG="$work/settings.ini"
unset ZELT_PORT_COM1 ZELT_PORT_COM2
start_virtual_printer "$sim" "$work/printer.out" "$work/printer.err" \
  --link "$work/left" --link "$work/right" || exit 1

# The dry run opens nothing and shows where COM1 leads.
if ZELT_PORT_COM1="$work/left" "$dl" --port COM1 --dry-run run "$examples/recipe.toml" \
  >"$work/plan.out" 2>&1; then
  for text in "1/5 firmware" "2/5 pause" "3/5 init" "4/5 table C" "5/5 raw" "$work/left" \
    "A real run can start"; do
    expect_in "$work/plan.out" "$text" "the dry run's plan"
  done
else
  fail "the dry run exited $?" "$work/plan.out"
fi
[[ ! -s $work/printer.out ]] || fail "the dry run reached the printer" "$work/printer.out"

# One printer.
if ZELT_PORT_COM1="$work/left" "$dl" --port COM1 run "$examples/recipe.toml" \
  >"$work/one.out" 2>"$work/one.err"; then
  expect_in "$work/one.out" "16384 Bytes  CRC=$("$dl" crc "$examples/example-firmware.bin")" "the firmware's status line"
  check_printer "$work/printer.out" "$work/left"
else
  fail "the run on one printer exited $?" "$work/one.err"
fi

# The bench of the printers file: both printers, each with every job.
cp "$work/printer.out" "$work/printer.out.before"
if ZELT_PORT_COM1="$work/left" ZELT_PORT_COM2="$work/right" \
  "$dl" --printers "$examples/printers.txt" run "$examples/recipe.toml" >"$work/bench.out" 2>"$work/bench.err"; then
  expect_in "$work/bench.out" "Printers OK: 2, failed: 0, stopped: 0" "the bench's summary"
  wait_for_reports "$work/printer.out" '"PRINT 1"' 3
  # Only what came after the first run.
  tail -n +"$(($(wc -l <"$work/printer.out.before") + 1))" "$work/printer.out" >"$work/bench-printer.out"
  check_printer "$work/bench-printer.out" "$work/left"
  check_printer "$work/bench-printer.out" "$work/right"
else
  fail "the bench run exited $?" "$work/bench.err"
fi

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "The examples ran: the dry run, one printer and a bench of two"
