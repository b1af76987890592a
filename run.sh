#!/usr/bin/env bash
# Builds Zelbo (Release) into build/ and starts it. Without a display it runs
# the command-line program instead.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
bash scripts/ensure-packages.sh "${ZELBO_BUILD_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELBO_BUILD_TESTS=OFF -DZELBO_BUILD_BENCH=OFF >/dev/null
cmake --build build

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/src/zelbo "$@"
fi
echo "No display found; the desktop program needs one. The command-line program is ready:" >&2
exec ./build/src/zelbo-cli --help
