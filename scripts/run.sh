#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo installation when the
# drive of C: has no Velmora directory, and starts the settings editor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
drives=${VELMORA_DRIVES:-$HOME/.velmora/drives}
export VELMORA_DRIVES=$drives
mkdir -p "$drives/c"
if ! ls -d "$drives/c"/[Vv][Ee][Ll][Mm][Oo][Rr][Aa] >/dev/null 2>&1; then
  build/bin/velmora-data demo 'C:\Velmora'
fi
exec build/bin/velmora-lastset
