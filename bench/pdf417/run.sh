#!/usr/bin/env bash
# Builds the release benchmark program and times encoding 10 000 PDF417
# symbols of 200 bytes (a text series and a binary series), from the text to
# the module matrix, with our encoder and with libzint (Debian's
# libzint-dev).  Writes the figures into the "PDF417" section of
# bench/components.md.
#   bench/pdf417/run.sh [SYMBOLS [BYTES]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
count="${1:-10000}"
bytes="${2:-200}"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target pdf417bench >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$root/build/release/bin/pdf417bench" "$count" "$bytes" 5 >"$work/figures.txt"

python3 - "$work/figures.txt" "$count" "$bytes" "$(nproc)" "$root/bench/components.md" <<'PY'
import datetime, os, subprocess, sys
figures, count, size, cores, readme = sys.argv[1:]
rows = {}
for line in open(figures):
    series, coder, seconds, modules, symbol_rows = line.split('\t')
    rows[(series, coder)] = (float(seconds), float(modules), float(symbol_rows))
count = int(count)
def row(series, label):
    cells = [label]
    for coder in ('ours', 'zint', 'zint-same'):
        seconds, modules, symbol_rows = rows[(series, coder)]
        cells.append(f"{seconds:.3f} ({seconds / count * 1e6:.1f} µs)")
        cells.append(f"{modules:.0f} x {symbol_rows:.0f}")
    return '| ' + ' | '.join(cells) + ' |'
section = f"""## PDF417

`bench/pdf417/run.sh` ({datetime.date.today()}, {cores} cores, release build): {count} symbols of
{size} bytes each, from the bytes to the module matrix, best of five runs: seconds (a symbol)
and the mean symbol, modules wide x rows.  Ours is `EncodePDF417` with its defaults (automatic
level, aspect ratio 0.5) and the bitmap freed; zint is libzint {{version}} (`ZBarcode_Create`,
`ZBarcode_Encode` in its binary data mode, `ZBarcode_Delete`), first with its own choice of
columns and level, then with the columns and level ours chose for each input.

| series | ours | our symbol | zint | zint's symbol | zint, our size | its symbol |
|---|---|---|---|---|---|---|
{row('text', 'text (words, numbers, punctuation)')}
{row('binary', 'binary bytes')}

Ours cuts the text by fixed rules (text runs, numeric runs of 13 digits or more, byte runs,
merged by their lengths); zint looks for the shortest mix of modes, so at the same columns and
level its binary symbols can come out with fewer rows.  Most of our time on binary data is the
Reed-Solomon division (a higher level over more codewords).
"""
version = subprocess.run(['dpkg-query', '-W', '-f=${Version}', 'libzint-dev'], capture_output=True, text=True).stdout.strip() or '?'
section = section.replace('{version}', version)
sys.path.insert(0, os.path.dirname(os.path.abspath(readme)))
from readme_section import put_section
put_section(readme, section)
print(section)
PY
