#!/usr/bin/env bash
# The Windows build and its tests, on this Linux machine: installs MinGW-w64 and Wine
# when missing, cross-builds zelt-dl, the window and the tests into build/win32 as
# static 64-bit Windows programs, and runs them under Wine in a prefix of their own
# (build/win32/wineprefix); the window's checks run on a virtual display (Xvfb).
# Exits non-zero when a check fails.
#   scripts/test-windows.sh [build|checks]   (default: both; scripts/test.sh times them apart)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/win32"
jobs="$(nproc)"
what="${1:-all}"
case "$what" in
  all | build | checks) ;;
  *) echo "usage: $0 [build|checks]" >&2; exit 2 ;;
esac

if [[ $what == checks ]]; then
  exec "$root/tests/win32/wine-checks.sh" "$build"
fi

"$root/scripts/setup.sh" windows

mkdir -p "$root/build"
echo "== cross build (build/win32)"
if ! (cd "$root" && cmake --preset win32 >"$build.configure.log" 2>&1) ||
  ! (cd "$root" && cmake --build --preset win32 --parallel "$jobs"); then
  [[ -s $build.configure.log ]] && tail -n 30 "$build.configure.log"
  echo "The Windows cross build failed."
  echo "0 passed, 1 failed"
  exit 1
fi

[[ $what == build ]] && exit 0
exec "$root/tests/win32/wine-checks.sh" "$build"
