#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo installation when the
# drive of C: has no Velmora directory, and starts the settings editor
# (`scripts/run.sh clients`: the clients desk, velmora-clients).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "") program=velmora-lastset ;;
  clients) program=velmora-clients ;;
  *) echo "usage: scripts/run.sh [clients]" >&2; exit 2 ;;
esac
scripts/deps.sh
scripts/build.sh
build=${VELMORA_BUILD_DIR:-build}
drives=${VELMORA_DRIVES:-$HOME/.velmora/drives}
export VELMORA_DRIVES=$drives
mkdir -p "$drives/c"
if ! ls -d "$drives/c"/[Vv][Ee][Ll][Mm][Oo][Rr][Aa] >/dev/null 2>&1; then
  "$build/bin/velmora-data" demo 'C:\Velmora'
fi
exec "$build/bin/$program"
