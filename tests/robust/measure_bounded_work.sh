#!/bin/bash
# Peak resident size and time of velmora-data on large and hostile files, each
# at two sizes, so that memory and time can be seen to grow with the input
# (or the input to be refused with a message). Not part of the test run: it
# writes a few hundred MB under a temporary folder and takes minutes.
#
#   tests/robust/measure_bounded_work.sh [BUILD_DIR [PART...]]
# BUILD_DIR defaults to build; the parts (index schema clients ini prefs)
# to all of them.
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
data="$here/${1:-build}/bin/velmora-data"
[ -x "$data" ] || { echo "no velmora-data at $data" >&2; exit 1; }
work=$(mktemp -d /tmp/velmora-bounded.XXXXXX)
trap 'rm -rf "$work"' EXIT
export VELMORA_DRIVES="$work"
shift || true
parts=" ${*:-index schema clients ini prefs} "
want() { [[ "$parts" == *" $1 "* ]]; }
mkdir -p "$work/c"

# measure LABEL ARGS...: one line of figures for velmora-data ARGS.
measure() {
  local label=$1
  shift
  /usr/bin/time -v -o "$work/time" "$data" "$@" >"$work/out" 2>"$work/err" && status=0 || status=$?
  local rss wall
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time")
  printf '%-44s exit %d  peak RSS %7d KB  time %s  stderr lines %d: %s\n' "$label" "$status" "$rss" "$wall" \
    "$(wc -l <"$work/err")" "$(head -c 150 "$work/err" | head -1)"
}

# A pickle (protocol 2) of a list of `count` small integers: 2 bytes each in
# the file, many more as decoded values.
small_int_list() {
  python3 -c "
import sys
n = int(sys.argv[1])
out = sys.stdout.buffer
out.write(b'\x80\x02]q\x00(')
chunk = b'K\x01' * 65536
for _ in range(n // 65536): out.write(chunk)
out.write(b'K\x01' * (n % 65536))
out.write(b'e.')" "$1"
}

# A pickle that claims a text of 4 GB and ends after `size` bytes of it.
claimed_text() {
  python3 -c "
import sys
n = int(sys.argv[1])
out = sys.stdout.buffer
out.write(b'\x80\x02X\xff\xff\xff\xff')
chunk = b'a' * 65536
for _ in range(n // 65536): out.write(chunk)" "$1"
}

if want index; then
echo "== hostile Clients.index"
mkdir -p "$work/c/Data/jdoe"
printf '[client]\r\nclientid=jdoe\r\n' >"$work/c/Data/jdoe/CLIENT"
for mb in 10 100; do
  small_int_list $((mb * 1024 * 1024 / 2)) >"$work/c/Data/Clients.index"
  measure "index: list of small ints, $mb MB" clients index 'C:\Data'
  claimed_text $((mb * 1024 * 1024)) >"$work/c/Data/Clients.index"
  measure "index: 4 GB text claimed, $mb MB given" clients index 'C:\Data'
done
rm -rf "$work/c/Data"
fi

mkdir -p "$work/c/Velmora/BIN/SETTINGS" "$work/c/Velmora/Preferences/Settings"
if want schema; then
echo "== hostile schema pickle"
for mb in 10 100; do
  small_int_list $((mb * 1024 * 1024 / 2)) >"$work/c/Velmora/BIN/SETTINGS/prefdict.pkl"
  measure "schema: list of small ints, $mb MB" prefs dict prefdict.pkl 'C:\Velmora\Preferences\Settings' \
    --deffilebase 'C:\Velmora\BIN\SETTINGS\'
done
# Printed whole as value JSON, which is many times the file: smaller sizes.
for mb in 1 10; do
  small_int_list $((mb * 1024 * 1024 / 2)) >"$work/c/Velmora/BIN/SETTINGS/prefdict.pkl"
  measure "pickle: list of small ints, $mb MB" pickle "$work/c/Velmora/BIN/SETTINGS/prefdict.pkl"
done
fi

if want clients; then
echo "== client directory"
# Each client has its GUID: one without is given one, a rewrite of its file
# (with its sync) per client, which then dominates the time.
for count in 10000 100000; do
  rm -rf "$work/c/Data"
  mkdir -p "$work/c/Data"
  python3 -c "
import os, sys
base, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(base, 'c%06d' % i)
    os.mkdir(d)
    with open(os.path.join(d, 'CLIENT'), 'w') as f:
        f.write('[client]\r\nclientid=c%06d\r\nfullname=Client %d\r\nxguid=%026d\r\n' % (i, i, i))" "$work/c/Data" "$count"
  measure "clients index --rebuild, $count clients" clients index 'C:\Data' --rebuild
  measure "clients lines, $count clients" clients lines 'C:\Data'
done
rm -rf "$work/c/Data"
fi

if want ini; then
echo "== INI file of one long line"
for mb in 5 50; do
  python3 -c "
import sys
sys.stdout.buffer.write(b'[s]\r\nk=' + b'v' * (int(sys.argv[1]) << 20) + b'\r\n')" "$mb" >"$work/c/big.ini"
  measure "ini read, one line of $mb MB" ini read 'C:\big.ini'
done
rm -f "$work/c/big.ini"
fi

if want prefs; then
echo "== preference file of many lines"
cp "$here/tests/data/prefs/main.p2.pkl" "$work/c/Velmora/BIN/SETTINGS/prefdict.pkl"
for lines in 100000 1000000; do
  python3 -c "
import sys
n = int(sys.argv[1])
sys.stdout.write(''.join('Extra%d = %d\r\n' % (i, i) for i in range(n)))" "$lines" \
    >"$work/c/Velmora/Preferences/Settings/general.nin"
  measure "prefs dict, page of $lines lines" prefs dict prefdict.pkl 'C:\Velmora\Preferences\Settings' \
    --deffilebase 'C:\Velmora\BIN\SETTINGS\' --allowextra
done
fi
