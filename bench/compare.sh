#!/bin/bash
# Runs the shared benchmark comparison (../shared/bench/compare.sh: peers built
# and run interleaved with ours, goals checked) against velmora-bench.
#
# Usage: bench/compare.sh [PATH/TO/velmora-bench] [run.py options]
#   e.g. bench/compare.sh build/bin/velmora-bench --only scan --rounds 3
# Default executable: build/bin/velmora-bench. Results go to
# $BENCH_COPY/results unless --out is given.
#
# It works on a copy of the shared bench folder ($BENCH_COPY, default
# /tmp/velmora-bench-compare) with one change to the client data generator:
# the generated client files name their own directory as client.clientid and
# hold the index's GUID text as client.xguid. As generated upstream, every
# client file gives the number "000001"... as its code name, which a live
# scan must leave out (the code name differs from the directory name), so
# no correct scan could write the expected index. The peers, the other
# inputs and the goals are unchanged. The inputs go to $BENCH_DATA (default
# /tmp/bench-data-velmora), generated once.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shared=${BENCH_SHARED:-$here/../../shared/bench}
copy=${BENCH_COPY:-/tmp/velmora-bench-compare}
export BENCH_DATA=${BENCH_DATA:-/tmp/bench-data-velmora}
export BENCH_BUILD=${BENCH_BUILD:-/tmp/bench-build}

exe=$here/../build/bin/velmora-bench
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then exe=$1; shift; fi

[ -d "$shared" ] || { echo "bench/compare.sh: no shared bench folder at $shared" >&2; exit 2; }
rm -rf "$copy"
mkdir -p "$copy"
cp -r "$shared"/. "$copy"/
chmod -R u+w "$copy"
gen=$copy/gen/gen_clients.py
python3 - "$gen" <<'PY'
import sys
path = sys.argv[1]
src = open(path).read()
fixes = [('cid = "%06d" % (i + 1)', 'cid = code'),
         ('"xguid = {%s}\\n"', '"xguid = %s\\n"'),
         ('str(guid).upper(), r.randint(2005, 2024)', 'guid.hex.upper(), r.randint(2005, 2024)')]
for old, new in fixes:
    if src.count(old) != 1:
        sys.exit("bench/compare.sh: %s has changed; cannot apply: %s" % (path, old))
    src = src.replace(old, new)
open(path, "w").write(src)
PY
exec "$copy/compare.sh" "$exe" "$@"
