#!/usr/bin/env bash
# Runs the script core's benchmark: builds the release vprun, runs each
# program of this folder (or those named: bench/run.sh NAME[:ARGS]..., the
# table alone) in our dialect (NAME.pas), in Lua 5.4 (NAME.lua) and
# in Python 3 (NAME.py, Debian's /usr/bin/python3), checks that the three
# print the same, and prints the best wall time of RUNS runs (default 5) of
# each with the ratios to the peers.  Then the derived figures: the cost of
# one host-routine call, the growth of string building from 100 000 to
# 200 000 pieces, writes into an object's array field against a global
# array, SetLength to 100 MB, the peak resident memory of bintrees in the three, the
# compile time of a generated 16 000-line program (the compiler's own
# figure) and the peak resident memory of compiling a generated 100 000-line
# one.  Installs lua5.4 and time when they are missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
runs="${RUNS:-5}"
python=/usr/bin/python3

need=()
command -v lua5.4 >/dev/null || need+=(lua5.4)
[ -x "$python" ] || need+=(python3)
[ -x /usr/bin/time ] || need+=(time)
if ((${#need[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF \
  -DVARNEL_BIN_DIR="$root/build/bin" >/dev/null
cmake --build build/release --target vprun >/dev/null
vprun="$root/build/bin/vprun"
work="$(mktemp -d)"
# shellcheck source=bench/entries.sh
source "$root/bench/entries.sh"
trap 'rm -rf "$work"' EXIT

# best_ms OUTFILE COMMAND...: the best wall time in milliseconds; the output
# of the first run goes to OUTFILE.
best_ms() {
  local out="$1" best="" start end ms i
  shift
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    if ((i == 0)); then "$@" >"$out"; else "$@" >/dev/null; fi
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    if [ -z "$best" ] || ((ms < best)); then best=$ms; fi
  done
  echo "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }

declare -A vp
printf "%-16s %9s %9s %9s %8s %8s\n" program "vprun ms" "lua ms" "python ms" "/lua" "/python"
# A program without a Lua version (strroutines: the built-in string
# routines) is compared with Python alone.
# NAME:ARGS runs NAME with ARGS (comma-separated) as its arguments; the
# programs take their size from the last one.
all=0
[ "$#" -gt 0 ] || { all=1; set -- fib loops strbuild:100000 strbuild:200000 qsort methods hostcalls parse lineloop bintrees \
  sieve nbody strroutines globalarray fieldarray setlen raise1 raise5 badint; }
for entry in "$@"; do
  split_entry "$entry" "$work"
  vp[$entry]=$(best_ms "$out.vp" "$vprun" bench/$name.pas "${args[@]}")
  lua=0
  if [ -f bench/$name.lua ]; then lua=$(best_ms "$out.lua" lua5.4 bench/$name.lua "${args[@]}"); fi
  py=$(best_ms "$out.py" "$python" bench/$name.py "${args[@]}")
  same=""
  if { [ -f bench/$name.lua ] && ! cmp -s "$out.vp" "$out.lua"; } || ! cmp -s "$out.vp" "$out.py"; then
    same="  (outputs differ!)"
  fi
  printf "%-16s %9s %9s %9d %8s %8s%s\n" "$entry" "${vp[$entry]}" "$( ((lua)) && echo "$lua" || echo -)" "$py" \
    "$( ((lua)) && ratio "${vp[$entry]}" "$lua" || echo -)" "$(ratio "${vp[$entry]}" "$py")" "$same"
done
# The derived figures below need the whole set.
[ "$all" = 1 ] || exit 0

base=$(best_ms /dev/null "$vprun" bench/hostcalls_base.pas)
echo
# (a - b) milliseconds over a million calls is (a - b) nanoseconds a call.
echo "host-routine call: $((vp[hostcalls] - base)) ns" \
  "(1 000 000 calls: ${vp[hostcalls]} ms, the same loop without the call: $base ms)"
echo "string building, 200 000 / 100 000 pieces: $(ratio "${vp[strbuild:200000]}" "${vp[strbuild:100000]}")"
echo "a million writes into an object's array field / into a global array: $(ratio "${vp[fieldarray]}" "${vp[globalarray]}")"
empty=$(best_ms /dev/null "$vprun" bench/empty.pas)
echo "SetLength to 100 MB and back: $((vp[setlen] - empty)) ms (the program ${vp[setlen]} ms, an empty one $empty ms)"

# peak_kb COMMAND...: the peak resident memory of one run, in KB.
peak_kb() { /usr/bin/time -f "%M" -o "$work/peak" "$@" >/dev/null && cat "$work/peak"; }
echo "bintrees peak memory: vprun $(peak_kb "$vprun" bench/bintrees.pas) KB," \
  "lua $(peak_kb lua5.4 bench/bintrees.lua) KB, python $(peak_kb "$python" bench/bintrees.py) KB"

"$python" bench/gen_program.py 16000 >"$work/big.pas"
best=""
for ((i = 0; i < runs; i++)); do
  s=$("$vprun" --listen --check "$work/big.pas" | sed -n 's/.*(\([0-9.]*\) сек).*/\1/p')
  ms=$(awk -v s="$s" 'BEGIN { printf "%d", s * 1000 }')
  if [ -z "$best" ] || ((ms < best)); then best=$ms; fi
done
echo "compiling $(wc -l <"$work/big.pas") lines: $best ms"
"$python" bench/gen_program.py 100000 >"$work/huge.pas"
echo "compiling $(wc -l <"$work/huge.pas") lines: peak memory $(peak_kb "$vprun" --check "$work/huge.pas") KB"
echo "($(nproc) cores, $(date +%Y-%m-%d))"
