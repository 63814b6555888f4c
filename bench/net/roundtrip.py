"""Request round trips and idle cost of an echo server on 127.0.0.1:
    roundtrip.py PORT PID [REQUESTS] [IDLE_CLIENTS] [IDLE_SECONDS]
REQUESTS line round trips one after the other on one connection (median and
99th percentile in microseconds, requests per second), then IDLE_CLIENTS
connections that send nothing for IDLE_SECONDS: the processor time the
server process PID took meanwhile, in percent of one core.  Prints one line
of JSON."""
import json
import os
import socket
import sys
import time

port, pid = int(sys.argv[1]), int(sys.argv[2])
requests = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
idle_clients = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
idle_seconds = float(sys.argv[5]) if len(sys.argv) > 5 else 5


def cpu_seconds(process):
    with open("/proc/%d/stat" % process) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


s = socket.create_connection(("127.0.0.1", port))
s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
line = b"ping 0123456789\r\n"
times = []
start = time.perf_counter()
for _ in range(requests):
    t = time.perf_counter()
    s.sendall(line)
    got = b""
    while len(got) < len(line):
        chunk = s.recv(4096)
        if not chunk:
            raise SystemExit("the server closed the connection")
        got += chunk
    times.append(time.perf_counter() - t)
total = time.perf_counter() - start
s.close()
times.sort()

idle = []
for _ in range(idle_clients):
    idle.append(socket.create_connection(("127.0.0.1", port)))
time.sleep(1)
before = cpu_seconds(pid)
time.sleep(idle_seconds)
used = cpu_seconds(pid) - before
for c in idle:
    c.close()
print(json.dumps({
    "median_us": times[len(times) // 2] * 1e6,
    "p99_us": times[int(len(times) * 0.99)] * 1e6,
    "rps": requests / total,
    "idle_cpu_percent": 100 * used / idle_seconds,
}))
