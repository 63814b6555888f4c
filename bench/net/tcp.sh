#!/usr/bin/env bash
# Accepted connections per second of a script echo server (the machine
# running tests/host/projects/tcp_storm.xml) against a Python asyncio echo
# server: TOTAL short connections (default 100 000), CONCURRENT at a time
# (default 1 000), each sending a line and reading it back.  Also the
# script server's descriptors, threads and resident memory before and
# after.  Writes the figures into the "TCP server" section of
# bench/components.md.
#   bench/net/tcp.sh [TOTAL] [CONCURRENT] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
total="${1:-100000}"
concurrent="${2:-1000}"
runs="${3:-3}"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
nice cmake --build build/release -j3 --target varnel tcpstorm >/dev/null
bin="$root/build/release/bin"
ulimit -n "$((concurrent * 2 + 256))" 2>/dev/null || ulimit -n "$(ulimit -Hn)"
source "$root/bench/net/common.sh"

usage() { # descriptors threads rss_kb of a process
  printf '%s %s %s\n' "$(ls "/proc/$1/fd" | wc -l)" "$(awk '/^Threads:/ {print $2}' "/proc/$1/status")" \
    "$(awk '/^VmRSS:/ {print $2}' "/proc/$1/status")"
}
settle() { # waits until the figures of a process stay the same for 200 ms
  local last="" now
  for _ in $(seq 100); do
    now="$(usage "$1")"
    [ "$now" = "$last" ] && break
    last="$now"
    sleep 0.2
  done
  echo "$now"
}

: >"$work/rates"
for run in $(seq "$runs"); do
  # The script server: a fresh machine each run.
  start_script_server
  before="$(settle "$server_pid")"
  script="$("$bin/tcpstorm" "$port" "$total" "$concurrent")"
  after="$(settle "$server_pid")"
  stop_server

  start_python_server
  python="$("$bin/tcpstorm" "$port" "$total" "$concurrent")"
  stop_server
  printf '%s\t%s\t%s\t%s\n' "$script" "$python" "$before" "$after" >>"$work/rates"
done

python3 - "$work/rates" "$total" "$concurrent" "$(nproc)" "$root/bench/components.md" <<'PY'
import datetime, re, sys
rates, total, concurrent, cores, readme = sys.argv[1:]
rows = []
for line in open(rates):
    f = line.rstrip('\n').split('\t')
    script, python = [float(x) for x in f[0:4]], [float(x) for x in f[4:8]]
    rows.append((script, python, f[8].split(), f[9].split()))
best = max(rows, key=lambda r: r[0][3])
bestpy = max(rows, key=lambda r: r[1][3])
worst_after = max(rows, key=lambda r: int(r[3][2]) - int(r[2][2]))
lines = ['## TCP server', '',
         'Accepted connections per second (`bench/net/tcp.sh`, release build, %s, %s cores): %s short '
         'connections, %s at a time, each sending a line and reading it back (`tcpstorm`, one thread with '
         'epoll), against the script echo server of `tests/host/projects/tcp_storm.xml` run by the machine, '
         'and a Python asyncio echo server; best of %d runs.'
         % (datetime.date.today().isoformat(), cores, total, concurrent, len(rows)), '',
         '| server | connections per second | failed |', '|---|---|---|',
         '| script (`TTCPSockServer`, a thread per connection) | %.0f | %d |' % (best[0][3], best[0][1]),
         '| Python 3 asyncio | %.0f | %d |' % (bestpy[1][3], bestpy[1][1]), '',
         'Every run: script %s per second, asyncio %s per second.' % (
             ', '.join('%.0f' % r[0][3] for r in rows), ', '.join('%.0f' % r[1][3] for r in rows)), '',
         'The script server before and after a run (the run whose memory grew most):', '',
         '| | descriptors | threads | resident memory |', '|---|---|---|---|',
         '| before | %s | %s | %s kB |' % tuple(worst_after[2]),
         '| after %s connections | %s | %s | %s kB |' % ((total,) + tuple(worst_after[3])), '',
         'Ended connections stay listed in `ThreadList` (a few hundred bytes each); their sockets and '
         'system threads are gone.']
section = '\n'.join(lines) + '\n'
text = open(readme).read()
if '## TCP server' in text:
    text = re.sub(r'## TCP server\n.*?(?=\n## |\Z)', section.rstrip('\n') + '\n', text, flags=re.S)
else:
    text = text.replace('\n## Forms\n', '\n' + section + '\n## Forms\n')
open(readme, 'w').write(text)
print(section)
PY
