#!/usr/bin/env bash
# The debugger link's benchmark: builds the release machine and runs run.py
# (RUNS runs of each program, default 5).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF \
  -DVARNEL_BIN_DIR="$root/build/bin" >/dev/null
cmake --build build/release --target varnel >/dev/null
/usr/bin/python3 bench/debugger/run.py
