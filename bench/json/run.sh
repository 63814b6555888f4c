#!/usr/bin/env bash
# Builds the release programs and times GetJSON of a generated 50 MB file
# (nested objects and arrays, numbers, Cyrillic strings) and AsJSON of the
# result: in C++, from a script through vprun, and with Python 3's
# json.loads and json.dumps on the same file.  Then the whole of walk.pas
# (read, parse, read fields of every record by name, build and write an
# array of floats) against walk.py, and its instructions a record under
# callgrind on a 1 MB file.  Writes the figures into the "JSON" section of
# bench/components.md.
#   bench/json/run.sh [MEGABYTES]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
size="${1:-50}"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target jsonbench vprun >/dev/null
bin="$root/build/release/bin"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 bench/json/gen.py "$work/bench.json" "$size"
"$bin/jsonbench" "$work/bench.json" 5 >"$work/ours.txt"

# A script's run (compile, read the file, GetJSON, free) less the same run
# without GetJSON is its parse; with AsJSON added, the difference is its
# write.
cp bench/json/parse.pas "$work/write.pas"
sed -e 's/  Print(Length(J.AsJSON));//' bench/json/parse.pas >"$work/parse.pas"
sed -e 's/  J := GetJSON(Text);/  J := nil;/' -e 's/  Print(Length(J.AsJSON));/  Print(Length(Text));/' \
  bench/json/parse.pas >"$work/empty.pas"
best() {
  local best=1000000
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    (cd "$work" && "$bin/vprun" "$1" >/dev/null)
    end=$(date +%s.%N)
    best=$(python3 -c "print(min($best, $end - $start))")
  done
  echo "$best"
}
cp bench/json/walk.pas bench/json/walk.py "$work/"
script_walk=$(best walk.pas)
python_walk=$(
  best_py=1000000
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    (cd "$work" && python3 walk.py >/dev/null)
    end=$(date +%s.%N)
    best_py=$(python3 -c "print(min($best_py, $end - $start))")
  done
  echo "$best_py"
)
mkdir "$work/small"
python3 bench/json/gen.py "$work/small/bench.json" 1
records=$(python3 -c "import json,sys; print(len(json.load(open(sys.argv[1]))))" "$work/small/bench.json")
instructions() {
  (cd "$work/small" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
}
walk_ir=$(instructions "$bin/vprun" ../walk.pas)
empty_ir=$(instructions "$bin/vprun" ../empty.pas)
script_write=$(best write.pas)
script_parse=$(best parse.pas)
script_empty=$(best empty.pas)

python3 - "$work" "$size" "$(nproc)" "$root/bench/components.md" "$script_write" "$script_parse" "$script_empty" \
  "$script_walk" "$python_walk" "$records" "$walk_ir" "$empty_ir" <<'PY'
import datetime, json, os, sys, time
work, size, cores, readme, wrote, parsed, empty, walked, py_walked, records, walk_ir, empty_ir = sys.argv[1:]
per_record = (int(walk_ir) - int(empty_ir)) / int(records)
ours = dict(line.rstrip('\n').split('\t', 1) for line in open(os.path.join(work, 'ours.txt')))
text = open(os.path.join(work, 'bench.json'), encoding='utf-8').read()
loads = dumps = 1e9
for _ in range(5):
    start = time.perf_counter(); data = json.loads(text); loads = min(loads, time.perf_counter() - start)
    start = time.perf_counter(); json.dumps(data, ensure_ascii=False); dumps = min(dumps, time.perf_counter() - start)
script_parse = float(parsed) - float(empty)
script_write = float(wrote) - float(parsed)
mb = len(text.encode('utf-8')) / 1048576
section = f"""## JSON

`bench/json/run.sh` ({datetime.date.today()}, {cores} cores, release build): a generated file of
{mb:.1f} MB (an array of records with nested objects and arrays, integers, floats, Booleans,
nulls and Cyrillic strings), best of several runs, seconds.

| work | ours (C++) | ours (script) | Python 3 `json` |
|---|---|---|---|
| parse (`GetJSON` / `json.loads`) | {float(ours['parse']):.3f} | {script_parse:.3f} | {loads:.3f} |
| write (`AsJSON` / `json.dumps`) | {float(ours['write']):.3f} | {script_write:.3f} | {dumps:.3f} |
| read every value once after parsing | {float(ours['walk']):.3f} | | |

The whole of `walk.pas` (read the file, `GetJSON`, for every record
`Floats['price']`, `Arrays['tags'].Count`, `Objects['address'].Integers['house']`,
the years of `history` through `Items[i]`, a new array of computed floats
and its `AsJSON`) against `walk.py` doing the same with `json`: ours
{float(walked):.3f} s, Python {float(py_walked):.3f} s.  Under callgrind on a
1 MB file ({records} records): {per_record:,.0f} instructions a record for all
of that past reading the file (freeing the tree included).

`GetJSON` checks and reads the whole text (simdjson); arrays and objects
make the objects of their items when a script first reads them, so the
last row is the price of touching everything.  The script figures are whole
`vprun` runs less a run that only reads the file (the parse includes freeing
the tree).
"""
sys.path.insert(0, os.path.dirname(os.path.abspath(readme)))
from readme_section import put_section
put_section(readme, section)
print(section)
PY
