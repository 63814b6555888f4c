#!/usr/bin/env bash
# Builds the release stretchbench and times one stretched memo of 1000, 2000
# and 4000 short lines prepared over as many A4 pages as it needs (best of
# RUNS, default 3); the time should grow as the text does.  Writes the
# figures into the "Report: a stretched memo over pages" section of
# bench/README.md.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target stretchbench >/dev/null
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$root/build/release/bin/stretchbench" "${RUNS:-3}" 1000 2000 4000 >"$out"

python3 - "$(nproc)" "$root/bench/README.md" "$out" <<'PY'
import datetime, os, sys
cores, readme, out = sys.argv[1:]
rows = [line.split('\t') for line in open(out).read().split('\n') if line]
first = float(rows[0][1])
table = '\n'.join(f"| {n} | {float(t):.3f} | {float(t) / first:.1f} | {p} |" for n, t, p in rows)
load = os.getloadavg()[0]
section = f"""## Report: a stretched memo over pages

`bench/report/stretch.sh` ({datetime.date.today()}, release build, {cores} processor(s), load
average {load:.1f}): one stretched memo of short lines in a stretched band,
prepared over as many A4 pages as it needs (each page's cut lays out the
lines near it only); best of several runs.

| lines | seconds | times the first | pages |
|---|---|---|---|
{table}

Target: linear (twice the lines, about twice the time).  Before the cut
laid out only its page's lines, 500, 2 000 and 4 000 lines took 0.27, 7.9
and 54.9 seconds (each cut laid out the whole rest again).
"""
sys.path.insert(0, os.path.dirname(os.path.abspath(readme)))
from readme_section import put_section
put_section(readme, section)
print(section)
PY
