#!/usr/bin/env bash
# Writes the package's changelog in Debian's format from CHANGELOG.md (Keep a
# Changelog): one entry for each released version, its items as the entry's lines.
# Usage: debian-changelog.sh CHANGELOG.md PACKAGE MAINTAINER OUTPUT
set -euo pipefail

changelog=$1
package=$2
maintainer=$3
output=$4

# Prints one item, wrapped to Debian's line width.
item() { fold -s -w 74 <<<"$1" | sed -e 's/ *$//' -e '1s/^/  * /' -e '2,$s/^/    /'; }

{
  version="" date="" text=""
  close_entry() {
    [[ -n $text ]] && item "$text"
    text=""
    if [[ -n $version ]]; then
      echo
      echo " -- $maintainer  $(LC_ALL=C TZ=UTC date -R -d "$date")"
      echo
    fi
  }
  while IFS= read -r line; do
    if [[ $line =~ ^##\ \[([0-9][^]]*)\]\ -\ ([0-9]{4}-[0-9]{2}-[0-9]{2})$ ]]; then
      close_entry
      version=${BASH_REMATCH[1]} date=${BASH_REMATCH[2]}
      printf '%s (%s) unstable; urgency=medium\n\n' "$package" "$version"
    elif [[ $line =~ ^##\  ]]; then
      close_entry
      version=""
    elif [[ -z $version ]]; then
      continue
    elif [[ $line =~ ^###\ (.*)$ ]]; then
      [[ -n $text ]] && item "$text"
      text=""
      printf '  [ %s ]\n' "${BASH_REMATCH[1]}"
    elif [[ $line =~ ^-\ (.*)$ ]]; then
      [[ -n $text ]] && item "$text"
      text=${BASH_REMATCH[1]}
    elif [[ $line =~ ^\ +(.*)$ && -n $text ]]; then
      text+=" ${BASH_REMATCH[1]}"
    fi
  done <"$changelog"
  close_entry
} | sed -e '/^$/N;/^\n$/D' >"$output"
