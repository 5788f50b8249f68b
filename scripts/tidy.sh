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
db="$build/tidy"
mkdir -p "$db"
python3 - "$build/compile_commands.json" "$db/compile_commands.json" <<'PY'
import json, re, sys

commands = json.load(open(sys.argv[1]))
one_per_source = {}
for entry in commands:
    sources = [entry["file"]]
    if "/Unity/" in entry["file"]:
        with open(entry["file"]) as unity:
            sources = re.findall(r'^#include "([^"]+)"$', unity.read(), re.M)
    for source in sources:
        command = entry["command"].replace(entry["file"], source)
        command = re.sub(r" -Winvalid-pch -include \S*/cmake_pch\.hxx", "", command)
        one_per_source.setdefault(source, dict(entry, file=source, command=command))
json.dump(list(one_per_source.values()), open(sys.argv[2], "w"), indent=1)
PY

if (($# > 0)); then
  files=()
  for file in "$@"; do files+=("$(realpath "$file")"); done
else
  mapfile -t files < <(grep -oE "\"file\": \"$root/src/[^\"]+\"" "$db/compile_commands.json" |
    sed -E 's/^"file": "(.*)"$/\1/' | sort -u)
fi
((${#files[@]} > 0)) || exit 0

# GCC's warning options that clang does not know are no finding.
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P "$(nproc)" "$tidy" -p "$db" --quiet --extra-arg=-Wno-unknown-warning-option \
    2> >(grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2) || status=1
if ((status == 0)); then
  echo "clang-tidy: ${#files[@]} files, no findings"
else
  echo "clang-tidy: findings above (the checks are in .clang-tidy)" >&2
fi
exit "$status"
