#!/bin/bash
# Runs the shared benchmark comparison (../shared/bench/compare.sh: peers built
# and run interleaved with ours, goals checked) against velmora-bench, on the
# shared inputs as they are generated.
#
# Usage: bench/compare.sh [PATH/TO/velmora-bench] [run.py options]
#   e.g. bench/compare.sh build/bin/velmora-bench --only scan --rounds 3
# Default executable: build/bin/velmora-bench. The inputs go to $BENCH_DATA
# (default /tmp/bench-data-velmora), generated once; the results to
# /tmp/velmora-bench-results/run-<time>.{md,json} unless --out PREFIX is given.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shared=${BENCH_SHARED:-$here/../../shared/bench}
export BENCH_DATA=${BENCH_DATA:-/tmp/bench-data-velmora}
export BENCH_BUILD=${BENCH_BUILD:-/tmp/bench-build}

exe=$here/../build/bin/velmora-bench
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then exe=$1; shift; fi

[ -d "$shared" ] || { echo "bench/compare.sh: no shared bench folder at $shared" >&2; exit 2; }
case " $* " in
  *" --out "*) ;;
  *) mkdir -p /tmp/velmora-bench-results
     set -- "$@" --out "/tmp/velmora-bench-results/run-$(date +%Y%m%d-%H%M%S)" ;;
esac
exec "$shared/compare.sh" "$exe" "$@"
