#!/usr/bin/env bash
# Request round trips on one connection and the processor time of 1 000
# idle connections: the script echo server of tests/host/projects/tcp_storm.xml
# run by the machine (release build) against a Python asyncio echo server,
# the client being bench/net/roundtrip.py for both.  Writes the "TCP server
# round trips" section of bench/components.md.
#   bench/net/roundtrip.sh [REQUESTS] [IDLE_CLIENTS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
requests="${1:-5000}"
idle="${2:-1000}"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
nice cmake --build build/release -j4 --target varnel >/dev/null
bin="$root/build/release/bin"
ulimit -n "$((idle * 2 + 256))" 2>/dev/null || ulimit -n "$(ulimit -Hn)"
source "$root/bench/net/common.sh"

start_script_server
script="$(python3 bench/net/roundtrip.py "$port" "$server_pid" "$requests" "$idle")"
stop_server

start_python_server
python="$(python3 bench/net/roundtrip.py "$port" "$server_pid" "$requests" "$idle")"
stop_server

python3 - "$root/bench/components.md" "$(nproc)" "$requests" "$idle" "$script" "$python" <<'PY'
import datetime, json, os, sys
readme, cores, requests, idle, script, python = sys.argv[1:]
s, p = json.loads(script), json.loads(python)
section = f"""## TCP server round trips

`bench/net/roundtrip.sh` ({datetime.date.today()}, {cores} cores, release build): {requests} line
round trips one after the other on one connection, then {idle} connected clients that send
nothing for five seconds (`bench/net/roundtrip.py` is the client of both servers).

| server | median round trip | 99th percentile | requests per second | processor, {idle} idle clients |
|---|---|---|---|---|
| script (`TTCPSockServer`, `tcp_storm.xml`) | {s['median_us']:.0f} µs | {s['p99_us']:.0f} µs | {s['rps']:.0f} | {s['idle_cpu_percent']:.1f} % |
| Python 3 asyncio | {p['median_us']:.0f} µs | {p['p99_us']:.0f} µs | {p['rps']:.0f} | {p['idle_cpu_percent']:.1f} % |

A request reaches the script's handler at once: the connection's thread
sleeps on its socket and hands the call to the main thread, which answers.
Idle connections sleep in the system.
"""
sys.path.insert(0, os.path.dirname(os.path.abspath(readme)))
from readme_section import put_section
put_section(readme, section)
print(section)
PY
