#!/usr/bin/env bash
# Everything from a fresh machine: installs what is needed, builds with the
# sanitizers and runs the whole test suite, runs the tests that start threads under
# ThreadSanitizer, then cross-builds for Windows and runs
# the Windows tests under Wine, and builds and checks the packages. The sources must be
# formatted as scripts/format.sh leaves them and pass clang-tidy (scripts/tidy.sh).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/setup.sh" core windows browser
"$root/scripts/build.sh" test >/dev/null

status=0
echo "== Formatting (scripts/format.sh --check)"
"$root/scripts/format.sh" --check || status=1

echo
echo "== Includes (scripts/check-includes.py)"
python3 "$root/scripts/check-includes.py" && echo "includes: every one from src/ or tests/, no folders that include each other" || status=1

echo
echo "== clang-tidy (scripts/tidy.sh)"
"$root/scripts/tidy.sh" || status=1

echo
echo "== Linux tests"
(cd "$root" && ctest --preset test --parallel "$(nproc)") || status=1

echo
echo "== Thread races (ThreadSanitizer over the tests that start threads)"
{ "$root/scripts/build.sh" tsan >/dev/null && (cd "$root" && ctest --preset tsan --parallel "$(nproc)"); } || status=1

echo
echo "== Windows build under Wine"
"$root/scripts/test-windows.sh" || status=1

echo
echo "== Packages"
"$root/scripts/test-packages.sh" || status=1

exit "$status"
