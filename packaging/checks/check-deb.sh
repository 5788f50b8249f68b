#!/usr/bin/env bash
# Checks the Debian package as a user gets it: lintian, the files it holds, the
# programs run from an unpacked copy, the desktop entry, the AppStream metadata, the
# man pages, the bash completion and the udev rule.
# Usage: check-deb.sh DEB VENDOR_ID_1 VENDOR_ID_2
set -uo pipefail

deb="$(realpath "${1:?usage: check-deb.sh DEB VENDOR_ID_1 VENDOR_ID_2}")"
vendors=("${2:?}" "${3:?}")
scratch="$(mktemp -d "${TMPDIR:-/tmp}/zelt-deb-check.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
passed=0
failed=0

pass() { passed=$((passed + 1)); echo "PASS  $1"; }
fail() {
  failed=$((failed + 1))
  echo "FAIL  $1"
  [[ -n ${2:-} && -s $2 ]] && sed 's/^/      | /' "$2" | tail -n 30
}
check() {  # check NAME COMMAND...: passes when COMMAND succeeds; its output shown on failure
  local name=$1
  shift
  if "$@" >"$scratch/out" 2>&1; then pass "$name"; else fail "$name" "$scratch/out"; fi
}

version="$(dpkg-deb -f "$deb" Version)"
app_id="org.zelt.DownloadTool"

# lintian: no error; what else it says is shown.
lintian --fail-on error --display-level ">=info" "$deb" >"$scratch/lintian" 2>&1
status=$?
if ((status == 0)); then
  pass "lintian: no error ($(grep -c '^[WI]:' "$scratch/lintian") warnings and notes)"
  sed 's/^/      | /' "$scratch/lintian"
else
  fail "lintian" "$scratch/lintian"
fi

check "dependencies from dpkg-shlibdeps" \
  bash -c 'dpkg-deb -f "$1" Depends | tr "," "\n" | grep -q "libqt6widgets6" &&
           dpkg-deb -f "$1" Depends | tr "," "\n" | grep -q "libfontconfig1"' _ "$deb"

