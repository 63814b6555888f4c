#!/usr/bin/env bash
# Builds the release programs and times the DBF engine's work on 200 000
# records: appends (exclusive and shared, without and with one index),
# 10 000 indexed seeks, a full scan through a filter, reindex and pack; then
# the same work with the xbase64 library and shapelib where they can do it.
# Writes the figures into the "DBF engine" section of bench/README.md.
#   bench/dbf/run.sh [RECORDS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
records="${1:-200000}"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target dbfbench $(cmake --build build/release --target help |
  grep -oE '^(xbbench|shpbench):' | tr -d ':' | tr '\n' ' ') >/dev/null
bin="$root/build/release/bin"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/dbfbench" "$work" "$records" >"$work/ours.txt"
[ -x "$bin/xbbench" ] && "$bin/xbbench" "$work" "$records" >"$work/xbase64.txt" || true
[ -x "$bin/shpbench" ] && "$bin/shpbench" "$work" "$records" >"$work/shapelib.txt" || true

python3 - "$work" "$records" "$(nproc)" "$root/bench/README.md" <<'PY'
import datetime, os, re, sys
work, records, cores, readme = sys.argv[1:]
def load(name):
    path = os.path.join(work, name)
    if not os.path.exists(path):
        return {}
    return dict(line.rstrip('\n').split('\t', 1) for line in open(path) if '\t' in line)
ours, xb, shp = load('ours.txt'), load('xbase64.txt'), load('shapelib.txt')
steps = [('append-exclusive', 'append, exclusive, no index'),
         ('append-exclusive-indexed', 'append, exclusive, one index'),
         ('append-shared', 'append, shared, no index'),
         ('append-shared-indexed', 'append, shared, one index'),
         ('seek', '10 000 indexed seeks'),
         ('scan-filter', 'full scan through a filter'),
         ('reindex', 'reindex'),
         ('pack', 'pack (every tenth record deleted)')]
def cell(table, key):
    value = table.get(key)
    if value is None:
        return 'n/a', None
    try:
        return '%.3f s' % float(value), float(value)
    except ValueError:
        return value, None
def ratio(theirs, mine):
    return '%.2f' % (theirs / mine) if theirs and mine else '-'
lines = ['## DBF engine', '',
         'Measured %s on a machine with %s cores: %s records (NAME C(20), NUM N(10), '
         'AMOUNT N(12,2)), one index on NAME (a tag of the production ".mdx" for us, an ".ndx" '
         'for xbase64), release build.  A ratio is the other library\'s time over ours '
         '(above 1: we are faster).' % (datetime.date.today().isoformat(), cores, records), '',
         '| work | ours | xbase64 | ratio | shapelib | ratio |', '|---|---|---|---|---|---|']
for key, title in steps:
    o, ov = cell(ours, key)
    x, xv = cell(xb, key)
    s, sv = cell(shp, key)
    lines.append('| %s | %s | %s | %s | %s | %s |' % (title, o, x, ratio(xv, ov), s, ratio(sv, ov)))
lines += ['',
          'xbase64 is the library of libxbase64 3.1.2 as this system ships it: on x86-64 it keeps '
          'the files\' 4-byte numbers in 8-byte longs, so it cannot append ("failed -112", a seek '
          'error) and its own indexes are not found again (seeks "failed"); its reindex and pack '
          'run on a copy of our table.  shapelib has no indexes, no locking and no pack.', '']
text = open(readme).read() if os.path.exists(readme) else '# Benchmarks\n'
section = '\n'.join(lines)
if '## DBF engine' in text:
    text = re.sub(r'## DBF engine\n.*?(?=\n## |\Z)', section.rstrip('\n') + '\n', text, flags=re.S)
else:
    text = text.rstrip('\n') + '\n\n' + section
open(readme, 'w').write(text)
print(section)
PY
