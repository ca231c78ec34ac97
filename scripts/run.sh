#!/usr/bin/env bash
# Installs what is missing, builds the program it starts, creates the demo
# installation when the drive of C: has no Velmora directory, and starts the
# settings editor
# (`scripts/run.sh clients`: the clients desk, velmora-clients;
# `scripts/run.sh prefs`: the preference editor, velmora-prefs, with any
# further arguments passed on, e.g. `scripts/run.sh prefs --config`).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "") program=velmora-lastset ;;
  clients) program=velmora-clients ;;
  prefs) program=velmora-prefs ;;
  *) echo "usage: scripts/run.sh [clients | prefs [--config]]" >&2; exit 2 ;;
esac
[ $# -gt 0 ] && shift
scripts/deps.sh
build=${VELMORA_BUILD_DIR:-build}
# Only what is started (and velmora-data for the demo): not every test binary.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target "$program" velmora-data
drives=${VELMORA_DRIVES:-$HOME/.velmora/drives}
export VELMORA_DRIVES=$drives
mkdir -p "$drives/c"
if ! ls -d "$drives/c"/[Vv][Ee][Ll][Mm][Oo][Rr][Aa] >/dev/null 2>&1; then
  "$build/bin/velmora-data" demo 'C:\Velmora'
fi
exec "$build/bin/$program" "$@"
