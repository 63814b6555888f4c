#!/usr/bin/env bash
# Builds the release stretchbench and times one stretched memo of 1000, 2000
# and 4000 short lines prepared over as many A4 pages as it needs (best of
# RUNS, default 3; and the instructions of one run under callgrind); the
# work should grow as the text does.  Writes the figures into the "Report:
# a stretched memo over pages" section of bench/components.md.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target stretchbench >/dev/null
out="$(mktemp)"
work="$(mktemp -d)"
trap 'rm -f "$out"; rm -rf "$work"' EXIT
bin="$root/build/release/bin/stretchbench"
"$bin" "${RUNS:-3}" 1000 2000 4000 >"$out"
# The instructions of a run, which the load does not move.
for n in 1000 2000 4000; do
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.$n" "$bin" 1 "$n" 2>&1 >/dev/null |
    awk '/I +refs:/ {gsub(",", "", $NF); print $NF}' >"$work/ir.$n"
done

python3 - "$(nproc)" "$root/bench/components.md" "$out" "$work" <<'PY'
import datetime, os, sys
cores, readme, out, work = sys.argv[1:]
rows = [line.split('\t') for line in open(out).read().split('\n') if line]
irs = [int(open(os.path.join(work, 'ir.' + n)).read()) for n, _, _ in rows]
lines = []
for i, (n, t, p) in enumerate(rows):
    times = f" ({irs[i] / irs[i - 1]:.1f} times)" if i else ""
    lines.append(f"| {int(n):,} | {float(t):.3f} | {irs[i] / 1e9:.2f} G{times} | {p} |".replace(',', ' '))
table = '\n'.join(lines)
load = os.getloadavg()[0]
section = f"""## Report: a stretched memo over pages

`bench/report/stretch.sh` ({datetime.date.today()}, release build, {cores} processors shared,
load average {load:.0f} while it ran): one stretched memo of short lines in a
stretched band, prepared over as many A4 pages as it needs; best of three
runs, seconds, and the instructions of the whole process
(`valgrind --tool=callgrind build/release/bin/stretchbench 1 N`), which the
load does not move.

| lines | seconds | instructions | pages |
|---|---|---|---|
{table}

Target: linear (twice the lines, about twice the work).  Each page's cut
lays out the lines near it only (a part of whole paragraphs, grown until a
line in it does not fit), and the rest keeps the height it had; before, each
cut laid out the whole rest again and measured it once more: 500, 2 000
and 4 000 lines took 0.27, 7.9 and 54.9 seconds.
"""
sys.path.insert(0, os.path.dirname(os.path.abspath(readme)))
from readme_section import put_section
put_section(readme, section)
print(section)
PY
