#!/usr/bin/env bash
# Configures and builds into a build folder.
#   scripts/build.sh [release|test]   (default: release)
# release -> build/release, optimised and hardened as Debian's packages are (the .deb
# is made from it), without the tests; test -> build/test, with the
# sanitizers and the tests (and the benchmarks, built only, so they keep compiling).
# Prints the build folder.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-release}"

case "$kind" in
  release) build_dir="$root/build/release"; flags=(-DCMAKE_BUILD_TYPE=Release -DZELT_BUILD_TESTS=OFF -DZELT_HARDENING=ON) ;;
  test)    build_dir="$root/build/test";    flags=(-DCMAKE_BUILD_TYPE=Debug -DZELT_SANITIZE=ON -DZELT_BUILD_BENCHMARKS=ON) ;;
  *) echo "usage: $0 [release|test]" >&2; exit 2 ;;
esac

# Progress goes to standard error: standard output is the build folder alone.
cmake -S "$root" -B "$build_dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" >&2
echo "$build_dir"
