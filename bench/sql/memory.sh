#!/usr/bin/env bash
# The memory of a query's rows: an SQLite table of ROWS one-integer rows
# (default 1 000 000) opened by a script as a TZQuery (rows kept) and as a
# unidirectional TZReadOnlyQuery (rows read as it moves), against Python's
# sqlite3 (fetchall, and iterating the cursor).  Prints VmRSS in KB before
# the query, after it opened and after the walk, and the peak resident
# memory of each whole process (/usr/bin/time), and the growth per row.
#   bench/sql/memory.sh [ROWS] [VPRUN]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rows="${1:-1000000}"
cd "$root"
bin="${2:-}"
if [ -z "$bin" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
    -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
  cmake --build build/release --target vprun >/dev/null
  bin="$root/build/release/bin/vprun"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sqlite3 "$work/numbers.db" "create table numbers (v integer); with recursive n(i) as (select 1 union all select i + 1 from n where i < $rows) insert into numbers select i from n;"
cp bench/sql/memory.pas "$work/memory.pas"
printf '%-22s %10s %10s %10s %10s %8s\n' run before_kb opened_kb walked_kb peak_kb b/row
for mode in cached forward; do
  printf "unit benchconfig;\ninterface\nconst\n  Protocol = 'sqlite-3';\n  DbName = '%s';\n  Mode = '%s';\n  Host = '';\n  Port = 0;\n  User = '';\n  Password = '';\nimplementation\nend.\n" \
    "$work/numbers.db" "$mode" >"$work/benchconfig.pas"
  for who in script python; do
    if [ "$who" = script ]; then
      /usr/bin/time -f %M -o "$work/peak" "$bin" "$work/memory.pas" >"$work/out"
    else
      /usr/bin/time -f %M -o "$work/peak" /usr/bin/python3 bench/sql/memory_sqlite.py "$work/numbers.db" "$mode" >"$work/out"
    fi
    read -r _ before opened walked n _ <"$work/out"
    [ "$n" = "$rows" ] || { echo "$who $mode read $n rows" >&2; exit 1; }
    grown=$(( (opened > walked ? opened : walked) - before ))
    printf '%-22s %10s %10s %10s %10s %8s\n' "$who-$mode" "$before" "$opened" "$walked" "$(cat "$work/peak")" \
      "$(( grown * 1024 / rows ))"
  done
done
