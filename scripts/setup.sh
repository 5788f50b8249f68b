#!/usr/bin/env bash
# Installs the Debian packages of one or more groups; the only installer of the project.
#   scripts/setup.sh [GROUP ...]     (default: core)
#     core         the build, the Linux tests, the Debian package and its checks, the formatter,
#                  clang-tidy
#     windows      the cross build for Windows, its tests under Wine, the installer and the zip
#     bench        the benchmarks (bench/run.sh)
#     screenshots  the pictures of the README and the manual (scripts/screenshots.sh)
#     browser      the dashboard's tests in a real browser (ctest -L browser) and its pictures
#     all          every group
# Safe to run again: packages already present are not touched. Uses sudo when not root.
set -euo pipefail

packages_of() {
  case "$1" in
    core)
      echo cmake ninja-build ccache g++ pkg-config \
        qt6-base-dev qt6-qpa-plugins librsvg2-bin \
        libfontconfig-dev libfreetype-dev fonts-dejavu-core \
        libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libtomlplusplus-dev \
        libboost-dev nlohmann-json3-dev \
        xvfb xauth openbox x11-utils \
        dpkg-dev file help2man imagemagick lintian desktop-file-utils appstream man-db groff-base \
        clang-format clang-tidy-22 python3
      ;;
    windows)
      echo cmake ninja-build ccache g++-mingw-w64-x86-64-posix googletest libcli11-dev libtomlplusplus-dev binutils \
        libboost-dev nlohmann-json3-dev \
        wine64 wine xvfb xdotool socat curl fonts-dejavu-core fonts-liberation2 \
        nsis unzip librsvg2-bin imagemagick
      ;;
    bench) echo cmake ninja-build ccache g++ libbenchmark-dev time socat ;;
    browser) echo chromium chromium-driver python3-selenium ;;
    screenshots) echo xvfb xauth xdotool x11-utils imagemagick openbox tmux fonts-dejavu-core fonts-liberation2 ;;
    *) return 1 ;;
  esac
}

groups=("$@")
((${#groups[@]} > 0)) || groups=(core)
[[ " ${groups[*]} " == *" all "* ]] && groups=(core windows bench screenshots browser)

wanted=()
for group in "${groups[@]}"; do
  if ! list="$(packages_of "$group")"; then
    echo "usage: $0 [core|windows|bench|screenshots|browser|all ...]" >&2
    exit 2
  fi
  read -ra group_packages <<<"$list"
  wanted+=("${group_packages[@]}")
done

# One query for all of them; a package dpkg has never heard of is missing too.
mapfile -t wanted < <(printf '%s\n' "${wanted[@]}" | sort -u)
mapfile -t installed < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null |
  awk '/ install ok installed$/ { print $1 }')
mapfile -t missing < <(comm -23 <(printf '%s\n' "${wanted[@]}") <(printf '%s\n' "${installed[@]}" | sort -u))
((${#missing[@]} == 0)) && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
