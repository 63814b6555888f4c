#!/usr/bin/env bash
# The memory of a forward-only query's rows on the servers: a table of ROWS
# one-integer rows (default 1 000 000) on PostgreSQL, MariaDB and Firebird,
# each started here on 127.0.0.1 in a folder of its own, opened by a script
# as a TZQuery (rows kept) and as a unidirectional TZReadOnlyQuery (rows
# read as it moves; the driver streams them).  Prints VmRSS in KB before the
# query, after it opened and after the walk, the peak of the whole process
# (/usr/bin/time) and the growth per row.  Run it as root (the servers run
# as their own users) under taskset, like every benchmark here.
#   bench/sql/memory_servers.sh [ROWS] VPRUN [ENGINES]   (ENGINES: "pg my fb")
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rows="${1:-1000000}"
bin="$2"
engines="${3:-pg my fb}"
cd "$root"
work="$(mktemp -d)"
chmod 755 "$work"
pids=()
cleanup() {
  [ -n "${pgbin:-}" ] && [ -d "$work/pg" ] && runuser -u postgres -- "$pgbin/pg_ctl" -D "$work/pg/data" -m immediate -w stop >/dev/null 2>&1 || true
  for p in "${pids[@]}"; do kill -- "-$p" 2>/dev/null || kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 300); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.1; done; return 1; }

cp bench/sql/memory.pas "$work/memory.pas"
run() {  # ENGINE PROTOCOL DATABASE HOST PORT USER PASSWORD
  for mode in cached forward; do
    printf "unit benchconfig;\ninterface\nconst\n  Protocol = '%s';\n  DbName = '%s';\n  Mode = '%s';\n  Host = '%s';\n  Port = %s;\n  User = '%s';\n  Password = '%s';\nimplementation\nend.\n" \
      "$2" "$3" "$mode" "$4" "$5" "$6" "$7" >"$work/benchconfig.pas"
    /usr/bin/time -f %M -o "$work/peak" "$bin" "$work/memory.pas" >"$work/out"
    read -r _ before opened walked n _ <"$work/out"
    [ "$n" = "$rows" ] || { echo "$1 $mode read $n rows" >&2; exit 1; }
    grown=$(( (opened > walked ? opened : walked) - before ))
    printf '%-22s %10s %10s %10s %10s %8s\n' "$1-$mode" "$before" "$opened" "$walked" "$(cat "$work/peak")" \
      "$(( grown * 1024 / rows ))"
  done
}

printf '%-22s %10s %10s %10s %10s %8s\n' run before_kb opened_kb walked_kb peak_kb b/row
for engine in $engines; do
  case "$engine" in
    pg)
      pgbin="$(dirname "$(command -v pg_ctl)")"
      port=$(free_port)
      mkdir -p "$work/pg/sock" && echo secret >"$work/pg/pw" && chown -R postgres "$work/pg"
      runuser -u postgres -- "$pgbin/initdb" -D "$work/pg/data" -U varnel --pwfile="$work/pg/pw" -A scram-sha-256 \
        -E UTF8 --locale=C.UTF-8 >/dev/null
      runuser -u postgres -- "$pgbin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w -t 60 \
        -o "-p $port -k $work/pg/sock -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null
      PGPASSWORD=secret psql -q -h 127.0.0.1 -p "$port" -U varnel -d postgres \
        -c "create table numbers (v integer); insert into numbers select generate_series(1, $rows);" >/dev/null
      run pg postgresql postgres 127.0.0.1 "$port" varnel secret
      ;;
    my)
      port=$(free_port)
      mkdir -p "$work/my" && chown mysql "$work/my"
      runuser -u mysql -- mariadb-install-db --no-defaults --auth-root-authentication-method=normal \
        --datadir="$work/my/data" >/dev/null 2>&1
      setsid runuser -u mysql -- mariadbd --no-defaults --datadir="$work/my/data" --socket="$work/my/sock" \
        --port="$port" --bind-address=127.0.0.1 --pid-file="$work/my/pid" --skip-log-bin \
        --innodb-buffer-pool-size=64M >"$work/my/log" 2>&1 &
      pids+=($!)
      wait_port "$port"
      for _ in $(seq 100); do mariadb --no-defaults -S "$work/my/sock" -uroot -e 'select 1' >/dev/null 2>&1 && break; sleep 0.1; done
      mariadb --no-defaults -S "$work/my/sock" -uroot -e "create database bench; create user 'varnel'@'127.0.0.1' identified by 'secret'; grant all on bench.* to 'varnel'@'127.0.0.1'; use bench; create table numbers (v integer); insert into numbers select seq from seq_1_to_$rows;"
      run my MariaDB-10 bench 127.0.0.1 "$port" varnel secret
      ;;
    fb)
      port=$(free_port)
      mkdir -p "$work/fb/lock"
      printf 'RemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %s\nServerMode = Classic\nUserManager = Srp\nAuthServer = Srp\nAuthClient = Srp, Legacy_Auth\nIpcName = bench%s\n' \
        "$port" "$work/fb/security.fdb" "$port" >"$work/fb/firebird.conf"
      export FIREBIRD="$work/fb" FIREBIRD_LOCK="$work/fb/lock"
      echo "create database '$work/fb/security.fdb' user 'SYSDBA'; create or alter user SYSDBA password 'secret' using plugin Srp; commit;" \
        | isql-fb -q >/dev/null
      setsid /usr/sbin/firebird >"$work/fb/log" 2>&1 &
      pids+=($!)
      wait_port "$port"
      printf "create database '127.0.0.1/%s:%s' user 'SYSDBA' password 'secret';\ncreate table numbers (v integer);\ncommit;\nset term ^;\nexecute block as declare i integer = 1; begin while (i <= %s) do begin insert into numbers values (:i); i = i + 1; end end^\nset term ;^\ncommit;\n" \
        "$port" "$work/fb/bench.fdb" "$rows" | isql-fb -q >/dev/null
      run fb firebird 127.0.0.1/"$port":"$work/fb/bench.fdb" '' 0 SYSDBA secret
      unset FIREBIRD FIREBIRD_LOCK
      ;;
  esac
done
