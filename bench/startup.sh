#!/usr/bin/env bash
# The start-up check: the instructions of the release vprun running the
# empty program (bench/empty.pas), counted by callgrind, against a limit
# (LIMIT, in millions; default 10).  Prints the count and exits 1 above the
# limit, so that units added to the machine keep its start-up in view.
# VPRUN=path checks another vprun; builds the release vprun when it is
# missing or BUILD=1.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
limit="${LIMIT:-10}"
vprun="${VPRUN:-$root/build/bin/vprun}"
if [ -z "${VPRUN:-}" ] && { [ ! -x "$vprun" ] || [ "${BUILD:-0}" = 1 ]; }; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF \
    -DVARNEL_BIN_DIR="$root/build/bin" >/dev/null
  cmake --build build/release --target vprun >/dev/null
fi
count=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$vprun" bench/empty.pas 2>&1 >/dev/null |
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
millions=$(awk -v n="$count" 'BEGIN { printf "%.2f", n / 1e6 }')
if awk -v n="$count" -v l="$limit" 'BEGIN { exit !(n > l * 1e6) }'; then
  echo "start-up: $millions M instructions, above the limit of $limit M"
  exit 1
fi
echo "start-up: $millions M instructions (limit $limit M)"
