#!/usr/bin/env bash
# Builds the release program and times the formula texts that once cost
# the square of their length (bench/sheet/formulabench.cpp): an XLSX shared
# formula of many quotes read for 100 cells, a formula of many quotes
# written as ODS and as Excel 2003 XML, and Excel 2003 XML read with many
# "R[" that close nothing; each at three lengths doubling.
#   bench/sheet/formulas.sh [RUNS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target formulabench >/dev/null
"$root/build/release/bin/formulabench" "${1:-3}"
