#!/usr/bin/env bash
# The cost of splitting a job for many machines, on this machine:
#   1. one export of the job with two workers;
#   2. the same job as four parts with one worker each, two parts at a time
#      (as two one-core machines would run them), then merge;
#   3. the merge of a 2,000-page PDF in four parts (bench_shards).
# Prints the times, the ratio of 2 to 1 (goal: at most 1.1) and the time per
# image.
#
#   bench/bench_shards.sh [PEOPLE]     (default 40: composites of 24-megapixel photos)
#
# BUILD names the Release build folder (default build-bench-shards).
set -euo pipefail

PEOPLE=${1:-40}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench-shards}

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELBO_SANITIZE=OFF -DZELBO_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j"${JOBS:-2}" --target zelbo-cli make_export_job bench_shards >/dev/null
CLI=$BUILD/src/zelbo-cli

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen ZELBO_DOCUMENTS=$WORK/docs
"$BUILD/bench/make_export_job" "$WORK/one" "$PEOPLE" >/dev/null
cp -a "$WORK/one" "$WORK/many"
ONE=$(ls -d "$WORK"/one/*/)
MANY=$(ls -d "$WORK"/many/*/)

now() { date +%s.%N; }

t0=$(now)
"$CLI" export "$ONE" --threads 2 --quiet >/dev/null
t1=$(now)
printf '%s\n' 0 1 2 3 | xargs -P 2 -I{} "$CLI" export "$MANY" --shard {}/4 --threads 1 --quiet >/dev/null
t2=$(now)
"$CLI" merge "$MANY" >/dev/null
t3=$(now)

images=$(find "$ONE/Export" -type f -size +0 | wc -l)
awk -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" -v n="$images" 'BEGIN {
  one = b - a; parts = c - b; merge = d - c
  printf "images: %d\n", n
  printf "one export, 2 workers:          %7.2f s (%.3f s per image)\n", one, one / n
  printf "4 parts, 1 worker, 2 at a time: %7.2f s (ratio %.3f, goal <= 1.1)\n", parts, parts / one
  printf "merge of the 4 parts:           %7.2f s\n", merge
}'
echo "busy: $(cat /proc/loadavg)"
"$BUILD/bench/bench_shards" --pages 2000
