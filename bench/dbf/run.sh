#!/usr/bin/env bash
# Builds the release programs and times the DBF engine's work on 200 000
# records: appends (exclusive and shared, without and with one index),
# 10 000 indexed seeks, a full scan through a filter, reindex and pack; then
# the same work with the xbase64 library and shapelib where they can do it.
# Then a filtered scan of 100 000 records through the DBF dataset, in C++
# (datasetbench), in a script run by vprun (scan.pas) and with python3-dbf
# (scan.py); and 100 000 appends through the dataset from a script
# (append.pas, the table opened exclusively and shared, followed by 10 000
# key searches) beside python3-dbf's appends (append.py).  Writes the
# figures into the "DBF engine", "DBF dataset scan" and "DBF dataset
# appends" sections of bench/components.md.
#   bench/dbf/run.sh [RECORDS] [SCAN_RECORDS] [APPEND_RECORDS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
records="${1:-200000}"
scan_records="${2:-100000}"
append_records="${3:-100000}"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target dbfbench datasetbench vprun $(cmake --build build/release --target help |
  grep -oE '^(xbbench|shpbench):' | tr -d ':' | tr '\n' ' ') >/dev/null
bin="$root/build/release/bin"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/dbfbench" "$work" "$records" >"$work/ours.txt"
[ -x "$bin/xbbench" ] && "$bin/xbbench" "$work" "$records" >"$work/xbase64.txt" || true
[ -x "$bin/shpbench" ] && "$bin/shpbench" "$work" "$records" >"$work/shapelib.txt" || true

# The dataset scan: the table is made by datasetbench, which also times its
# own scan; the script and python3-dbf are timed as whole processes (start-up
# included), best of three.
mkdir -p "$work/scan"
"$bin/datasetbench" "$work/scan" "$scan_records" >"$work/scan.txt"
sed "s|\$DIR/|$work/scan/|g" "$root/bench/dbf/scan.pas" >"$work/scan/scan.pas"
best() {
  local best=""
  for _ in 1 2 3; do
    local start end took
    start=$(date +%s%N)
    "$@" >"$work/scan/out.txt"
    end=$(date +%s%N)
    took=$((end - start))
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  printf '%d.%09d\n' $((best / 1000000000)) $((best % 1000000000))
}
printf 'scan-vprun\t%s\n' "$(best "$bin/vprun" "$work/scan/scan.pas")" >>"$work/scan.txt"
printf 'scan-vprun-matches\t%s\n' "$(cat "$work/scan/out.txt")" >>"$work/scan.txt"
if /usr/bin/python3 -c 'import dbf' 2>/dev/null; then
  printf 'scan-python\t%s\n' "$(best /usr/bin/python3 "$root/bench/dbf/scan.py" "$work/scan")" >>"$work/scan.txt"
  printf 'scan-python-matches\t%s\n' "$(cat "$work/scan/out.txt")" >>"$work/scan.txt"
fi

# The appends: each way once, in a folder of its own (the script times its
# own appends and searches; python3-dbf its appends).
mkdir -p "$work/append"
for exclusive in True False; do
  rm -f "$work/append/"*
  sed -e "s|\$DIR/|$work/append/|g" -e "s|\$COUNT|$append_records|" -e "s|\$EXCLUSIVE|$exclusive|" \
    "$root/bench/dbf/append.pas" >"$work/append/append.pas"
  "$bin/vprun" "$work/append/append.pas" >"$work/append-$exclusive.txt"
done
if /usr/bin/python3 -c 'import dbf' 2>/dev/null; then
  rm -f "$work/append/"*
  /usr/bin/python3 "$root/bench/dbf/append.py" "$work/append" "$append_records" >"$work/append-python.txt"
fi

python3 - "$work" "$records" "$(nproc)" "$root/bench/components.md" "$scan_records" "$append_records" <<'PY'
import datetime, os, re, sys
work, records, cores, readme, scan_records, append_records = sys.argv[1:]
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
scan = load('scan.txt')
def seconds(key):
    try:
        return float(scan[key])
    except (KeyError, ValueError):
        return None
c, v, p = seconds('scan-txdbf'), seconds('scan-vprun'), seconds('scan-python')
scan_lines = ['## DBF dataset scan', '',
              'Measured %s on a machine with %s cores: a table of %s records as above (record i holding '
              'NUM i and AMOUNT i / 4) walked from first to last with the filter "NUM >= 25000 AND '
              'AMOUNT < 15000" (%s records shown, NUM read from each), release build.  The script and '
              'python3-dbf are timed as whole processes (start-up included), best of three; the C++ '
              'figure is the scan alone.' % (datetime.date.today().isoformat(), cores, scan_records,
                                             scan.get('scan-matches', '?')), '',
              '| way | time | python3-dbf over it |', '|---|---|---|']
for title, value in (('TxDbf in C++', c), ('TxDbf in a script (vprun)', v), ('python3-dbf, the same predicate', p)):
    scan_lines.append('| %s | %s | %s |' % (title, '%.3f s' % value if value else 'n/a',
                                            '%.1f' % (p / value) if p and value else '-'))
counts = {scan.get(k) for k in ('scan-matches', 'scan-vprun-matches', 'scan-python-matches') if k in scan}
if len(counts) > 1:
    scan_lines.append('The three counted different records: %s.' % ', '.join(sorted(counts)))
scan_lines.append('')
def milliseconds(name, what):
    path = os.path.join(work, name)
    if not os.path.exists(path):
        return None
    for line in open(path):
        if line.startswith(what + ' '):
            return int(line.split()[1])
    return None
def shown(ms):
    return '%.3f s' % (ms / 1000) if ms is not None else 'n/a'
append_lines = ['## DBF dataset appends', '',
                'Measured %s on a machine with %s cores: %s records appended and posted one by one '
                'through the DBF dataset from a script (`bench/dbf/append.pas`: a new dBase IV table, '
                'NAME C(20), NUM N(10), AMOUNT N(12,2), the names in no order, no index), then an index '
                'on NAME built and 10 000 `SearchKey` calls made (nine in ten find their key); '
                'python3-dbf appends the same records (`append.py`).  Release build; the times are '
                'the loops alone.  The goals: at most 2 s exclusive and 4 s shared for the appends, '
                '0.2 s for the searches.' % (datetime.date.today().isoformat(), cores, append_records), '',
                '| way | appends | 10 000 searches |', '|---|---|---|']
for title, name in (('TxDbf, exclusive', 'append-True.txt'), ('TxDbf, shared', 'append-False.txt'),
                    ('python3-dbf', 'append-python.txt')):
    searches = milliseconds(name, 'searches')
    append_lines.append('| %s | %s | %s |' % (title, shown(milliseconds(name, 'appends')),
                                              shown(searches) if searches is not None else '-'))
append_lines.append('')
text = open(readme).read() if os.path.exists(readme) else '# Benchmarks\n'
for section in ('\n'.join(lines), '\n'.join(scan_lines), '\n'.join(append_lines)):
    heading = section.split('\n', 1)[0]
    if heading in text:
        text = re.sub(re.escape(heading) + r'\n.*?(?=\n## |\Z)', section.rstrip('\n') + '\n', text, flags=re.S)
    else:
        text = text.rstrip('\n') + '\n\n' + section
    print(section)
open(readme, 'w').write(text)
PY
