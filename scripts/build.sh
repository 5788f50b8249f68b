#!/usr/bin/env bash
# Configures and builds one of the presets of CMakePresets.json into its build folder.
#   scripts/build.sh [release|test|tsan]   (default: release)
# release -> build/release, optimised and hardened as Debian's packages are (the .deb
# is made from it), without the tests; test -> build/test, with the
# sanitizers and the tests (and the benchmarks, built only, so they keep compiling);
# tsan -> build/tsan, ThreadSanitizer and the tests, without the Qt window.
# Prints the build folder.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-release}"

case "$kind" in
  release | test | tsan) ;;
  *) echo "usage: $0 [release|test|tsan]" >&2; exit 2 ;;
esac

# Progress goes to standard error: standard output is the build folder alone.
cd "$root"
cmake --preset "$kind" >/dev/null
cmake --build --preset "$kind" --parallel "$(nproc)" >&2
echo "$root/build/$kind"
