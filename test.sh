#!/usr/bin/env bash
# Builds Zelbo with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-test/ and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
bash scripts/ensure-packages.sh "${ZELBO_BUILD_PACKAGES[@]}" "${ZELBO_TEST_PACKAGES[@]}"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/zelbo-ccache}"
# Paths below the checkout's parent are hashed relative to it, so a fresh
# clone elsewhere still finds what an earlier build compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
# The build folder is not hashed either, so a clone in another place finds
# what another checkout compiled (only debug paths differ).
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELBO_SANITIZE=ON \
  -DZELBO_BUILD_TESTS=ON -DZELBO_BUILD_BENCH=ON >/dev/null
cmake --build build-test

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd build-test
ctest --output-on-failure --timeout 600 -j "$(nproc)"
