#!/usr/bin/env bash
# Builds the release tagmovebench and times, from the middle of a table of
# each of two sizes, the moves of a data grid under a tag (each move a Next
# and a RecordCount, as a grid asks for its scroll bar), moves inside a range
# of one key, and posts that move their record's key, under a tag of two
# values and a tag of unique values, exclusive and shared.  Writes the
# figures into the "DBF grid moves under a tag" section of bench/components.md
# (TAGMOVES_BEFORE: a paragraph of earlier figures to keep below them).
#   bench/dbf/tagmoves.sh [MOVES] [SMALL] [LARGE]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
moves="${1:-2000}"
small="${2:-100000}"
large="${3:-1000000}"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target tagmovebench >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$root/build/release/bin/tagmovebench" "$work" "$moves" "$small" "$large" >"$work/moves.txt"
python3 - "$work/moves.txt" "$(nproc)" "$root/bench/components.md" "$moves" "$small" "$large" <<'PY'
import datetime, os, sys
sys.path.insert(0, os.path.join(os.path.dirname(sys.argv[3])))
from readme_section import put_section
path, cores, readme, moves, small, large = sys.argv[1:]
figures = dict(line.rstrip('\n').split('\t', 1) for line in open(path) if '\t' in line)
lines = ['## DBF grid moves under a tag', '',
         'Measured %s on a machine with %s cores (load average %s), release build: from the record in the '
         'middle of a table '
         '(NAME C(20), a value of its own each; FLAG C(1), \'A\' or \'B\'), %s moves, each a Next and a '
         'RecordCount (a data grid asks for it at every move for its scroll bar), under the tag BYFLAG (two '
         'values) and BYNAME (unique values); under BYFLAG %s moves inside SetRange(\'B\', \'B\'); and %d posts '
         'that move the record\'s key (FLAG turned over, a new NAME), each followed by a Next.  Equal keys lie '
         'in the order of their records, so a key with its record is found by a descent, and a shared walk '
         'goes on from its path while no open changed the file: neither a move nor a post grows with the '
         'table or with the records under its key.'
         % (datetime.date.today().isoformat(), cores, '%.0f' % os.getloadavg()[0], moves, moves,
            max(int(moves) // 10, 1)), '',
         '| records | tag | exclusive move | shared move | exclusive post | shared post |',
         '|---|---|---|---|---|---|']
def cell(name):
    value = figures.get(name)
    return '%s us' % value if value else 'n/a'
for rows in (small, large):
    count = format(int(rows), ',').replace(',', ' ')
    for tag, label in (('two', 'two values'), ('unique', 'unique values')):
        lines.append('| %s | %s | %s | %s | %s | %s |' % (
            count, label, cell('moves-%s-%s-exclusive' % (rows, tag)), cell('moves-%s-%s-shared' % (rows, tag)),
            cell('posts-%s-%s-exclusive' % (rows, tag)), cell('posts-%s-%s-shared' % (rows, tag))))
    lines.append('| %s | two values, in a range | %s | %s | | |' % (
        count, cell('range-%s-exclusive' % rows), cell('range-%s-shared' % rows)))
before = os.environ.get('TAGMOVES_BEFORE')
if before:
    lines += ['', before]
put_section(readme, '\n'.join(lines) + '\n')
PY
cat "$work/moves.txt"
