#!/bin/bash
# Copies a comparison report into bench/results/NAME.md without the paths of
# the machine it ran on: the programs are named by their file names, the
# inputs as $BENCH_DATA/..., the peers' build as $BENCH_BUILD/..., the
# shared bench folder as $BENCH/....
#   bench/keep.sh /tmp/velmora-bench-results/run-20261216-201500.md 2026-12-16-final
set -euo pipefail
[ $# -eq 2 ] && [ -f "$1" ] || { echo "usage: bench/keep.sh REPORT.md NAME" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
sed -E \
  -e 's#/tmp/velmora-bench-compare\b#$BENCH#g' \
  -e 's#(/[A-Za-z0-9._+-]+)+/(python3|velmora-bench)([[:space:]'"'"'"]|$)#\2\3#g' \
  -e 's#/tmp/bench-build\b#$BENCH_BUILD#g' \
  -e 's#/tmp/bench-data[A-Za-z0-9_-]*\b#$BENCH_DATA#g' \
  -e 's#(/[A-Za-z0-9._+-]+)*/shared/bench\b#$BENCH#g' \
  "$1" >"$here/results/$2.md"
if grep -nE '(^|[ (`"'"'"'=])/(tmp|work|root|home|usr)/' "$here/results/$2.md"; then
  echo "bench/keep.sh: machine paths are left in results/$2.md (above)" >&2
  exit 1
fi
