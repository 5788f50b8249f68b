#!/usr/bin/env bash
# Builds the three packages into build/packages:
#   zelt-download-tool_<version>_amd64.deb           (from the release build, build/release)
#   zelt-download-tool-<version>-win64-setup.exe     (from the Windows build, build/win32)
#   zelt-download-tool-<version>-win64.zip
# Installs what is missing first. Prints the packages.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/packages"
win32="$root/build/win32"

"$root/scripts/setup.sh" core windows
mkdir -p "$out"

echo "== Debian package (build/release)" >&2
release="$("$root/scripts/build.sh" release)"
rm -f "$out"/*.deb
(cd "$release" && cpack -G DEB -B "$release/cpack" >"$release/cpack.log" 2>&1) || {
  tail -n 30 "$release/cpack.log" >&2
  echo "cpack failed" >&2
  exit 1
}
cp "$release"/cpack/*.deb "$out/"

echo "== Windows installer and zip (build/win32)" >&2
# The Windows tests' build folder is reused as it is; a fresh one is configured as they
# configure it.
if [[ ! -f $win32/CMakeCache.txt ]]; then
  (cd "$root" && cmake --preset win32 >/dev/null)
else
  cmake "$win32" >/dev/null
fi
cmake --build "$win32" --parallel "$(nproc)" --target windows_packages >&2
rm -f "$out"/*.exe "$out"/*.zip
cp "$win32"/packages/*-setup.exe "$win32"/packages/*.zip "$out/"

ls -1 "$out"/*.deb "$out"/*.exe "$out"/*.zip
