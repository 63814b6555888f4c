#!/usr/bin/env bash
# The JSON walk (walk.pas) against its twins at three sizes: walk.py
# (Python 3's json), walk.lua (Lua 5.4 with lua-cjson) and walk.pp (Free
# Pascal's own fpjson with the float class the machine installs), each on
# a generated file of SIZES megabytes (default "1 5 25").  Prints the
# instructions of one run of each (callgrind, process start and reading
# the file included) and checks that the four print the same counts and
# sums (the last line, the length of the floats written as JSON, depends
# on each library's float format and is not compared).
#   bench/json/peers.sh [SIZES]
# VPRUN=path runs another vprun (a build to compare with).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
sizes="${1:-1 5 25}"
python=/usr/bin/python3
vprun="${VPRUN:-$root/build/bin/vprun}"
if [ -z "${VPRUN:-}" ] && [ ! -x "$vprun" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF \
    -DVARNEL_BIN_DIR="$root/build/bin" >/dev/null
  cmake --build build/release --target vprun >/dev/null
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fpc -O2 -FU"$work" -o"$work/walk.fpc" bench/json/walk.pp >/dev/null

# instructions COMMAND...: the instructions of one run (in the current
# folder), in millions; its output goes to the file $out.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/valgrind.log" "$@" >"$out"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind.log" | awk '{ printf "%.1f", $1 / 1e6 }'
}

printf "%-8s %10s %10s %10s %10s %8s\n" MB vprun python lua fpc "/python"
for size in $sizes; do
  dir="$work/$size"
  mkdir -p "$dir"
  "$python" bench/json/gen.py "$dir/bench.json" "$size"
  cd "$dir"
  out="$dir/vprun.out"; ours=$(instructions "$vprun" "$root/bench/json/walk.pas")
  out="$dir/python.out"; py=$(instructions "$python" "$root/bench/json/walk.py")
  out="$dir/lua.out"; lua=$(instructions lua5.4 "$root/bench/json/walk.lua")
  out="$dir/fpc.out"; fpc=$(instructions "$work/walk.fpc")
  cd "$root"
  same=""
  for peer in python lua fpc; do
    cmp -s <(head -5 "$dir/vprun.out") <(head -5 "$dir/$peer.out") || same="$same  ($peer's output differs!)"
  done
  printf "%-8s %10s %10s %10s %10s %8s%s\n" "$size" "$ours" "$py" "$lua" "$fpc" \
    "$(awk -v a="$ours" -v b="$py" 'BEGIN { printf "%.2f", a / b }')" "$same"
done
echo "($(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg), $(date +%Y-%m-%d))"
