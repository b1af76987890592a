#!/usr/bin/env bash
# Builds Zelbo (Release) into build/ and starts it. Without a display it runs
# the command-line program instead.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
bash scripts/ensure-packages.sh "${ZELBO_BUILD_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELBO_BUILD_TESTS=OFF -DZELBO_BUILD_BENCH=OFF >/dev/null
cmake --build build

# The working folder the program uses by default; a demo job is put there on
# the first start so that there is something to look at.
docs="$HOME/Documents"
if xdg=$(xdg-user-dir DOCUMENTS 2>/dev/null) && [ -n "$xdg" ] && [ "$xdg" != "$HOME" ]; then docs="$xdg"; fi
docs="${ZELBO_DOCUMENTS:-$docs}"
work="$docs/Zelbo"
demo="$work/Demo School"
if [ ! -e "$work/Zelbo.options" ] && [ ! -e "$demo/Job.ZelboJob" ]; then
  mkdir -p "$work"
  ./build/src/zelbo-cli demo "$work"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/src/zelbo "$@"
fi
echo "No display found; the desktop program needs one. Exporting the demo job with the command line instead:" >&2
if [ -e "$demo/Job.ZelboJob" ]; then
  ./build/src/zelbo-cli export "$demo"
  echo "The images are in \"$demo/Export\", the PDF of all pages in \"$demo\"." >&2
else
  ./build/src/zelbo-cli --help
fi
