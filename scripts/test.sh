#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs every test; the GUI
# tests need a display, so the whole run goes under Xvfb. Exits non-zero on
# any failure. Extra arguments go to ctest (e.g. -R Ini); without any, the
# .deb is then made and tried too (scripts/test-deb.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
build=${VELMORA_BUILD_DIR:-build}
(cd "$build" && xvfb-run -a -s "-screen 0 1024x768x24" ctest --output-on-failure -j "$(nproc)" "$@")
[ $# -eq 0 ] && scripts/test-deb.sh "$build"
exit 0
