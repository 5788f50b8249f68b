#!/usr/bin/env bash
# Everything from a fresh machine: installs what is needed, builds with the
# sanitizers and runs the whole test suite.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" test >/dev/null

export QT_QPA_PLATFORM=offscreen
cd "$root/build/test"
ctest --output-on-failure --timeout 300 --parallel "$(nproc)"
