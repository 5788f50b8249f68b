#!/usr/bin/env bash
# Fuzzes the virtual printer's decoder with libFuzzer for a bounded time.
#   fuzz/run.sh [SECONDS]        (default 60)
# Builds with clang (-fsanitize=fuzzer,address,undefined) into build-fuzz/ and starts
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
"$cxx" -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$root/src/sim" -I "$root/src/transfer" \
  "$root/src/sim/header_parser.cpp" \
  "$root/src/sim/stream_decoder.cpp" \
  "$root/src/sim/job_report.cpp" \
  "$root/src/sim/report_format.cpp" \
  "$root/src/transfer/crc16.cpp" \
  "$root/fuzz/decoder_fuzzer.cpp" \
  -o "$out/decoder_fuzzer"

echo "fuzz/run.sh: fuzzing the decoder for ${seconds} s" >&2
"$out/decoder_fuzzer" \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/" -print_final_stats=1 \
  "$out/corpus" "$root/fuzz/corpus"
