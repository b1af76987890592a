#!/usr/bin/env bash
# Times the platform client on loopback against the fake platform server:
#   1. "zelbo-cli platform import" of N photos of SIZE_MB each, beside curl
#      fetching the same files with 8 parallel transfers, REPEAT times in
#      turn (default 1; on a busy machine take 5 and read the medians);
#   2. the same with 10 % of the photos failing their first request (curl
#      and the import each fetch them in a second pass), checking every file;
#   3. the upload of the N files through the client (bench_platform);
#   4. the peak memory (resident) of an import of BIG_N photos of BIG_MB
#      each (defaults 50 and 50) with the client's 8 workers; BIG_N=0 skips it,
#      SKIP_SPEED=1 runs it alone, ONLY_IMPORT=1 skips 2 and 3.
#
#   bench/bench_import.sh [N] [SIZE_MB]      (defaults 500 and 4)
#
# BUILD names the Release build folder (default build-bench-platform); CLI
# and SERVER may point at other binaries. Everything stays on 127.0.0.1 and
# the server is stopped at the end.
set -euo pipefail

N=${1:-500}
SIZE_MB=${2:-4}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench-platform}

# The fake server lives with the tests, so the test tree is configured too.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELBO_SANITIZE=OFF \
  -DZELBO_BUILD_TESTS=ON -DZELBO_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j"${JOBS:-2}" --target zelbo-cli zelbo_fake_platform_server bench_platform >/dev/null
CLI=${CLI:-$BUILD/src/zelbo-cli}
SERVER=${SERVER:-$BUILD/tests/zelbo_fake_platform_server}
BENCH=${BENCH:-$BUILD/bench/bench_platform}

WORK=$(mktemp -d)
SERVER_PID=
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

make_photos() { # $1: folder, $2: count, $3: MB each
  echo "Making $2 photos of $3 MB in $1 ..."
  mkdir -p "$1"
  python3 - "$1" "$2" "$3" <<'EOF'
import os, sys
folder, n, mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
block = os.urandom(mb * 1024 * 1024)
for i in range(n):
    # Each file differs in its first bytes, so every checksum differs.
    with open(os.path.join(folder, "IMG_%05d.jpg" % i), "wb") as f:
        f.write(b"%08d" % i + block[8:])
EOF
}
[ "${SKIP_SPEED:-0}" = 0 ] && make_photos "$WORK/photos" "$N" "$SIZE_MB"

start_server() {
  [ -n "$SERVER_PID" ] && { kill "$SERVER_PID"; wait "$SERVER_PID" 2>/dev/null || true; }
  "$SERVER" "${PHOTOS:-$WORK/photos}" "$@" >"$WORK/server.out" &
  SERVER_PID=$!
  # It reads every photo once for its checksum first: large sets take a while.
  for _ in $(seq 1800); do grep -q '^PORT ' "$WORK/server.out" 2>/dev/null && break; sleep 0.1; done
  PORT=$(awk '/^PORT /{print $2}' "$WORK/server.out")
  [ -n "$PORT" ] || { echo "the fake server did not start" >&2; exit 1; }
  export ZELBO_GP_URL_AUTH=http://127.0.0.1:$PORT/auth ZELBO_GP_URL_API=http://127.0.0.1:$PORT
  export ZELBO_GP_URL_UPLOAD=http://127.0.0.1:$PORT/upload ZELBO_BENCH_GP_URL=http://127.0.0.1:$PORT
}

export ZELBO_DOCUMENTS=$WORK/docs ZELBO_GP_USER=photographer ZELBO_GP_PASSWORD=s3cret-Pass
export ZELBO_GP_CLIENT_ID=client123 ZELBO_GP_CLIENT_SECRET=0123456789abcdef0123456789abcdef
unset DBUS_SESSION_BUS_ADDRESS

now() { date +%s.%N; }
seconds() { python3 -c "print('%.2f' % ($2 - $1))"; }

# Every photo of the import folder must equal its source byte for byte.
verify_import() {
  python3 - "$WORK/photos" "$1/Import" "$N" <<'EOF'
import filecmp, os, re, sys
src, dst, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
got = {}
for name in os.listdir(dst):
    m = re.match(r"(IMG_\d{5})_\w+\.jpg$", name)
    if m: got[m.group(1)] = name
bad = [k for k in got if not filecmp.cmp(os.path.join(src, k + ".jpg"), os.path.join(dst, got[k]), shallow=False)]
print("  verified: %d of %d photos present, %d differ" % (len(got), n, len(bad)))
sys.exit(0 if len(got) == n and not bad else 1)
EOF
}

curl_all() { # $1: output folder; fetches every photo not there yet
  local out=$1
  mkdir -p "$out"
  : >"$WORK/curl.cfg"
  for i in $(seq 0 $((N - 1))); do
    f=$(printf '%s/IMG_%05d.jpg' "$out" "$i")
    [ -s "$f" ] && continue
    printf 'url = "http://127.0.0.1:%s/files/photo-%05d"\noutput = "%s"\n' "$PORT" "$i" "$f" >>"$WORK/curl.cfg"
  done
  curl --no-progress-meter --fail --remove-on-error --parallel --parallel-max 8 -K "$WORK/curl.cfg" 2>/dev/null
}

