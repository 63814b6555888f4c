#!/usr/bin/env bash
# Builds the release programs and times 100 000 mixed primitives (a filled
# rectangle, a line, a text, in turn) on a 512 x 512 bitmap: from a script
# (canvas.pas in a project run by varnel, headless), with Python 3 and
# pycairo making the same calls (canvas.py), and in C++ through TCanvas
# against Cairo and Pango called directly (canvasbench).  Whole runs,
# process start included, best of RUNS (default 5).  Writes the figures into
# the "Canvas" section of bench/components.md.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target canvasbench varnel >/dev/null
bin="$root/build/release/bin"
runs="${RUNS:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work/canvas.xml" bench/canvas/canvas.pas <<'PY'
import sys
code = open(sys.argv[2], encoding='utf-8').read()
open(sys.argv[1], 'w', encoding='utf-8').write(
    '<?xml version="1.0" encoding="UTF-8"?>\n<VelmoEngineApp><Metadata><Main><Code><![CDATA['
    + code + ']]></Code></Main></Metadata></VelmoEngineApp>\n')
PY
best() {
  local best=1000000
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    best=$(python3 -c "print(min($best, $end - $start))")
  done
  echo "$best"
}
script=$(HOME="$work" DISPLAY= best "$bin/varnel" "$work/canvas.xml")
python=$(best /usr/bin/python3 bench/canvas/canvas.py)
"$bin/canvasbench" "$runs" >"$work/cpp.txt"

python3 - "$(nproc)" "$root/bench/components.md" "$script" "$python" "$work/cpp.txt" <<'PY'
import datetime, os, sys
cores, readme, script, python, cpp = sys.argv[1:]
ours = dict(line.rstrip('\n').split('\t', 1) for line in open(cpp))
canvas, direct = float(ours['canvas']), float(ours['direct'])
section = f"""## Canvas

`bench/canvas/run.sh` ({datetime.date.today()}, {cores} cores, release build): 100 000 mixed
primitives on a 512 x 512 bitmap (a filled rectangle, a line, a text of the
ten texts "Text 0".."Text 9", in turn), best of several runs, seconds.

| run | seconds | ratio |
|---|---|---|
| script (`canvas.pas`, varnel headless, whole run) | {float(script):.3f} | {float(script) / float(python):.2f} of Python |
| Python 3 with pycairo (`canvas.py`, whole run) | {float(python):.3f} | |
| C++ through `TCanvas` (`canvasbench`) | {canvas:.3f} | {canvas / direct:.2f} of direct |
| C++ with Cairo and Pango directly | {direct:.3f} | |

Targets: the script faster than Python with pycairo, `TCanvas` within 1.25
times the direct calls.  pycairo has no Pango: its texts go through Cairo's
own text calls.  The canvas keeps the layouts of recent texts, draws lines
of one pixel itself and fills without antialiasing (the platform's pixel
rules); the direct program sets one layout's text for each call.
"""
sys.path.insert(0, os.path.dirname(os.path.abspath(readme)))
from readme_section import put_section
put_section(readme, section)
print(section)
PY
