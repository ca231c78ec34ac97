#!/bin/bash
# Peak resident size and time of velmora-data on large and hostile files, each
# at two sizes, so that memory and time can be seen to grow with the input
# (or the input to be refused with a message); for each, the bytes of memory
# per byte of input: the peak beyond that of a run on an empty input, over
# the input's size. Not part of the test run: it writes a few hundred MB
# under a temporary folder and takes minutes.
#
#   tests/robust/measure_bounded_work.sh [BUILD_DIR [PART...]]
# BUILD_DIR (relative to the source folder, or absolute) defaults to build;
# the parts (index schema shapes clients ini prefs) to all of them.
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
[[ "$build" == /* ]] || build="$here/$build"
data="$build/bin/velmora-data"
[ -x "$data" ] || { echo "no velmora-data at $data" >&2; exit 1; }
work=$(mktemp -d /tmp/velmora-bounded.XXXXXX)
trap 'rm -rf "$work"' EXIT
export VELMORA_DRIVES="$work"
shift || true
parts=" ${*:-index schema shapes clients ini prefs} "
want() { [[ "$parts" == *" $1 "* ]]; }
mkdir -p "$work/c"

# The peak resident size (KB) of a run that reads next to nothing.
base_rss=$(/usr/bin/time -f %M "$data" guid expand 00000000000000000000000000 2>&1 >/dev/null | tail -1)

# measure LABEL INPUT_FILE ARGS...: one line of figures for velmora-data
# ARGS, and the memory per byte of INPUT_FILE.
measure() {
  local label=$1 input=$2
  shift 2
  local rss wall bytes per_byte
  bytes=$(du -b --apparent-size -s "$input" | cut -f1)  # before the run, which may rewrite it
  /usr/bin/time -v -o "$work/time" "$data" "$@" >"$work/out" 2>"$work/err" && status=0 || status=$?
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time")
  per_byte=$(awk -v r="$rss" -v b="$base_rss" -v n="$bytes" 'BEGIN { printf "%.1f", (r - b) * 1024 / n }')
  printf '%-44s exit %d  peak RSS %7d KB  %6s B/B  time %s  stderr lines %d: %s\n' "$label" "$status" "$rss" \
    "$per_byte" "$wall" "$(wc -l <"$work/err")" "$(head -c 150 "$work/err" | head -1)"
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

# A protocol-2 stream of about `size` bytes of one shape, ending in a list:
# dups (one None and DUP after DUP), nones (APPENDS of Nones), small_ints,
# shared_text (one text fetched from the memo again and again), nested_lists
# (short lists, each appended to the one before).
stream_shape() {
  python3 -c "
import sys
shape, n = sys.argv[1], int(sys.argv[2])
out = sys.stdout.buffer
body = {'dups': b'2', 'nones': b'N', 'small_ints': b'K\x01', 'shared_text': b'h\x01', 'nested_lists': b']a'}[shape]
head = b'\x80\x02]q\x00('
if shape == 'dups': head += b'N'
if shape == 'shared_text': head += b'X\x08\x00\x00\x00abcdefghq\x01'
if shape == 'nested_lists': head = b'\x80\x02]q\x00'
out.write(head)
count = n // len(body)
chunk = body * 65536
for _ in range(count // 65536): out.write(chunk)
out.write(body * (count % 65536))
out.write(b'.' if shape == 'nested_lists' else b'e.')" "$1" "$2"
}

# A client index of `count` entries that all share one 1 MB full name.
shared_full_name() {
  python3 -c "
import struct, sys
def t(s): return b'X' + struct.pack('<I', len(s)) + s
out = sys.stdout.buffer
out.write(b'\x80\x02}q\x00(')
for i in range(int(sys.argv[1])):
    code = b'c%d' % (10000 + i)
    out.write(t(code) + b'(' + t(code) + (t(b'n' * (1 << 20)) + b'q\x01' if i == 0 else b'h\x01'))
    out.write(t(b'{A7C3E915-2B64-4D08-9F1E-53B0C6D84A27}') + b']t')
out.write(b'u.')" "$1"
}

if want index; then
echo "== hostile Clients.index"
mkdir -p "$work/c/Data/jdoe"
printf '[client]\r\nclientid=jdoe\r\n' >"$work/c/Data/jdoe/CLIENT"
for mb in 10 100; do
  small_int_list $((mb * 1024 * 1024 / 2)) >"$work/c/Data/Clients.index"
  measure "index: list of small ints, $mb MB" "$work/c/Data/Clients.index" clients index 'C:\Data'
  claimed_text $((mb * 1024 * 1024)) >"$work/c/Data/Clients.index"
  measure "index: 4 GB text claimed, $mb MB given" "$work/c/Data/Clients.index" clients index 'C:\Data'
done
# Every entry shares one long full name through the memo.
for count in 500 2000; do
  shared_full_name "$count" >"$work/c/Data/Clients.index"
  measure "index: $count entries share 1 MB full name" "$work/c/Data/Clients.index" clients lines 'C:\Data'
done
rm -rf "$work/c/Data"
fi

mkdir -p "$work/c/Velmora/BIN/SETTINGS" "$work/c/Velmora/Preferences/Settings"
if want schema; then
echo "== hostile schema pickle"
for mb in 10 100; do
  small_int_list $((mb * 1024 * 1024 / 2)) >"$work/c/Velmora/BIN/SETTINGS/prefdict.pkl"
  measure "schema: list of small ints, $mb MB" "$work/c/Velmora/BIN/SETTINGS/prefdict.pkl" prefs dict prefdict.pkl 'C:\Velmora\Preferences\Settings' \
    --deffilebase 'C:\Velmora\BIN\SETTINGS\'
done
# Printed whole as value JSON, which is many times the file: smaller sizes.
for mb in 1 10; do
  small_int_list $((mb * 1024 * 1024 / 2)) >"$work/c/Velmora/BIN/SETTINGS/prefdict.pkl"
  measure "pickle: list of small ints, $mb MB" "$work/c/Velmora/BIN/SETTINGS/prefdict.pkl" \
    pickle "$work/c/Velmora/BIN/SETTINGS/prefdict.pkl"
done
fi

if want shapes; then
echo "== hostile stream shapes, decoded as a schema (then refused: no dictionary)"
for shape in dups nones small_ints shared_text nested_lists; do
  for mb in 10 50; do
    stream_shape "$shape" $((mb * 1024 * 1024)) >"$work/c/Velmora/BIN/SETTINGS/prefdict.pkl"
    measure "schema: $shape, $mb MB" "$work/c/Velmora/BIN/SETTINGS/prefdict.pkl" prefs dict prefdict.pkl \
      'C:\Velmora\Preferences\Settings' --deffilebase 'C:\Velmora\BIN\SETTINGS\'
  done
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
  measure "clients index --rebuild, $count clients" "$work/c/Data" clients index 'C:\Data' --rebuild
  measure "clients lines, $count clients" "$work/c/Data" clients lines 'C:\Data'
done
rm -rf "$work/c/Data"
fi

if want ini; then
echo "== INI file of one long line"
for mb in 5 50; do
  python3 -c "
import sys
sys.stdout.buffer.write(b'[s]\r\nk=' + b'v' * (int(sys.argv[1]) << 20) + b'\r\n')" "$mb" >"$work/c/big.ini"
  measure "ini read, one line of $mb MB" "$work/c/big.ini" ini read 'C:\big.ini'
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
  measure "prefs dict, page of $lines lines" "$work/c/Velmora/Preferences/Settings/general.nin" prefs dict prefdict.pkl 'C:\Velmora\Preferences\Settings' \
    --deffilebase 'C:\Velmora\BIN\SETTINGS\' --allowextra
done
fi
