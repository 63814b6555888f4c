#!/usr/bin/env bash
# Builds the release benchmark TARGET and runs it with RUNS runs (default
# DEFAULT_RUNS) on the display, or on an Xvfb of its own when there is none.
#   bench/run-on-display.sh TARGET DEFAULT_RUNS [ARGS...]   (ARGS follow RUNS)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/bin" >/dev/null
cmake --build build/release --target "$1" >/dev/null
if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  exec "build/bin/$1" "${RUNS:-$2}" "${@:3}"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "build/bin/$1" "${RUNS:-$2}" "${@:3}"
