#!/usr/bin/env bash
# Makes the README's screenshots (docs/*.png) from the GUI tests that show
# the demo installation: the client chooser, the grid editor and the
# preference editor. Needs the build (scripts/test.sh or scripts/build.sh),
# Xvfb and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELMORA_BUILD_DIR:-build}
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
export VELMORA_SCREENSHOTS=$shots
run() { xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/$1" --gtest_filter="$2" >/dev/null; }
run tool_gui_test 'ToolMainTest.Screenshots'
run prefs_window_test 'PrefsWindowTest.DemoPreferencesShowEveryTab'
mkdir -p docs
# Small files: 64 colours, metadata stripped.
shrink() { convert "$shots/$1.png" -strip -colors 64 "docs/$2.png"; }
shrink chooser-demo chooser
shrink grid-4-traces grid-editor
shrink prefs-demo-Workstation preferences
ls -l docs/chooser.png docs/grid-editor.png docs/preferences.png
