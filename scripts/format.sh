#!/usr/bin/env bash
# Formats the C++ sources with clang-format and the project's .clang-format.
#   scripts/format.sh [--check] [FILE ...]
# Without files: every tracked .cpp and .h file. --check changes nothing and exits 1
# when a file is not formatted (listing what would change).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
check=""
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi
command -v clang-format >/dev/null || {
  echo "format.sh: clang-format is missing; run scripts/setup.sh" >&2
  exit 2
}

if (($# > 0)); then
  files=("$@")
else
  mapfile -t files < <(git -C "$root" ls-files --full-name '*.cpp' '*.h' ':!:tests/fixtures/*' |
    sed "s|^|$root/|")
fi
((${#files[@]} > 0)) || exit 0

if [[ -n $check ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 clang-format --style="file:$root/.clang-format" --dry-run --Werror || exit 1
else
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --style="file:$root/.clang-format" -i
fi
