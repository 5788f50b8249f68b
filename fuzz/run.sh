#!/usr/bin/env bash
# Fuzzes the parsers with libFuzzer, each for a bounded time: the virtual printer's
# decoder, the settings file, the printers file, the network device and listen
# address, the virtual printer's --fault, recipes, and the dashboard's address,
# request targets and token headers.
#   fuzz/run.sh [SECONDS] [TARGET ...]   (default 60 s each; targets: decoder settings
#                                         printers tcp-address fault recipe
#                                         dashboard-request; default all)
# Builds the CMake targets zelt_<target>_fuzzer with clang (ZELT_BUILD_FUZZER=ON,
# -fsanitize=fuzzer,address,undefined) into build-fuzz/ and starts each from its seeds
# in fuzz/corpus/<target>/ (the documented examples); new inputs go to
# build-fuzz/corpus/<target>, crashes to build-fuzz/<target>-crash-*. Exits 1 when a
# target found something. Not part of the test suite.
set -euo pipefail

seconds="${1:-60}"
shift || true
targets=("$@")
((${#targets[@]} > 0)) || targets=(decoder settings printers tcp-address fault recipe dashboard-request)
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${ZELT_FUZZ_BUILD:-$root/build-fuzz}"
cxx="${CXX_FUZZ:-clang++}"

if ! command -v "$cxx" >/dev/null; then
  echo "fuzz/run.sh: $cxx not found (install clang)" >&2
  exit 2
fi

# The fuzzers are targets of the project's own build, so their sources cannot drift from it.
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DZELT_BUILD_FUZZER=ON -DZELT_BUILD_TESTS=OFF -DZELT_BUILD_GUI=OFF >/dev/null
names=()
for target in "${targets[@]}"; do names+=("zelt_${target//-/_}_fuzzer"); done
cmake --build "$out" --target "${names[@]}" >/dev/null

status=0
for target in "${targets[@]}"; do
  name="zelt_${target//-/_}_fuzzer"
  [[ -x $out/fuzz/$name ]] || { echo "fuzz/run.sh: unknown target $target" >&2; exit 2; }
  mkdir -p "$out/corpus/$target"
  echo "fuzz/run.sh: fuzzing $target for ${seconds} s" >&2
  "$out/fuzz/$name" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/$target-" -print_final_stats=1 \
    "$out/corpus/$target" "$root/fuzz/corpus/$target" || status=1
done
exit "$status"
