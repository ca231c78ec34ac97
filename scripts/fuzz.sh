#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-14, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for SECONDS
# (default 60), niced, JOBS at a time (default 1; never more than the
# machine's cores, and never beside a build). Prints per target the
# executions, their rate, the coverage and corpus size at the start and at
# the end, and the outcome; exits non-zero when any target found something
# (its input is kept under build-fuzz/findings/<target>/).
#   scripts/fuzz.sh [--jobs N] [--merge] [SECONDS] [TARGET...]
# The corpus each target builds up is kept in build-fuzz/corpus/<target>/, so
# repeated runs go on from where the last one stopped; the committed seeds
# (fuzz/corpus/) and the regression inputs (tests/data/fuzz/) are read too.
# --merge then adds to fuzz/corpus/<target>/ only those inputs of the run
# that reach code the committed corpus does not (libFuzzer's -merge=1 over
# edges, without hit counts), which keeps the committed corpora small.
# A finding becomes a regression input: copy it to tests/data/fuzz/<target>/,
# where the ordinary test run replays it (fuzz_regression_test).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
jobs=1
merge=0
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs="${2:-}"; shift 2 ;;
    --merge) merge=1; shift ;;
    *) break ;;
  esac
done
seconds="${1:-60}"
shift || true
usage="usage: scripts/fuzz.sh [--jobs N] [--merge] [SECONDS] [TARGET...]"
case "$seconds" in ''|*[!0-9]*) echo "$usage" >&2; exit 2 ;; esac
case "$jobs" in ''|0|*[!0-9]*) echo "$usage" >&2; exit 2 ;; esac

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

for target in "${targets[@]}"; do
  grep -qxF "$target" <<<"$known" || { echo "no fuzz target $target" >&2; exit 2; }
done

# Runs one target; its line of the table goes to $build/logs/<target>.row.
run_target() {
  local target=$1
  local corpus="$build/corpus/$target" findings="$build/findings/$target" log="$build/logs/$target.log"
  mkdir -p "$corpus" "$findings"
  local inputs=("$root/fuzz/corpus/$target")
  [ -d "$root/tests/data/fuzz/$target" ] && inputs+=("$root/tests/data/fuzz/$target")
  local start rc elapsed first last runs rate cov ft before after outcome artifact
  start=$(date +%s)
  set +e
  nice "$binary" --target="$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -dict="$root/fuzz/dict/$target.dict" -artifact_prefix="$findings/" \
    -print_final_stats=1 "$corpus" "${inputs[@]}" >"$log" 2>&1
  rc=$?
  set -e
  elapsed=$(( $(date +%s) - start ))
  first=$(grep -E '^#[0-9]+[[:space:]]+INITED' "$log" | head -1 || true)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  before=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$first")
  after=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  if [ $rc -eq 0 ]; then
    outcome="ok"
  else
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    outcome="FINDING (exit $rc) ${artifact:-see $log}"
  fi
  printf '%-14s %7s %12s %8s %6s %7s %8s %8s  %s\n' "$target" "$elapsed" "${runs:-?}" "${rate:-?}" \
    "${cov:-?}" "${ft:-?}" "${before:-?}" "${after:-?}" "$outcome" >"$build/logs/$target.row"
  [ $rc -eq 0 ]
}

status=0
total_start=$(date +%s)
printf '%-14s %7s %12s %8s %6s %7s %8s %8s  %s\n' target seconds executions exec/s cov ft corp-in corp-out outcome
running=()
for target in "${targets[@]}"; do
  run_target "$target" &
  running+=("$!:$target")
  # At most $jobs at once: wait for the oldest before starting another.
  while [ ${#running[@]} -ge "$jobs" ]; do
    wait "${running[0]%%:*}" || status=1
    cat "$build/logs/${running[0]#*:}.row"
    running=("${running[@]:1}")
  done
done
for entry in "${running[@]}"; do
  wait "${entry%%:*}" || status=1
  cat "$build/logs/${entry#*:}.row"
done

if [ $merge -eq 1 ]; then
  for target in "${targets[@]}"; do
    before=$(find "$root/fuzz/corpus/$target" -type f | wc -l)
    nice "$binary" --target="$target" -merge=1 -use_counters=0 "$root/fuzz/corpus/$target" "$build/corpus/$target" \
      >"$build/logs/$target.merge.log" 2>&1 || { echo "merge of $target failed: $build/logs/$target.merge.log" >&2; status=1; }
    echo "merged $target: $before -> $(find "$root/fuzz/corpus/$target" -type f | wc -l) committed inputs"
  done
fi
echo "total: $(( $(date +%s) - total_start )) s; logs in $build/logs/"
exit $status
