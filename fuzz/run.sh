#!/usr/bin/env bash
# Fuzzes the virtual printer's decoder with libFuzzer for a bounded time.
#   fuzz/run.sh [SECONDS]        (default 60)
# Builds the CMake target zelt_decoder_fuzzer with clang (ZELT_BUILD_FUZZER=ON,
# -fsanitize=fuzzer,address,undefined) into build-fuzz/ and starts
# from the seeds in fuzz/corpus/; new inputs go to build-fuzz/corpus, crashes to
# build-fuzz/crash-*. Not part of the test suite.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${ZELT_FUZZ_BUILD:-$root/build-fuzz}"
cxx="${CXX_FUZZ:-clang++}"

if ! command -v "$cxx" >/dev/null; then
  echo "fuzz/run.sh: $cxx not found (install clang)" >&2
  exit 2
fi

mkdir -p "$out/corpus"
# The fuzzer is a target of the project's own build, so its sources cannot drift from it.
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DZELT_BUILD_FUZZER=ON -DZELT_BUILD_TESTS=OFF -DZELT_BUILD_GUI=OFF >/dev/null
cmake --build "$out" --target zelt_decoder_fuzzer >/dev/null

echo "fuzz/run.sh: fuzzing the decoder for ${seconds} s" >&2
"$out/fuzz/zelt_decoder_fuzzer" \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/" -print_final_stats=1 \
  "$out/corpus" "$root/fuzz/corpus"
