#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the sources of src/ that the Linux
# test build compiles (or over FILE ...), several files at once; exits 1 on any finding.
#   scripts/tidy.sh [FILE ...]
# Reads the compile commands of build/test (scripts/build.sh test writes them). The
# win32/ files are not in them; the tests are left out by default because GoogleTest
# makes each of them slow to parse.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/test"

# clang-tidy 22 (Debian's clang-tidy-22) leaves the system headers' code unmatched, which
# makes it several times faster than Debian 12's default clang-tidy 14 on the same checks;
# the older one still works.
tidy="$(command -v clang-tidy-22 || command -v clang-tidy || command -v clang-tidy-14 || true)"
[[ -n $tidy ]] || {
  echo "tidy.sh: clang-tidy is missing; run scripts/setup.sh" >&2
  exit 2
}
[[ -f $build/compile_commands.json ]] || {
  echo "tidy.sh: $build/compile_commands.json is missing; run scripts/build.sh test" >&2
  exit 2
}

# The build compiles each library's sources in batches (unity files); clang-tidy checks
# every source on its own, with the command of its batch. clang cannot read GCC's
# precompiled headers: the commands go without them (every source includes what it uses,
# and compiling each on its own here proves it).
#
# A source that passed is not checked again while nothing it reads has changed: its
# key is the clang-tidy version, .clang-tidy, its command and the contents of every file
# its batch's object and precompiled header were built from (ninja's record of them).
# So a second run on the same build folder checks only what a change can have touched.
if (($# > 0)); then
  files=()
  for file in "$@"; do files+=("$(realpath "$file")"); done
else
  files=()
fi
mkdir -p "$build/tidy"
exec python3 "$root/scripts/lib/tidy_run.py" "$tidy" "$root" "$build" "$(nproc)" "${files[@]}"
