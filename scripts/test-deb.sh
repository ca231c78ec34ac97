#!/usr/bin/env bash
# The Debian package: made from the build folder (cpack -G DEB), checked by
# lintian (no errors), installed with dpkg -i, tried (velmora-data --version,
# a demo installation in a scratch drive folder and its client lines, each
# GUI program's --version), then removed with dpkg -r, which must leave none
# of its files behind. Needs root (sudo when not root); scripts/test.sh runs
# it after the tests.
#   scripts/test-deb.sh [BUILD_DIR]     default build/ (or $VELMORA_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${VELMORA_BUILD_DIR:-build}}
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
step() { printf '== [%4ds] %s\n' "$SECONDS" "$*"; }
fail() { echo "test-deb.sh: $*" >&2; exit 1; }

step "making the .deb"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$build"/packages/velmora_*.deb)
echo "      $deb ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb -f "$deb" Version Depends | sed 's/^/      /'

step "lintian"
tags=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)
printf '%s\n' "${tags:-no tags}" | sed 's/^/      /'
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors on $deb"

step "dpkg -i"
$sudo dpkg -i "$deb" >/dev/null
files=$(dpkg -L velmora)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
[ "$(/usr/bin/velmora-data --version)" = "velmora-data $(dpkg-deb -f "$deb" Version)" ] ||
  fail "velmora-data --version does not name the package's version"
for program in velmora-lastset velmora-clients velmora-prefs; do
  DISPLAY= "/usr/bin/$program" --version >/dev/null || fail "$program --version failed"
  [ -e "/usr/share/applications/$program.desktop" ] || fail "no menu entry for $program"
  [ -e "/usr/share/man/man1/$program.1.gz" ] || fail "no man page for $program"
done
mkdir -p "$scratch/drives/c"
VELMORA_DRIVES=$scratch/drives /usr/bin/velmora-data demo 'C:\Velmora' >/dev/null
lines=$(VELMORA_DRIVES=$scratch/drives /usr/bin/velmora-data clients lines 'C:\Velmora\CLIENTS')
printf '%s\n' "$lines" | sed 's/^/      /'
[ -n "$lines" ] || fail "no client lines from the demo installation"

step "dpkg -r"
$sudo dpkg -r velmora >/dev/null
left=()
while IFS= read -r path; do
  # Folders the system owns stay (/usr, /usr/share/man...); files go.
  [ -e "$path" ] && [ ! -d "$path" ] && left+=("$path")
done <<<"$files"
[ -e /usr/share/doc/velmora ] && left+=(/usr/share/doc/velmora)
[ ${#left[@]} -eq 0 ] || fail "left behind after dpkg -r: ${left[*]}"
dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q 'install ok' && fail "velmora still installed"
echo "      removed; nothing of it left"
