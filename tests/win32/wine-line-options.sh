# shellcheck shell=bash disable=SC2154  # work, sim, window: set by wine-checks.sh
# The production line window's options under Wine: the log folder, "Also serve the
# dashboard" and the choice kept in the settings file. Sourced by wine-checks.sh, whose
# helpers it uses (pass, fail, probe, line_probe, to_wine_path, background); run on its
# display, with the Linux virtual printer in $sim.

# Waits up to 30 s until the virtual printer's report FILE holds a line matching REGEX.
report_holds() {
  local file=$1 regex=$2
  for _ in $(seq 300); do
    grep -q -- "$regex" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

line_option_checks() {
  local options="$work/line-options" n began=$SECONDS
  rm -rf "$options"
  mkdir -p "$options"
  # COM7 and COM8, the ports no other check of the line uses.
  for n in 7 8; do
    rm -f "$work/com$n"
    "$sim" --link "$work/com$n" --baud 115200 >"$options/sim$n.out" 2>"$options/sim$n.err" &
    background+=($!)
  done
  for _ in $(seq 100); do
    [[ -e $work/com7 && -e $work/com8 ]] && break
    sleep 0.1
  done
  head -c 20000 /dev/urandom >"$options/small.bin"
  head -c 250000 /dev/urandom >"$options/large.bin"
  # A settings file of its own: what this window keeps reaches no other check.
  local settings="$options/settings.ini"
  ZELT_CONFIG="$(to_wine_path "$settings")" wine "$window" --line >"$options/window.out" 2>&1 &
  local window_pid=$!
  line_probe "the production line's options: the window opens" "focus=SysListView32#200"

  # A log folder: COM7 and COM8 picked by keys (their labels are their port's names),
  # the folder chosen in the folder picker (Alt+C, its path typed, Return), a firmware,
  # Start.
  xdotool key --delay 50 Tab Down Down Down Down Down Down Down Down alt+a shift+Tab Down alt+a
  mkdir -p "$options/logs"
  xdotool key alt+c
  probe await-box >"$options/picker.txt"
  xdotool type --delay 5 "$(to_wine_path "$options/logs")" && xdotool key Return
  local picked=""
  for _ in $(seq 20); do
    probe line-choice >"$options/picked.txt"
    grep -qF "log='$(to_wine_path "$options/logs")'" "$options/picked.txt" && picked=1 && break
    sleep 0.2
  done
  if [[ -n $picked ]]; then
    pass "the folder picker puts the chosen folder in the log folder field"
  else
    fail "the folder picker puts the chosen folder in the log folder field" "$options/picker.txt" "$options/picked.txt"
    xdotool key Escape alt+g && xdotool type --delay 5 "$(to_wine_path "$options/logs")"
  fi
  xdotool key --delay 50 alt+f && xdotool type --delay 5 "$(to_wine_path "$options/small.bin")"
  xdotool key alt+s
  line_probe "a bench of 2 with a log folder: both done" \
    "totals='2 printers: 2 done' message='Run ended; every port is closed' tiles=[COM7: done; COM8: done]"
  if report_holds "$options/sim7.out" '^job 1: firmware D0 20000/20000 bytes.* -> OK' &&
    report_holds "$options/sim8.out" '^job 1: firmware D0 20000/20000 bytes.* -> OK' &&
    [[ -s $options/logs/_COM7.log && -s $options/logs/_COM8.log && -s $options/logs/summary.log ]] &&
    [[ ! -e $options/logs/COM7.log && ! -e $options/logs/COM8.log ]] &&
    grep -q COM7 "$options/logs/summary.log" && grep -q COM8 "$options/logs/summary.log" &&
    (($(grep -c '^job' "$options/sim7.out") == 1 && $(grep -c '^job' "$options/sim8.out") == 1)); then
    pass "the log folder: _COM7.log, _COM8.log and summary.log; each printer got its firmware and nothing else"
  else
    ls -l "$options/logs" >"$options/logs.txt" 2>&1
    fail "the log folder: a log per printer (_COM7.log, _COM8.log) and summary.log, no log sent to a printer" \
      "$options/logs.txt" "$options/sim7.out" "$options/sim8.out"
  fi

  # The dashboard on loopback with a token, while a long download runs.
  local token=wine-check-token-5150 url
  xdotool key --delay 50 alt+d alt+e ctrl+a && xdotool type --delay 5 127.0.0.1:0
  xdotool key --delay 50 alt+k && xdotool type --delay 5 "$token"
  xdotool key --delay 50 alt+f ctrl+a && xdotool type --delay 5 "$(to_wine_path "$options/large.bin")"
  xdotool key alt+s
  probe line-serving >"$options/serving.txt"
  url="$(grep -o 'http://127\.0\.0\.1:[0-9]*/' "$options/serving.txt" | head -n 1)"
  if [[ -n $url ]] && ! grep -q "$token" "$options/serving.txt" &&
    [[ $(curl -s --max-time 10 -o /dev/null -w '%{http_code}' "${url}api/state") == 401 ]] &&
    [[ $(curl -s --max-time 10 -o /dev/null -w '%{http_code}' -H "Authorization: Bearer wrong-token-1" \
      "${url}api/state") == 401 ]] &&
    curl -sf --max-time 10 -H "Authorization: Bearer $token" "${url}api/state" -o "$options/state.json" &&
    grep -q '"COM7"' "$options/state.json"; then
    pass "the dashboard answers on 127.0.0.1 with the token (401 without or with a wrong one); the token is not shown"
  else
    fail "the dashboard answers on 127.0.0.1 with the token, 401 without" "$options/serving.txt" "$options/state.json"
  fi
  xdotool key alt+p
  line_probe "Stop ends the run that served the dashboard" "message='Run ended; every port is closed'"

  # The choice kept when the window closes, back when it opens again; the token never
  # written. The recipe and its retries are chosen last, so the field shows the recipe.
  xdotool key --delay 50 alt+j End alt+f ctrl+a && xdotool type --delay 5 "$(to_wine_path "$options/bench.toml")"
  xdotool key --delay 50 alt+i ctrl+a 3 alt+y ctrl+a 0 period 5
  xdotool key alt+F4
  for _ in $(seq 100); do
    kill -0 "$window_pid" 2>/dev/null || break
    sleep 0.1
  done
  ZELT_CONFIG="$(to_wine_path "$settings")" wine "$window" --line >"$options/window-again.out" 2>&1 &
  probe line-choice >"$options/choice.txt"
  local expected
  expected="printers=[COM7 COM7; COM8 COM8] job='Recipe' file='$(to_wine_path "$options/bench.toml")' retries=3"
  expected+=" delay=0.5 log='$(to_wine_path "$options/logs")' dashboard=1 address='127.0.0.1:0' token_length=0"
  if grep -qxF "$expected" "$options/choice.txt" && ! grep -q "$token" "$settings"; then
    pass "the choice is back after reopening the window (printers, recipe, retries, log folder, dashboard); no token in the settings file"
  else
    echo "expected: $expected" >>"$options/choice.txt"
    fail "the choice is back after reopening the window, no token in the settings file" "$options/choice.txt" "$settings"
  fi
  wineserver -k >/dev/null 2>&1
  echo "      (the production line's options took $((SECONDS - began)) s)"
}
