#!/usr/bin/env bash
# Installs the Debian packages that building and checking the packages need, beyond
# scripts/setup.sh: the Debian package's tools and checkers, and for Windows the cross
# compiler, NSIS and Wine. Packages already present are not touched.
set -euo pipefail

packages=(
  dpkg-dev file help2man librsvg2-bin imagemagick
  lintian desktop-file-utils appstream man-db groff-base
  g++-mingw-w64-x86-64-posix libcli11-dev nsis wine64 wine unzip
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
((${#missing[@]} == 0)) && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
