#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one of them.
#   scripts/fuzz.sh TARGET [SECONDS]     e.g. scripts/fuzz.sh fuzz_doc_file 300
# Run it at low priority (nice -n 19) beside builds; -print_final_stats gives
# the figures of a run at its end.
# The corpus grows in build-fuzz/corpus/TARGET; crashing inputs land in
# build-fuzz/artifacts/ and belong in tests/data/fuzz/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${ZELBO_BUILD_PACKAGES[@]}" clang libclang-rt-14-dev

target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-120}
# ZELBO_FUZZ_PREBUILT=1 runs the target as built (long runs while the tree changes).
if [ -z "${ZELBO_FUZZ_PREBUILT:-}" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELBO_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j2 --target "$target"
fi

corpus=build-fuzz/corpus/$target
mkdir -p "$corpus" build-fuzz/artifacts
seeds=()
[ -d "tests/data/fuzz/$target" ] && seeds+=("tests/data/fuzz/$target")
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0:malloc_limit_mb=2048
# Leaks inside the font and system libraries Qt loads are not ours.
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export QT_QPA_PLATFORM=offscreen
# A longer -timeout keeps a starved run on a loaded machine from counting as a hang.
exec "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
  -timeout="${ZELBO_FUZZ_TIMEOUT:-10}" -print_final_stats=1 \
  -artifact_prefix=build-fuzz/artifacts/ "$corpus" "${seeds[@]}"
