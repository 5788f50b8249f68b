#!/usr/bin/env bash
# Everything from a fresh machine: installs what is needed, builds with the
# sanitizers and runs the whole test suite, runs the tests that start threads under
# ThreadSanitizer, then cross-builds for Windows and runs
# the Windows tests under Wine, and builds and checks the packages. The sources must be
# formatted as scripts/format.sh leaves them and pass clang-tidy (scripts/tidy.sh).
# Ends with the wall time of each phase.
#
# Once the sanitizer build is done, the other three builds (ThreadSanitizer, Windows,
# release) run beside the checks at the lowest processor and disk priority: the builds
# keep both processors busy, while the tests mostly wait on printers and clocks. A test
# process that wakes takes its processor from a build at once, so its timing holds.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
started=$SECONDS
phase_names=()
phase_times=()
phase_results=()

# phase NAME COMMAND...: runs the command, notes its wall time and whether it passed.
phase() {
  local name=$1 start=$SECONDS result=ok
  shift
  "$@" || result=failed
  phase_names+=("$name")
  phase_times+=($((SECONDS - start)))
  phase_results+=("$result")
  [[ $result == ok ]]
}

minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

time_table() {
  echo
  echo "== Where the time went (wall time, minutes:seconds)"
  local i
  for i in "${!phase_names[@]}"; do
    printf '  %-26s %6s  %s\n' "${phase_names[$i]}" "$(minutes "${phase_times[$i]}")" "${phase_results[$i]}"
  done
  printf '  %-26s %6s\n' "total" "$(minutes $((SECONDS - started)))"
  ((${#phase_names[@]} > 0)) && [[ -n ${beside:-} ]] &&
    echo "  (the builds marked * ran beside the checks above them; the total is wall time)"
}

build_test() { "$root/scripts/build.sh" test >/dev/null; }
check_includes() {
  python3 "$root/scripts/check-includes.py" &&
    echo "includes: every one from src/ or tests/, no folders that include each other"
}
linux_tests() { (cd "$root" && ctest --preset test --parallel "$(nproc)"); }
build_tsan() { "$root/scripts/build.sh" tsan >/dev/null; }
build_windows() { "$root/scripts/test-windows.sh" build; }
build_release() { "$root/scripts/build.sh" release >/dev/null; }

# The builds beside the checks: each one's log, exit status and wall time in $beside.
beside=""
start_builds_beside() {
  beside="$root/build/beside"
  rm -rf "$beside"
  mkdir -p "$beside"
  # In a process group of its own, so that an early end (a failure, Ctrl-C) stops
  # the compilers too.
  set -m
  (
    renice -n 19 -p "$BASHPID" >/dev/null || true
    ionice -c 2 -n 7 -p "$BASHPID" 2>/dev/null || true
    for build in tsan windows release; do
      start=$SECONDS
      "build_$build" >"$beside/$build.log" 2>&1 && result=0 || result=$?
      echo "$result $((SECONDS - start))" >"$beside/$build.done"
    done
  ) &
  beside_pid=$!
  set +m
  trap 'kill -- "-$beside_pid" 2>/dev/null || true' EXIT
}

# wait_beside BUILD NAME: waits for that build and adds it to the table (marked *),
# with the time the checks waited for it; shows its log when it failed.
wait_beside() {
  local build=$1 name=$2 waited=$SECONDS result seconds
  while [[ ! -f $beside/$build.done ]]; do
    kill -0 "$beside_pid" 2>/dev/null || echo "1 0" >"$beside/$build.done"
    sleep 1
  done
  read -r result seconds <"$beside/$build.done"
  phase_names+=("* $name" "  waiting for it")
  phase_times+=("$seconds" $((SECONDS - waited)))
  if ((result == 0)); then
    phase_results+=(ok "")
    return 0
  fi
  phase_results+=(failed "")
  echo "The $name failed; the end of its log ($beside/$build.log):"
  tail -n 40 "$beside/$build.log"
  return 1
}
tsan_tests() { (cd "$root" && ctest --preset tsan --parallel "$(nproc)"); }

phase "set-up" "$root/scripts/setup.sh" core windows browser
if ! phase "build (sanitizers)" build_test; then
  time_table
  exit 1
fi

start_builds_beside

status=0
echo "== Formatting (scripts/format.sh --check)"
phase "format" "$root/scripts/format.sh" --check || status=1

echo
echo "== Includes (scripts/check-includes.py)"
phase "includes" check_includes || status=1

echo
echo "== clang-tidy (scripts/tidy.sh)"
phase "clang-tidy" "$root/scripts/tidy.sh" || status=1

echo
echo "== Linux tests"
phase "Linux tests" linux_tests || status=1

echo
echo "== Thread races (ThreadSanitizer over the tests that start threads)"
if wait_beside tsan "build (ThreadSanitizer)"; then
  phase "ThreadSanitizer tests" tsan_tests || status=1
else
  status=1
fi

echo
echo "== Windows build under Wine"
if wait_beside windows "build (Windows)"; then
  phase "Wine checks" "$root/scripts/test-windows.sh" checks || status=1
else
  status=1
fi

echo
echo "== Packages"
wait_beside release "build (release)" || status=1
phase "packages" "$root/scripts/test-packages.sh" || status=1

time_table
exit "$status"
