#!/usr/bin/env bash
# Configures and builds one of the presets of CMakePresets.json into its build folder.
#   scripts/build.sh [release|test]   (default: release)
# release -> build/release, optimised and hardened as Debian's packages are (the .deb
# is made from it), without the tests; test -> build/test, with the
# sanitizers and the tests (and the benchmarks, built only, so they keep compiling).
# Prints the build folder.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-release}"

case "$kind" in
  release | test) ;;
  *) echo "usage: $0 [release|test]" >&2; exit 2 ;;
esac

# Progress goes to standard error: standard output is the build folder alone.
cd "$root"
cmake --preset "$kind" >/dev/null
cmake --build --preset "$kind" --parallel "$(nproc)" >&2
echo "$root/build/$kind"