dpkg-deb -x "$deb" "$root"
expected_files=(
  usr/bin/zelt-download-tool usr/bin/zelt-dl usr/bin/zelt-printer-sim
  "usr/share/applications/$app_id.desktop"
  "usr/share/metainfo/$app_id.metainfo.xml"
  "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  "usr/share/icons/hicolor/48x48/apps/$app_id.png"
  "usr/share/icons/hicolor/256x256/apps/$app_id.png"
  usr/share/man/man1/zelt-dl.1.gz usr/share/man/man1/zelt-printer-sim.1.gz
  usr/share/man/man1/zelt-download-tool.1.gz
  usr/share/bash-completion/completions/zelt-dl
  usr/lib/udev/rules.d/60-zelt-printer.rules
  usr/share/doc/zelt-download-tool/README.md usr/share/doc/zelt-download-tool/changelog.gz
  usr/share/doc/zelt-download-tool/copyright
  usr/share/doc/zelt-download-tool/docs/manual/README.md usr/share/doc/zelt-download-tool/docs/main-window.png
  usr/share/doc/zelt-download-tool/examples/recipe.toml
)
missing=()
for file in "${expected_files[@]}"; do [[ -f $root/$file ]] || missing+=("$file"); done
if ((${#missing[@]} == 0)); then pass "the package holds every file"; else
  printf '%s\n' "${missing[@]}" >"$scratch/missing"
  fail "files missing from the package" "$scratch/missing"
fi

bin="$root/usr/bin"
for program in zelt-dl zelt-printer-sim zelt-download-tool; do
  check "$program --version says $version" \
    bash -c '[[ $("$1" --version) == "$2 $3" ]]' _ "$bin/$program" "$program" "$version"
done
printf '123456789' >"$scratch/fixture.bin"
check "the unpacked zelt-dl computes a firmware CRC" \
  bash -c '[[ $("$1" crc "$2") == 374B ]]' _ "$bin/zelt-dl" "$scratch/fixture.bin"

check "desktop-file-validate" desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml"

for page in zelt-dl zelt-printer-sim zelt-download-tool; do
  check "man page $page(1) renders without warnings" bash -c '
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$1" >"$2" 2>"$2.err" || exit 1
    [[ ! -s $2.err ]] || { cat "$2.err"; exit 1; }
    grep -q -- "--port" "$2" || [[ $3 != zelt-dl ]]' _ \
    "$root/usr/share/man/man1/$page.1.gz" "$scratch/$page.txt" "$page"
done

# The completion in a non-interactive bash, with the unpacked zelt-dl on the PATH.
complete_words() {  # complete_words WORD...: the completions of the last word
  PATH="$bin:$PATH" bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _zelt_dl; printf "%s\n" "${COMPREPLY[@]}"' _ \
    "$root/usr/share/bash-completion/completions/zelt-dl" "$@" 2>&1 | sort | tr '\n' ' '
}
expect_completion() {  # expect_completion EXPECTED WORD...
  local expected=$1 got
  shift
  got="$(complete_words "$@")"
  if [[ $got == "$expected " ]]; then pass "completion of '$*'"; else
    echo "expected: $expected" >"$scratch/completion"
    echo "got:      $got" >>"$scratch/completion"
    fail "completion of '$*'" "$scratch/completion"
  fi
}
# Every command zelt-dl's help lists, and nothing else.
commands="$("$bin/zelt-dl" --help | awk '/^(Sub)?[Cc]ommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^[^ ]/ { on = 0 }' | sort | tr '\n' ' ')"
expect_completion "${commands% }" zelt-dl ""
expect_completion "dl-firmware" zelt-dl --port COM1 dl
expect_completion "COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8" zelt-dl --port co
expect_completion "bar json none" zelt-dl --progress ""
expect_completion "start stop" zelt-dl read ""
expect_completion "--slot" zelt-dl font --sl
expect_completion "--listen" zelt-dl dashboard --li
printf 'x' >"$scratch/labels.prn"
expect_completion "$scratch/labels.prn" zelt-dl raw "$scratch/lab"
first_font="$("$bin/zelt-dl" fonts | awk 'NR == 1 { w = index($0, "FILE") - 1; next } { n = substr($0, 1, w); sub(/ +$/, "", n); print n; exit }')"
if [[ -n $first_font ]]; then
  expect_completion "$(printf '%q' "$first_font")" zelt-dl font "${first_font%?}"
fi

# The udev rule: udevadm's own check where the installed udev has it, else its keys.
rules="$root/usr/lib/udev/rules.d/60-zelt-printer.rules"
if udevadm verify --help >/dev/null 2>&1; then
  check "udevadm verify" udevadm verify --no-style "$rules"
fi
check "udev rule: one line a vendor id, seat and lp group access" bash -c '
  rules=$1; shift
  mapfile -t lines < <(grep -v "^#" "$rules" | grep -v "^$")
  (( ${#lines[@]} == $# )) || { echo "${#lines[@]} rules for $# vendor ids"; exit 1; }
  for vendor in "$@"; do
    vendor=${vendor,,}
    line=$(grep -F "ATTRS{idVendor}==\"$vendor\"" "$rules") || { echo "no rule for $vendor"; exit 1; }
    # Every key is one udev knows, with an operator it allows.
    rest=$line
    while [[ -n $rest ]]; do
      [[ $rest =~ ^(SUBSYSTEM==|KERNEL==|ATTRS\{idVendor\}==|GROUP=|MODE=|TAG\+=)\"[^\"]*\"(,\ |$)(.*)$ ]] ||
        { echo "unexpected key in: $rest"; exit 1; }
      rest=${BASH_REMATCH[3]}
    done
    for key in "SUBSYSTEM==\"usbmisc\"" "KERNEL==\"lp[0-9]*\"" "GROUP=\"lp\"" "MODE=\"0660\"" "TAG+=\"uaccess\""; do
      [[ $line == *"$key"* ]] || { echo "missing $key: $line"; exit 1; }
    done
  done' _ "$rules" "${vendors[@]}"

echo "Debian package: $passed passed, $failed failed"
((failed == 0))
