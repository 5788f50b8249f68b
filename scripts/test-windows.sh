#!/usr/bin/env bash
# The Windows build and its tests, on this Linux machine: installs MinGW-w64 and Wine
# when missing, cross-builds zelt-dl, the window and the tests into build/win32 as
# static 64-bit Windows programs, and runs them under Wine in a prefix of their own
# (build/win32/wineprefix); the window's checks run on a virtual display (Xvfb).
# Exits non-zero when a check fails.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/win32"
jobs="$(nproc)"

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine64 wine googletest libcli11-dev socat xvfb xdotool binutils)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} > 0)); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

mkdir -p "$root/build"
echo "== cross build (build/win32)"
if ! cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DZELT_BUILD_GUI=OFF >"$build.configure.log" 2>&1 ||
  ! cmake --build "$build" --parallel "$jobs" --target zelt-dl zelt_unit_tests zelt_win32_tests \
    zelt-download-tool zelt_window_probe; then
  [[ -s $build.configure.log ]] && tail -n 30 "$build.configure.log"
  echo "The Windows cross build failed."
  echo "0 passed, 1 failed"
  exit 1
fi

exec "$root/tests/win32/wine-checks.sh" "$build"
