#!/usr/bin/env bash
# Writes a help2man include file with a COMMANDS section: each command of PROGRAM
# with the arguments and options its own --help lists, so the man page holds every
# option the program takes.
# Usage: command-sections.sh PROGRAM OUTPUT
set -euo pipefail

program=$1
output=$2

# The command names: the lines under "Commands:" (or "Subcommands:") of the help. A
# description wraps onto lines of its own, indented further.
mapfile -t commands < <("$program" --help | awk '
  /^(Sub)?[Cc]ommands:/ { on = 1; next }
  on && /^  [a-z]/ { print $1; next }
  on && /^[^ ]/ { on = 0 }')
((${#commands[@]} > 0)) || { echo "$program --help lists no commands" >&2; exit 1; }

{
  echo "[COMMANDS]"
  for command in "${commands[@]}"; do
    "$program" "$command" --help | awk '
      function roff(text) {
        gsub(/\\/, "\\e", text)
        gsub(/-/, "\\-", text)
        sub(/^[.'"'"']/, "\\\\\\&&", text)
        return text
      }
      function flush() {
        if (term != "") { print ".TP"; print "\\fB" roff(term) "\\fR"; print roff(text) }
        term = ""; text = ""
      }
      /^Usage: / && !usage { usage = 1; sub(/^Usage: /, ""); print ".SS \"" roff($0) "\""; print roff(summary); next }
      !usage { if ($0 != "") summary = (summary == "" ? $0 : summary " " $0); next }
      /^(Positionals|Options):/ { flush(); next }
      /^  [^ ]/ {
        flush()
        line = substr($0, 3)
        if (match(line, /  +/)) { term = substr(line, 1, RSTART - 1); text = substr(line, RSTART + RLENGTH) }
        else { term = line }
        if (term ~ /^-h,--help$/) { term = ""; text = "" }
        next
      }
      /^   +[^ ]/ { sub(/^ +/, ""); text = (text == "" ? $0 : text " " $0); next }
      /^$/ { flush(); next }
      /^Exit status/ { flush(); next }
      END { flush() }'
  done
} >"$output"
