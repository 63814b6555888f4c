#!/usr/bin/env bash
# Times 100 000 rows inserted through bound parameters in one transaction
# and read back, on a Firebird server this script starts on 127.0.0.1 (a
# configuration and user database of its own in a temporary folder): from a
# script through TIBSQL (sql.pas) and through TIBQuery (query.pas), through
# the ZeosLib binding (bench/sql/rows.pas), and by isql-fb running the same
# inserts as a script of statements with literal values.  Whole processes,
# best of RUNS (default 3), a new database each time.  Prints the figures (seconds).
#   bench/ibx/run.sh [ROWS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rows="${1:-100000}"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target vprun >/dev/null || cmake --build build/release --target vprun
bin="$root/build/release/bin"
work="$(mktemp -d)"
chmod 755 "$work"
server=""
cleanup() {
  if [ -n "$server" ]; then kill -TERM -- "-$server" 2>/dev/null || kill -TERM "$server" 2>/dev/null || true; fi
  sleep 0.5
  rm -rf "$work"
}
trap cleanup EXIT

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
mkdir -p "$work/lock" "$work/db"
cat >"$work/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $work/security.fdb
ServerMode = Classic
UserManager = Srp
AuthServer = Srp
AuthClient = Srp, Legacy_Auth
IpcName = varnelbench$port
CONF
export FIREBIRD="$work" FIREBIRD_LOCK="$work/lock"
echo "create database '$work/security.fdb' user 'SYSDBA'; create or alter user SYSDBA password 'secret' using plugin Srp; commit;" \
  >"$work/security.sql"
isql-fb -q -i "$work/security.sql" >/dev/null
setsid /usr/sbin/firebird >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 1 300); do
  if python3 -c "import socket,sys; s=socket.socket(); sys.exit(s.connect_ex(('127.0.0.1', $port)))"; then break; fi
  sleep 0.1
done
remote="127.0.0.1/$port:$work/db/bench.fdb"
newdb() {
  rm -f "$work/db/bench.fdb"
  echo "create database '$remote' user 'SYSDBA' password 'secret' default character set UTF8;" >"$work/create.sql"
  isql-fb -q -i "$work/create.sql" >/dev/null
}

mkdir -p "$work/ibx" "$work/zeos"
printf "unit benchconfig;\ninterface\nconst\n  DbName = '%s';\n  User = 'SYSDBA';\n  Password = 'secret';\n  Rows = %s;\nimplementation\nend.\n" \
  "$remote" "$rows" >"$work/ibx/benchconfig.pas"
cp bench/ibx/sql.pas bench/ibx/query.pas "$work/ibx/"
printf "unit benchconfig;\ninterface\nconst\n  Protocol = 'firebird-3.0';\n  Host = '127.0.0.1';\n  Port = %s;\n  DbName = '%s';\n  User = 'SYSDBA';\n  Password = 'secret';\n  Rows = %s;\nimplementation\nend.\n" \
  "$port" "$work/db/bench.fdb" "$rows" >"$work/zeos/benchconfig.pas"
cp bench/sql/rows.pas "$work/zeos/rows.pas"

# The statements isql-fb runs: the table, the rows in one transaction, the
# count and the sum.
python3 - "$rows" "$remote" >"$work/isql.sql" <<'PY'
import sys
rows, remote = int(sys.argv[1]), sys.argv[2]
print("connect '%s' user 'SYSDBA' password 'secret';" % remote)
print("create table bench (id integer not null primary key, name varchar(40), amount numeric(12,2), born date);")
print("commit;")
for i in range(1, rows + 1):
    day = 40000 + i % 1000  # days after 1899-12-30
    print("insert into bench values (%d, 'Строка %d', %d.%02d, dateadd(%d day to date '1899-12-30'));"
          % (i, i, (i % 100000) // 100, (i % 100000) % 100, day))
print("commit;")
print("set heading off;")
print("select count(*) || ' ' || sum(amount) from bench;")
PY

best() {  # command...: the best wall time of RUNS runs (default 3), each on a new database
  local best=""
  for _ in $(seq 1 "${RUNS:-3}"); do
    newdb
    local start end took
    start=$(date +%s%N)
    "$@" >"$work/out.txt"
    end=$(date +%s%N)
    took=$((end - start))
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  printf '%d.%03d' $((best / 1000000000)) $((best % 1000000000 / 1000000))
}
printf '%-12s %8s  %s\n' "client" "seconds" "output"
for kind in sql query; do
  t="$(best "$bin/vprun" "$work/ibx/$kind.pas")"
  printf '%-12s %8s  %s\n' "TIB${kind^^}" "$t" "$(tr -s ' \n' ' ' <"$work/out.txt")"
done
t="$(best "$bin/vprun" "$work/zeos/rows.pas")"
printf '%-12s %8s  %s\n' "ZeosLib" "$t" "$(tr -s ' \n' ' ' <"$work/out.txt")"
t="$(best isql-fb -q -i "$work/isql.sql")"
printf '%-12s %8s  %s\n' "isql-fb" "$t" "$(tr -s ' \n' ' ' <"$work/out.txt")"
