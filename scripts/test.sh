#!/usr/bin/env bash
# Everything from a fresh machine: installs what is needed, builds with the
# sanitizers and runs the whole test suite, runs the tests that start threads under
# ThreadSanitizer, then cross-builds for Windows and runs
# the Windows tests under Wine, and builds and checks the packages. The sources must be
# formatted as scripts/format.sh leaves them and pass clang-tidy (scripts/tidy.sh).
# Ends with the wall time of each phase.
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
    printf '  %-24s %6s  %s\n' "${phase_names[$i]}" "$(minutes "${phase_times[$i]}")" "${phase_results[$i]}"
  done
  printf '  %-24s %6s\n' "total" "$(minutes $((SECONDS - started)))"
}

build_test() { "$root/scripts/build.sh" test >/dev/null; }
check_includes() {
  python3 "$root/scripts/check-includes.py" &&
    echo "includes: every one from src/ or tests/, no folders that include each other"
}
linux_tests() { (cd "$root" && ctest --preset test --parallel "$(nproc)"); }
build_tsan() { "$root/scripts/build.sh" tsan >/dev/null; }
tsan_tests() { (cd "$root" && ctest --preset tsan --parallel "$(nproc)"); }

phase "set-up" "$root/scripts/setup.sh" core windows browser
if ! phase "build (sanitizers)" build_test; then
  time_table
  exit 1
fi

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
if phase "build (ThreadSanitizer)" build_tsan; then
  phase "ThreadSanitizer tests" tsan_tests || status=1
else
  status=1
fi

echo
echo "== Windows build under Wine"
if phase "build (Windows)" "$root/scripts/test-windows.sh" build; then
  phase "Wine checks" "$root/scripts/test-windows.sh" checks || status=1
else
  status=1
fi

echo
echo "== Packages"
phase "packages" "$root/scripts/test-packages.sh" || status=1

time_table
exit "$status"
