#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-14, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for SECONDS
# (default 60), one process at a time, niced. Prints per target the
# executions, the coverage and the outcome; exits non-zero when any target
# found something (its input is kept under build-fuzz/findings/<target>/).
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# The corpus each target builds up is kept in build-fuzz/corpus/<target>/, so
# repeated runs go on from where the last one stopped; the committed seeds
# (fuzz/corpus/) and the regression inputs (tests/data/fuzz/) are read too.
# A finding becomes a regression input: copy it to tests/data/fuzz/<target>/,
# where the ordinary test run replays it (fuzz_regression_test).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
case "$seconds" in ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2; exit 2 ;; esac

"$root/scripts/deps.sh" --fuzz

build="$root/build-fuzz"
mkdir -p "$build/logs"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF >"$build/logs/configure.log" 2>&1 ||
  { cat "$build/logs/configure.log" >&2; exit 1; }
nice cmake --build "$build" --target velmora-fuzz -j2 >"$build/logs/build.log" 2>&1 ||
  { tail -50 "$build/logs/build.log" >&2; exit 1; }

binary="$build/fuzz/velmora-fuzz"
known=$("$binary" --list-targets)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && mapfile -t targets <<<"$known"

status=0
total_start=$(date +%s)
printf '%-13s %8s %12s %8s %8s %8s  %s\n' target seconds executions cov ft corpus outcome
for target in "${targets[@]}"; do
  grep -qxF "$target" <<<"$known" || { echo "no fuzz target $target" >&2; exit 2; }
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  log="$build/logs/$target.log"
  mkdir -p "$corpus" "$findings" "$build/logs"
  inputs=("$root/fuzz/corpus/$target")
  [ -d "$root/tests/data/fuzz/$target" ] && inputs+=("$root/tests/data/fuzz/$target")

  start=$(date +%s)
  set +e
  nice "$binary" --target="$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -dict="$root/fuzz/dict/$target.dict" -artifact_prefix="$findings/" \
    -print_final_stats=1 "$corpus" "${inputs[@]}" >"$log" 2>&1
  rc=$?
  set -e
  elapsed=$(( $(date +%s) - start ))

  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last")
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  if [ $rc -eq 0 ]; then
    outcome="ok"
  else
    status=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    outcome="FINDING (exit $rc) ${artifact:-see $log}"
  fi
  printf '%-13s %8s %12s %8s %8s %8s  %s\n' "$target" "$elapsed" "${runs:-?}" "${cov:-?}" \
    "${ft:-?}" "${corp:-?}" "$outcome"
done
echo "total: $(( $(date +%s) - total_start )) s; logs in $build/logs/"
exit $status
