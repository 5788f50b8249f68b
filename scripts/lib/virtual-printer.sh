# Starting the virtual printer, for the scripts that drive it (the demo, the benchmark,
# the screenshots). Source this file; it defines two functions and changes nothing else.

# start_virtual_printer SIM OUT ERR [ARG ...]
# Starts the virtual printer program SIM with the ARGs in the background, its reports
# into the file OUT and its messages into the file ERR, and waits up to 10 s until it
# listens on every --link and --listen it was given. Sets printer_pid (also when it
# fails, for the caller's clean-up) and printer_address, the HOST:PORT it listens on
# for its first --listen (empty without one). When the printer exits or does not get
# ready in time, prints its messages on standard error and returns 1.
start_virtual_printer() {
  local sim="$1" out="$2" err="$3"
  shift 3
  local expected=0 arg tries=200
  for arg in "$@"; do
    [[ $arg == --link || $arg == --listen ]] && expected=$((expected + 1))
  done
  ((expected > 0)) || expected=1
  printer_address=""
  : >"$err"
  "$sim" "$@" >"$out" 2>"$err" &
  printer_pid=$!
  while ((tries-- > 0)); do
    if (($(grep -c "listening on" "$err") >= expected)); then
      # A link is a path; an address is HOST:PORT.
      printer_address="$(sed -n 's/.*listening on \([^/].*:[0-9]*\)$/\1/p' "$err" | head -n 1)"
      return 0
    fi
    kill -0 "$printer_pid" 2>/dev/null || break
    sleep 0.05
  done
  cat "$err" >&2
  echo "The virtual printer did not start." >&2
  return 1
}

# stop_virtual_printer: ends the printer start_virtual_printer started, if it still runs.
stop_virtual_printer() {
  if [[ -n ${printer_pid:-} ]] && kill -0 "$printer_pid" 2>/dev/null; then
    kill "$printer_pid" 2>/dev/null || true
    wait "$printer_pid" 2>/dev/null || true
  fi
}
