#!/bin/sh
# Runs a command on an X display of its own (Xvfb, 1024x768) managed by
# twm, so that the GUI tests that concern the keyboard focus also run where
# a window manager hands the focus over and places the windows (they run
# without one under xvfb-run). The command sees VELMORA_TEST_TWMRC, the
# twm configuration, so that the tests that start an X server of their own
# start twm on it too (tests/support/x_session.h).
#   under_twm.sh PROGRAM [ARG...]
set -eu
[ $# -ge 1 ] || { echo "usage: under_twm.sh PROGRAM [ARG...]" >&2; exit 2; }
command -v twm >/dev/null || { echo "under_twm.sh: twm is not installed (scripts/deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-twm.XXXXXX")
xvfb_pid="" twm_pid=""
finish() {
  [ -n "$twm_pid" ] && kill "$twm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

# Every window is mapped at once where the program put it (or where twm
# picks, with no click to place it); no title bar takes the focus as the
# pointer passes; twm's fonts are the one Xvfb has built in.
cat >"$work/twmrc" <<'RC'
UsePPosition "on"
RandomPlacement
NoTitleFocus
NoGrabServer
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
RC
export VELMORA_TEST_TWMRC="$work/twmrc"
# Screenshots taken under twm go beside the others, in a folder of their own.
export VELMORA_SCREENSHOTS="${VELMORA_SCREENSHOTS:-$(dirname "$1")/screenshots}/twm"

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r number <"$work/display"
export DISPLAY=":$number"

# twm manages the display once its icon manager exists (it takes over the
# root window before it makes that window). A twm started the moment the
# server named its display may find it not yet open to clients: it ends at
# once and is started again.
started=""
for attempt in 1 2 3 4 5; do
  twm -f "$work/twmrc" >/dev/null 2>&1 &
  twm_pid=$!
  tries=0
  while [ "$tries" -lt 100 ] && kill -0 "$twm_pid" 2>/dev/null; do
    if xwininfo -root -tree 2>/dev/null | grep -q '"TWM Icon Manager"'; then
      started=yes
      break 2
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
done
if [ -z "$started" ]; then
  echo "under_twm.sh: twm did not start on $DISPLAY" >&2
  exit 1
fi

status=0
"$@" || status=$?
exit "$status"
