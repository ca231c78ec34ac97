#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs every test; the GUI
# tests need a display, so the whole run goes under Xvfb. Exits non-zero on
# any failure. Extra arguments go to ctest (e.g. -R Ini).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
cd "${VELMORA_BUILD_DIR:-build}"
exec xvfb-run -a -s "-screen 0 1024x768x24" ctest --output-on-failure -j "$(nproc)" "$@"
