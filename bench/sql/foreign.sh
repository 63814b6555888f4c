#!/usr/bin/env bash
# Foreign SQLite files, made by the sqlite3 tool, opened by a script as a
# TZQuery that keeps its rows (foreign.pas): "wide", ROWS (default 10 000)
# rows of 'row N' in a varchar(65535) column (a schema moved from MySQL),
# and "late", LATE (default 50 000) rows of 40 INTEGER columns each of which
# holds a REAL late in the rows.  Prints for each the milliseconds of the
# open and walk, the resident memory the rows added and the process's
# peak (KB), and the passes over the file (bytes read / file size), with
# sqlite3's own time to read the same rows.
#   bench/sql/foreign.sh [ROWS] [LATE] [VPRUN]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rows="${1:-10000}"
late="${2:-50000}"
bin="${3:-}"
cd "$root"
if [ -z "$bin" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
    -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
  cmake --build build/release --target vprun >/dev/null
  bin="$root/build/release/bin/vprun"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sqlite3 "$work/wide.db" "create table wide (id integer primary key, v varchar(65535)); with recursive n(i) as (select 1 union all select i + 1 from n where i < $rows) insert into wide select i, 'row ' || i from n;"
cols="" values="" updates=""
for k in $(seq 1 40); do
  cols="$cols, c$k integer"
  values="$values, i"
  updates="$updates update late set c$k = $k.5 where id = $((late - 400 + k * 10));"
done
sqlite3 "$work/late.db" "create table late (id integer primary key$cols); with recursive n(i) as (select 1 union all select i + 1 from n where i < $late) insert into late select i$values from n; $updates"
cp bench/sql/foreign.pas "$work/foreign.pas"
printf '%-6s %8s %10s %10s %8s %6s %12s\n' file ms added_kb peak_kb passes rows sqlite3_ms
for table in wide late; do
  printf "unit benchconfig;\ninterface\nconst\n  DbName = '%s';\n  Table = '%s';\nimplementation\nend.\n" \
    "$work/$table.db" "$table" >"$work/benchconfig.pas"
  /usr/bin/time -f %M -o "$work/peak" "$bin" "$work/foreign.pas" >"$work/out"
  read -r ms added bytes n <"$work/out"
  size=$(stat -c %s "$work/$table.db")
  start=$(date +%s%N)
  sqlite3 "$work/$table.db" "select * from $table" >/dev/null
  end=$(date +%s%N)
  printf '%-6s %8s %10s %10s %8s %6s %12s\n' "$table" "$ms" "$added" "$(cat "$work/peak")" \
    "$(awk -v b="$bytes" -v s="$size" 'BEGIN { printf "%.2f", b / s }')" "$n" "$(( (end - start) / 1000000 ))"
done
