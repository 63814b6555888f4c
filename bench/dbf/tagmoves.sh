#!/usr/bin/env bash
# Builds the release tagmovebench and times the moves of a data grid over a
# table under a tag (each move a Next and a RecordCount, as a grid asks for
# its scroll bar) at two table sizes, exclusive and shared.  Writes the
# figures into the "DBF grid moves under a tag" section of bench/README.md.
#   bench/dbf/tagmoves.sh [MOVES] [SMALL] [LARGE]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
moves="${1:-200}"
small="${2:-150000}"
large="${3:-450000}"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target tagmovebench >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$root/build/release/bin/tagmovebench" "$work" "$moves" "$small" "$large" >"$work/moves.txt"
python3 - "$work/moves.txt" "$(nproc)" "$root/bench/README.md" "$moves" "$small" "$large" <<'PY'
import datetime, os, sys
sys.path.insert(0, os.path.join(os.path.dirname(sys.argv[3])))
from readme_section import put_section
path, cores, readme, moves, small, large = sys.argv[1:]
figures = dict(line.rstrip('\n').split('\t', 1) for line in open(path) if '\t' in line)
lines = ['## DBF grid moves under a tag', '',
         'Measured %s on a machine with %s cores: %s moves of a dataset over a table (NAME C(20), '
         'NUM N(10)) with the tag BYNAME active, each move a Next and a RecordCount (a data grid asks '
         'for it at every move for its scroll bar), release build.  The count is kept with the tag '
         'until a change of the index file, so a move costs the same whatever the table\'s size.'
         % (datetime.date.today().isoformat(), cores, moves), '',
         '| records | exclusive, per move | shared, per move |', '|---|---|---|']
for rows in (small, large):
    cells = [figures.get('moves-%s-%s' % (rows, mode)) for mode in ('exclusive', 'shared')]
    lines.append('| %s | %s | %s |' % (format(int(rows), ',').replace(',', ' '),
                                      *['%s us' % c if c else 'n/a' for c in cells]))
before = os.environ.get('TAGMOVES_BEFORE')
if before:
    lines += ['', before]
put_section(readme, '\n'.join(lines) + '\n')
PY
cat "$work/moves.txt"
