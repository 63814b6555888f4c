#!/usr/bin/env bash
# Measures programs of this folder against their peers, in instructions and
# wall time: bench/peers.sh NAME[:ARGS]...  For each NAME it runs NAME.pas in
# the release vprun, NAME.lua in Lua 5.4, NAME.py in Python 3 (/usr/bin/python3)
# and NAME.pp compiled by fpc -O2 (the peers whose files exist), each with
# ARGS (comma-separated) as its arguments (`wordcount:100000`,
# `tak:24,14,6`: the programs take their size from the last argument),
# checks that they print the same, and prints the instructions of one run (callgrind;
# INSTR=0 skips them), the median wall time of RUNS runs (default 7,
# process start included) and the peak resident memory of one run.  For
# `objects` it also prints the memory per object: the peak above that of
# the runner's empty program (bench/empty.*), over the 1 000 000 objects.
# VPRUN=path runs another vprun (a build to compare with).  Builds vprun
# when it is missing or BUILD=1.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
runs="${RUNS:-7}"
python=/usr/bin/python3
vprun="${VPRUN:-$root/build/bin/vprun}"
if [ -z "${VPRUN:-}" ] && { [ ! -x "$vprun" ] || [ "${BUILD:-0}" = 1 ]; }; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF \
    -DVARNEL_BIN_DIR="$root/build/bin" >/dev/null
  cmake --build build/release --target vprun >/dev/null
fi
work="$(mktemp -d)"
# shellcheck source=bench/entries.sh
source "$root/bench/entries.sh"
trap 'rm -rf "$work"' EXIT

# median_ms OUTFILE COMMAND...: the median wall time in milliseconds; the
# output of the first run goes to OUTFILE.
median_ms() {
  local out="$1" start end i
  shift
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    if ((i == 0)); then "$@" >"$out"; else "$@" >/dev/null; fi
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
  done | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

# instructions COMMAND...: the instructions of one run, in millions.
instructions() {
  [ "${INSTR:-1}" = 1 ] || { echo -; return; }
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | awk '{ printf "%.1f", $1 / 1e6 }'
}

# peak_kb COMMAND...: the peak resident memory of one run in KB.
peak_kb() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}

printf "%-24s %-8s %12s %9s %9s\n" program runner "M instr" "median ms" "peak KB"
for entry in "$@"; do
  split_entry "$entry" "$work"
  declare -a runners=("vprun:$vprun bench/$name.pas")
  [ -f "bench/$name.lua" ] && runners+=("lua:lua5.4 bench/$name.lua")
  [ -f "bench/$name.py" ] && runners+=("python:$python bench/$name.py")
  if [ -f "bench/$name.pp" ]; then
    fpc -O2 -FU"$work" -o"$work/$name.fpc" "bench/$name.pp" >/dev/null
    runners+=("fpc:$work/$name.fpc")
  fi
  declare -A empty=([vprun]="$vprun bench/empty.pas" [lua]="lua5.4 bench/empty.lua" [python]="$python bench/empty.py")
  if [ "$name" = objects ] && [ -f bench/empty.pp ]; then
    fpc -O2 -FU"$work" -o"$work/empty.fpc" bench/empty.pp >/dev/null
    empty[fpc]="$work/empty.fpc"
  fi
  for r in "${runners[@]}"; do
    label="${r%%:*}"
    read -ra cmd <<<"${r#*:}"
    cmd+=("${args[@]}")
    ms=$(median_ms "$out.$label.out" "${cmd[@]}")
    same=""
    cmp -s "$out.$label.out" "$out.vprun.out" || same="  (output differs!)"
    peak=$(peak_kb "${cmd[@]}")
    printf "%-24s %-8s %12s %9s %9s%s\n" "$entry" "$label" "$(instructions "${cmd[@]}")" "$ms" "$peak" "$same"
    if [ "$name" = objects ]; then
      read -ra base <<<"${empty[$label]}"
      awk -v a="$peak" -v b="$(peak_kb "${base[@]}")" \
        'BEGIN { printf "%-24s %-8s %.1f bytes per object\n", "", "", (a - b) * 1024 / 1e6 }'
    fi
  done
  unset runners empty args
done
echo "($(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg), $(date +%Y-%m-%d))"