median() { python3 -c 'import statistics, sys; print("%.2f" % statistics.median(map(float, sys.argv[1:])))' "$@"; }

import_run() { # $1: label
  local job
  job=$("$CLI" job new "$WORK" "Import $1" | tail -1)
  LAST_JOB=$job
  "$CLI" platform link "$job" 1 >/dev/null
  local t0 t1 rc=0
  t0=$(now)
  "$CLI" platform import "$job" --quiet >"$WORK/import.out" || rc=$?
  t1=$(now)
  IMPORT_S=$(seconds "$t0" "$t1")
  echo "  zelbo-cli platform import: ${IMPORT_S} s (exit $rc: $(cat "$WORK/import.out"))"
  verify_import "$job"
}

if [ "${SKIP_SPEED:-0}" = 0 ]; then
echo "== 1. import of $N x $SIZE_MB MB, ${REPEAT:-1} time(s) in turn with curl"
start_server
CURLS=() IMPORTS=()
for r in $(seq "${REPEAT:-1}"); do
  rm -rf "$WORK/curl1"
  t0=$(now); curl_all "$WORK/curl1"; t1=$(now); CURL_S=$(seconds "$t0" "$t1")
  echo "  curl --parallel-max 8:     ${CURL_S} s"
  import_run "plain $r"
  rm -rf "$LAST_JOB" # room on the disk
  python3 -c "print('  ratio import / curl: %.2f' % ($IMPORT_S / $CURL_S))"
  CURLS+=("$CURL_S") IMPORTS+=("$IMPORT_S")
done
CURL_S=$(median "${CURLS[@]}") IMPORT_S=$(median "${IMPORTS[@]}")
echo "  medians: curl ${CURL_S} s, import ${IMPORT_S} s, ratio $(python3 -c "print('%.2f' % ($IMPORT_S / $CURL_S))")"

if [ "${ONLY_IMPORT:-0}" = 0 ]; then
echo "== 2. the same with 10 % of the photos failing their first request"
start_server --fail-first-percent 10
# curl gets a second pass over what failed, as the import gets its passes.
t0=$(now); curl_all "$WORK/curl2" || curl_all "$WORK/curl2"; t1=$(now); CURL_S=$(seconds "$t0" "$t1")
echo "  curl, two passes:          ${CURL_S} s ($(ls "$WORK/curl2" | wc -l) files)"
import_run faults
python3 -c "print('  ratio import / curl: %.2f' % ($IMPORT_S / $CURL_S))"

echo "== 3. upload of $N x $SIZE_MB MB"
start_server
: >"$WORK/curl-up.cfg"
i=0
for f in "$WORK"/photos/*.jpg; do
  # "next" keeps each transfer's form to itself; "Expect:" spares the 100-continue pause.
  [ $i -gt 0 ] && echo 'next' >>"$WORK/curl-up.cfg"
  printf 'url = "http://127.0.0.1:%s/upload"\nform = "type=individual"\nform = "gallery_id=GID"\nform = "file=@%s"\noutput = "/dev/null"\nheader = "Authorization: Bearer tok-9f8e7d6c5b4a3210"\nheader = "Expect:"\nfail\nsilent\nshow-error\n' "$PORT" "$f" >>"$WORK/curl-up.cfg"
  i=$((i + 1))
done
# curl needs an existing album id: make one through the API.
GID=$(curl -s -X POST -H "Authorization: Bearer tok-9f8e7d6c5b4a3210" -H "Content-Type: application/json" \
  -d '{"name":"curl","description":"(Zelbo)","job_id":1}' "http://127.0.0.1:$PORT/v4/jobs/1/galleries" |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["resource_id"])')
sed -i "s/gallery_id=GID/gallery_id=$GID/" "$WORK/curl-up.cfg"
t0=$(now); curl --no-progress-meter --parallel --parallel-max 8 -K "$WORK/curl-up.cfg"; t1=$(now)
CURL_S=$(seconds "$t0" "$t1")
echo "  curl --parallel-max 8:     ${CURL_S} s"
# A fresh server for the client too, so that both start alike.
start_server
ZELBO_BENCH_GP_FOLDER=$WORK/photos "$BENCH" --benchmark_counters_tabular=true
fi # ONLY_IMPORT

fi # SKIP_SPEED

BIG_N=${BIG_N:-50}
BIG_MB=${BIG_MB:-50}
if [ "$BIG_N" -gt 0 ]; then
  echo "== 4. peak memory of an import of $BIG_N x $BIG_MB MB (8 workers)"
  rm -rf "$WORK/photos" "$WORK"/curl* # room on the disk
  make_photos "$WORK/big" "$BIG_N" "$BIG_MB"
  PHOTOS=$WORK/big start_server
  job=$("$CLI" job new "$WORK" "Import big" | tail -1)
  "$CLI" platform link "$job" 1 >/dev/null
  t0=$(now)
  /usr/bin/time -f "%M" -o "$WORK/rss" "$CLI" platform import "$job" --quiet >"$WORK/import.out" || true
  t1=$(now)
  echo "  zelbo-cli platform import: $(seconds "$t0" "$t1") s ($(cat "$WORK/import.out"))"
  echo "  peak resident memory: $(( $(tail -1 "$WORK/rss") / 1024 )) MB"
  echo "  files: $(ls "$job/Import" | wc -l) of $BIG_N"
fi
