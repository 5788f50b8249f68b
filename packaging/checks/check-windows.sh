#!/usr/bin/env bash
# Checks the Windows packages under Wine, as a user meets them: the installer runs
# silently and puts the programs, the Start-menu shortcut, the "Apps & features" entry
# and the PATH entry in place, the installed zelt-dl.exe runs, and the silent uninstall
# takes everything away again; the zip unpacks into any folder and its zelt-dl.exe runs.
# Usage: check-windows.sh SETUP_EXE ZIP VERSION [WINEPREFIX_TO_COPY]
set -uo pipefail

setup="$(realpath "${1:?usage: check-windows.sh SETUP_EXE ZIP VERSION [WINEPREFIX]}")"
zip="$(realpath "${2:?}")"
version="${3:?}"
template="${4:-}"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/zelt-windows-check.XXXXXX")"
passed=0
failed=0

# A prefix of its own, copied from the Windows tests' prefix when there is one (making
# a new prefix takes far longer).
export WINEPREFIX="$scratch/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [[ -n $template && -f $template/system.reg ]]; then
  cp -a "$template" "$WINEPREFIX"
fi
cleanup() {
  wineserver -k >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT

pass() { passed=$((passed + 1)); echo "PASS  $1"; }
fail() {
  failed=$((failed + 1))
  echo "FAIL  $1"
  [[ -n ${2:-} && -s $2 ]] && sed 's/^/      | /' "$2" | tail -n 30
}
check() {
  local name=$1
  shift
  if "$@" >"$scratch/out" 2>&1; then pass "$name"; else fail "$name" "$scratch/out"; fi
}
# Runs a Windows program and waits until every process it started has ended.
run_wine() {
  timeout 180 wine "$@" </dev/null
  local status=$?
  timeout 60 wineserver -w
  return $status
}
reg_value() {  # reg_value KEY VALUE: the value's data, or nothing
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}

drive_c="$WINEPREFIX/drive_c"
folder="$drive_c/Program Files/ZELT Download Tool"
win_folder='C:\Program Files\ZELT Download Tool'
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZELT Download Tool'
environment_key='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'

check "the installer carries the version $version" \
  bash -c 'strings -e l "$1" | grep -qx "$2"' _ "$setup" "$version"

check "silent install (/S /PATH)" run_wine "$setup" /S /PATH
check "the programs and documents are installed" bash -c '
  for file in zelt-dl.exe uninstall.exe LICENSE.txt README.md CHANGELOG.md docs/manual/README.md \
    docs/main-window.png examples/recipe.toml; do
    [[ -f "$1/$file" ]] || { echo "missing: $file"; ls -la "$1"; exit 1; }
  done' _ "$folder"
check "the Start-menu shortcut is there" bash -c 'compgen -G "$1/ZELT Download Tool*.lnk"' _ "$menu"
# With the window built, the installer carries it and the shortcut starts it. The listing
# is read whole first: grep -q stopping early would fail the pipe under pipefail and skip
# these checks without a word.
zip_listing="$(unzip -Z1 "$zip")"
if grep -q "/zelt-download-tool.exe$" <<<"$zip_listing"; then
  check "the window is installed and the shortcut starts it" bash -c '
    [[ -f "$1/zelt-download-tool.exe" ]] || { echo "no zelt-download-tool.exe"; exit 1; }
    strings -a -e l "$2/ZELT Download Tool.lnk" | grep -q "zelt-download-tool.exe" ||
      strings -a "$2/ZELT Download Tool.lnk" | grep -q "zelt-download-tool.exe"' _ "$folder" "$menu"
  check "the production line has a shortcut of its own (--line)" bash -c '
    link="$1/ZELT Download Tool - Production line.lnk"
    [[ -f $link ]] || { ls "$1"; exit 1; }
    strings -a -e l "$link" | grep -q -- "--line" || strings -a "$link" | grep -q -- "--line"' _ "$menu"
fi
check "the \"Apps & features\" entry names the version and the uninstaller" bash -c '
  [[ $1 == "$3" && $2 == *uninstall.exe* ]] || { echo "DisplayVersion=$1 UninstallString=$2"; exit 1; }' _ \
  "$(reg_value "$uninstall_key" DisplayVersion)" "$(reg_value "$uninstall_key" UninstallString)" "$version"
check "zelt-dl is on the PATH" bash -c '[[ ";$1;" == *";$2;"* ]] || { echo "Path=$1"; exit 1; }' _ \
  "$(reg_value "$environment_key" Path)" "$win_folder"
check "the installed zelt-dl.exe --version says $version" \
  bash -c '[[ $(wine "$1" --version | tr -d "\r") == "zelt-dl $2" ]]' _ "$folder/zelt-dl.exe" "$version"
check "zelt-dl.exe carries its version resource" \
  bash -c 'strings -e l "$1" | grep -qx "$2"' _ "$folder/zelt-dl.exe" "$version"

check "silent uninstall (/S)" run_wine "$folder/uninstall.exe" /S
check "the uninstall leaves no file behind" bash -c '
  [[ ! -e $1 ]] || { find "$1"; exit 1; }
  ! compgen -G "$2/ZELT Download Tool*.lnk"' _ "$folder" "$menu"
check "the uninstall removes its entry and the PATH entry" bash -c '
  [[ -z $1 ]] || { echo "the uninstall entry is still there"; exit 1; }
  [[ ";$2;" != *";$3;"* ]] || { echo "Path=$2"; exit 1; }' _ \
  "$(reg_value "$uninstall_key" DisplayVersion)" "$(reg_value "$environment_key" Path)" "$win_folder"

# The zip, unpacked into a folder with a blank in its name.
unpacked="$drive_c/some folder"
mkdir -p "$unpacked"
check "the zip unpacks" unzip -q "$zip" -d "$unpacked"
dl="$(find "$unpacked" -name zelt-dl.exe | head -n 1)"
check "the zip's zelt-dl.exe --version says $version" \
  bash -c '[[ -n $1 && $(wine "$1" --version | tr -d "\r") == "zelt-dl $2" ]]' _ "$dl" "$version"
check "the zip's zelt-dl.exe computes the test checksum" \
  bash -c '[[ $(wine "$1" crc-test | tr -d "\r") == *1275* ]]' _ "$dl"

echo "Windows packages: $passed passed, $failed failed"
((failed == 0))
