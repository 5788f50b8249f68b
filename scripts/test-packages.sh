#!/usr/bin/env bash
# Builds the three packages (scripts/package.sh) and checks them: the Debian package
# with lintian, unpacked and run; the Windows installer and zip under Wine.
# Exits non-zero when a check fails.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/packages"

if ! "$root/scripts/package.sh" >/dev/null; then
  echo "Building the packages failed."
  echo "0 passed, 1 failed"
  exit 1
fi
ls -l "$out" | awk 'NR > 1 { printf "%10d  %s\n", $5, $9 }'

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$root/build/release/CMakeCache.txt"; }
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$root/build/release/CMakeCache.txt")"

status=0
"$root/packaging/checks/check-deb.sh" "$out/zelt-download-tool_${version}_amd64.deb" \
  "$(cache_value ZELT_USB_VENDOR_ID_1)" "$(cache_value ZELT_USB_VENDOR_ID_2)" || status=1
"$root/packaging/checks/check-windows.sh" "$out/zelt-download-tool-${version}-win64-setup.exe" \
  "$out/zelt-download-tool-${version}-win64.zip" "$version" "$root/build/win32/wineprefix" || status=1
exit "$status"
