#!/usr/bin/env bash
# Builds the release reportbench and times a report of 10 000 records (200
# A4 pages) prepared and written as PDF, against the same document drawn by
# Python 3 with reportlab (report.py); best of RUNS (default 5).  Checks the
# page counts with pdfinfo and writes the figures into the "Report" section
# of bench/components.md.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target reportbench >/dev/null
bin="$root/build/release/bin"
runs="${RUNS:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/reportbench" "$work/ours.pdf" "$runs" >"$work/ours.txt"
best=1000000
for _ in $(seq "$runs"); do
  t=$(/usr/bin/python3 bench/report/report.py "$work/reportlab.pdf" | cut -f1)
  best=$(python3 -c "print(min($best, $t))")
done
ours_pages=$(pdfinfo "$work/ours.pdf" | awk '/^Pages:/ {print $2}')
rl_pages=$(pdfinfo "$work/reportlab.pdf" | awk '/^Pages:/ {print $2}')

python3 - "$(nproc)" "$root/bench/components.md" "$work/ours.txt" "$best" "$ours_pages" "$rl_pages" <<'PY'
import datetime, os, sys
cores, readme, ours_file, python, ours_pages, rl_pages = sys.argv[1:]
ours = dict(line.rstrip('\n').split('\t', 1) for line in open(ours_file))
total, python = float(ours['total']), float(python)
load = os.getloadavg()[0]
section = f"""## Report

`bench/report/run.sh` ({datetime.date.today()}, release build, {cores} processor(s) for
it, load average {load:.1f} while it ran; `taskset -c 7 bench/report/run.sh`
keeps both on one processor): a report of 10 000 records (page header, a data band of
three framed texts, page footer with the page number) prepared and written
as PDF, against the same document drawn by Python 3 with reportlab; best of
several runs, seconds.

| run | seconds | pages |
|---|---|---|
| ours: preparing | {float(ours['prepare']):.3f} | |
| ours: PDF (our writer, Pango, HarfBuzz) | {float(ours['pdf']):.3f} | |
| ours: total | {total:.3f} ({total / python:.2f} of reportlab) | {ours_pages} |
| Python 3 with reportlab | {python:.3f} | {rl_pages} |

Target: ours faster than reportlab.  Our texts are shaped by HarfBuzz
through Pango (kerning, any script) and the fonts embedded as subsets;
reportlab places its strings with the font's widths.  Instruction counts,
which the load does not move, are in "Report: where the time goes".
"""
sys.path.insert(0, os.path.dirname(os.path.abspath(readme)))
from readme_section import put_section
put_section(readme, section)
print(section)
PY
