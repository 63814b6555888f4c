#!/usr/bin/env bash
# Times 100 000 rows inserted through bound parameters in one transaction
# and read back through a query, from a script (rows.pas through vprun)
# against Python doing the same with sqlite3 (rows_sqlite.py) and psycopg2
# (rows_pg.py), on an SQLite file and on a PostgreSQL server that this
# script starts on 127.0.0.1 (initdb into a temporary folder; as the user
# postgres under root).  Whole processes, best of three, a new table each
# time.  Then READS rows (1 000 000) of the same kind in an SQLite file
# made by the sqlite3 tool, every field of every row read by a script
# (read.pas: a unidirectional TZReadOnlyQuery, and a TZQuery that keeps its
# rows) and by Python's sqlite3 (read_sqlite.py: iterating the cursor, and
# fetchall): processor time (user + system) of the whole process, best of
# three.  Writes the figures into the "SQL databases" section of
# bench/components.md.
#   bench/sql/run.sh [ROWS] [READS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rows="${1:-100000}"
reads="${2:-1000000}"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target vprun >/dev/null
bin="$root/build/release/bin"
work="$(mktemp -d)"
pgbin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
as_postgres() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
started=""
cleanup() {
  [ -n "$started" ] && as_postgres "$pgbin/pg_ctl" -D "$work/pg/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
mkdir -p "$work/pg/sock"
echo secret >"$work/pg/pw"
[ "$(id -u)" = 0 ] && chmod 755 "$work" && chown -R postgres "$work/pg"
as_postgres "$pgbin/initdb" -D "$work/pg/data" -U bench --pwfile="$work/pg/pw" -A scram-sha-256 -E UTF8 \
  --locale=C.UTF-8 >"$work/initdb.log" 2>&1
as_postgres "$pgbin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w -t 60 \
  -o "-p $port -k $work/pg/sock -c listen_addresses=127.0.0.1" start >/dev/null
started=1
psql_do() { PGPASSWORD=secret "$pgbin/psql" -X -q -h 127.0.0.1 -p "$port" -U bench -d postgres -c "$1" >/dev/null 2>&1; }

config() {  # protocol host port database user password
  printf "unit benchconfig;\ninterface\nconst\n  Protocol = '%s';\n  Host = '%s';\n  Port = %s;\n  DbName = '%s';\n  User = '%s';\n  Password = '%s';\n  Rows = %s;\nimplementation\nend.\n" \
    "$@" "$rows" >"$work/benchconfig.pas"
}
cp bench/sql/rows.pas "$work/rows.pas"

# best SETUP COMMAND...: the best wall time of three runs, SETUP run
# before each (untimed); the output of the last run in $work/out.txt.
best() {
  local setup="$1" best=""
  shift
  for _ in 1 2 3; do
    eval "$setup"
    local start end took
    start=$(date +%s%N)
    "$@" >"$work/out.txt"
    end=$(date +%s%N)
    took=$((end - start))
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  printf '%d.%03d' $((best / 1000000000)) $((best % 1000000000 / 1000000))
}

: >"$work/figures.txt"
figure() {  # key setup command...
  local key="$1"
  shift
  local took
  took="$(best "$@")"
  printf '%s\t%s\t%s\n' "$key" "$took" "$(cat "$work/out.txt")" >>"$work/figures.txt"
}
config sqlite-3 "" 0 "$work/bench.db" "" ""
figure sqlite-script 'rm -f "$work/bench.db"' "$bin/vprun" "$work/rows.pas"
figure sqlite-python 'rm -f "$work/bench_py.db"' /usr/bin/python3 bench/sql/rows_sqlite.py "$work/bench_py.db" "$rows"
config postgresql 127.0.0.1 "$port" bench bench secret
figure pg-script 'psql_do "drop database if exists bench"; psql_do "create database bench"' "$bin/vprun" "$work/rows.pas"
figure pg-python 'psql_do "drop database if exists bench_py"; psql_do "create database bench_py"' \
  /usr/bin/python3 bench/sql/rows_pg.py "$port" "$rows"

# The reads: processor seconds (user + system) of the best of three runs.
mkdir -p "$work/read"
sqlite3 "$work/read.db" "create table bench (id integer primary key, name varchar(40), amount numeric(12,2), \
born date); with recursive n(i) as (select 1 union all select i + 1 from n where i < $reads) insert into bench \
select i, 'Строка ' || i, (i % 100000) / 100.0, date('2009-07-06', '+' || (i % 1000) || ' days') from n;"
cp bench/sql/read.pas "$work/read/read.pas"
cpu_best() {
  local best=""
  for _ in 1 2 3; do
    /usr/bin/time -f '%U %S' -o "$work/cpu" "$@" >"$work/out.txt"
    local took
    took=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/cpu")
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  printf '%d.%03d' $((best / 1000)) $((best % 1000))
}
for mode in forward cached; do
  printf "unit benchconfig;\ninterface\nconst\n  Protocol = 'sqlite-3';\n  DbName = '%s';\n  Mode = '%s';\nimplementation\nend.\n" \
    "$work/read.db" "$mode" >"$work/read/benchconfig.pas"
  took="$(cpu_best "$bin/vprun" "$work/read/read.pas")"
  printf 'read-%s-script\t%s\t%s\n' "$mode" "$took" "$(cat "$work/out.txt")" >>"$work/figures.txt"
  took="$(cpu_best /usr/bin/python3 bench/sql/read_sqlite.py "$work/read.db" "$mode")"
  printf 'read-%s-python\t%s\t%s\n' "$mode" "$took" "$(cat "$work/out.txt")" >>"$work/figures.txt"
done

python3 - "$work/figures.txt" "$rows" "$(nproc)" "$root/bench/components.md" "$reads" <<'PY'
import datetime, os, sys, textwrap
figures, rows, cores, readme, reads = sys.argv[1:]
got = {}
for line in open(figures, encoding='utf-8'):
    key, seconds, output = line.rstrip('\n').split('\t')
    got[key] = (float(seconds), output)
for key, (_, output) in got.items():
    if output.split()[0] != (reads if key.startswith('read-') else rows):
        sys.exit('%s read back %s rows' % (key, output))
lines = ['## SQL databases', '',
         textwrap.fill('`bench/sql/run.sh` (%s, %s cores, release build): %s rows (integer key, Cyrillic text, exact '
         'number, date) inserted through bound parameters in one transaction and read back through a query, '
         'from a script (`rows.pas`: `TZQuery.ExecSQL` per row, then `Open` and a walk over the rows) and '
         'from Python (`sqlite3`, `psycopg2`: one `execute` per row, then the rows fetched and walked).  '
         'Whole processes, best of three, seconds; the PostgreSQL server runs on 127.0.0.1.  The goal: the '
         'script at most 1.5 times Python.' % (datetime.date.today().isoformat(), cores, rows), 100), '',
         '| database | script | Python | script / Python |', '|---|---|---|---|']
for key, label in (('sqlite', 'SQLite file'), ('pg', 'PostgreSQL')):
    ours, theirs = got[key + '-script'][0], got[key + '-python'][0]
    lines.append('| %s | %.3f | %.3f | %.2f |' % (label, ours, theirs, ours / theirs))
lines += ['', textwrap.fill(
    'Reading %s rows of the same kind from an SQLite file made by the sqlite3 tool, every field of every row '
    '(`read.pas`: `Id.AsInteger`, `Length(Name.AsString)`, `Amount.AsCurrency`, `Born.AsDateTime` summed; '
    '`read_sqlite.py`: the four values of each row as sqlite3 gives them, summed and measured alike), a '
    'unidirectional `TZReadOnlyQuery` against iterating the cursor, a `TZQuery` that keeps its rows against '
    '`fetchall()`: processor time (user + system) of the whole process, best of three, seconds.  The goal: '
    'the script at most 1.5 times Python.' % reads, 100), '',
    '| read | script | Python | script / Python |', '|---|---|---|---|']
for key, label in (('forward', '`UniDirectional := True`'), ('cached', 'rows kept')):
    ours, theirs = got['read-%s-script' % key][0], got['read-%s-python' % key][0]
    lines.append('| %s | %.3f | %.3f | %.2f |' % (label, ours, theirs, ours / theirs))
section = '\n'.join(lines) + '\n'
sys.path.insert(0, os.path.dirname(os.path.abspath(readme)))
from readme_section import put_section
put_section(readme, section)
print(section)
print(open(figures, encoding='utf-8').read())
PY
