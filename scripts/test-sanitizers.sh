#!/usr/bin/env bash
# Builds the system with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $VELMORA_ASAN_BUILD_DIR) and runs every test that needs no
# display under them; any report of either fails the run. The GUI tests
# (label "display") are left out: the toolkit's own allocations, kept until
# the process ends, would read as leaks. Extra arguments go to ctest.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${VELMORA_ASAN_BUILD_DIR:-build-asan}
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# Warnings are the ordinary build's business: GCC 12 warns falsely
# (-Wmaybe-uninitialized in <regex>) when it instruments.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [ -z "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
  # The leak checker stops the process's threads with ptrace, which some
  # containers forbid: there the run goes on without it, and says so.
  if ! tests/common_test --gtest_filter=NoTest >/dev/null 2>&1; then
    echo "test-sanitizers.sh: the leak checker cannot run here; leaks are not looked for" >&2
    export ASAN_OPTIONS=detect_leaks=0:strict_string_checks=1
  fi
fi
exec ctest --output-on-failure -j "$(nproc)" -LE display "$@"
