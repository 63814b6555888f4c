#!/usr/bin/env bash
# Builds the release programs and times a line chart of 1 000 000 points and
# a bar chart of 100 categories drawn into 800 x 600 PNG files: ours
# (chartbench, through TChart and TCanvas) against matplotlib with its Agg
# backend (chart.py), best of RUNS (default 5), and our line chart at
# 250 000, 500 000 and 1 000 000 points (time linear in the points).  Writes
# the figures into the "Charts" section of bench/components.md.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target chartbench >/dev/null
bin="$root/build/release/bin"
runs="${RUNS:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"

"$bin/chartbench" "$runs" >"$work/ours.txt"
/usr/bin/python3 bench/chart/chart.py "$runs" >"$work/theirs.txt"
for n in 250000 500000 1000000; do
  printf '%s\t%s\n' "$n" "$("$bin/chartbench" "$runs" "$n" | cut -f2-)"
done >"$work/scale.txt"

python3 - "$(nproc)" "$root/bench/components.md" "$work/ours.txt" "$work/theirs.txt" "$work/scale.txt" <<'PY'
import datetime, os, sys
cores, readme, ours, theirs, scale = sys.argv[1:]
read = lambda f: dict((k, float(v)) for k, v in (l.rstrip('\n').split('\t') for l in open(f)))
o, t = read(ours), read(theirs)
rows = [l.rstrip('\n').split('\t') for l in open(scale)]
scaling = "\n".join(f"| {int(n):,} | {float(s):.3f} | {float(d):.3f} | {float(d) / int(n) * 1e6:.3f} |".replace(",", " ")
                    for n, s, d in rows)
section = f"""## Charts

`bench/chart/run.sh` ({datetime.date.today()}, {cores} cores, release build): an 800 x 600
PNG of a line chart of 1 000 000 points and of a bar chart of 100
categories, from the first point added to the file written, best of several
runs, seconds; against matplotlib's Agg backend drawing the same.

| chart | ours | matplotlib | ratio |
|---|---|---|---|
| line, 1 000 000 points | {o['line']:.3f} | {t['line']:.3f} | {o['line'] / t['line']:.2f} |
| bar, 100 categories | {o['bar']:.3f} | {t['bar']:.3f} | {o['bar'] / t['bar']:.2f} |

Our line chart by its number of points: the whole run (mostly filling the
list of points), and the drawing with the PNG file alone, which hardly
grows with the points (those of one pixel column are merged before they
reach the canvas, so the canvas gets a few segments per column whatever
their number):

| points | whole, seconds | drawing, seconds | drawing, microseconds per point |
|---|---|---|---|
{scaling}
"""
sys.path.insert(0, os.path.dirname(os.path.abspath(readme)))
from readme_section import put_section
put_section(readme, section)
print(section)
PY
