#!/usr/bin/env bash
# Times the HTTP client against curl on a local lighttpd: one 256 MB
# document, and 2000 requests of a 4 KB document over one kept connection;
# THTTPSend from C++ (httpbench) and from a script (httpbench.pas through
# vprun), curl with its connection reuse.  THTTPSend keeps a document in
# memory (Document), so curl is timed keeping it in memory too (a file in
# /dev/shm) as well as throwing it away.  Writes the figures into the
# "Network" section of bench/components.md.
#   bench/net/run.sh [COUNT]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
count="${1:-2000}"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target httpbench vprun >/dev/null
bin="$root/build/release/bin"
work="$(mktemp -d)"
lighttpd_pid=""
cleanup() {
  [ -n "$lighttpd_pid" ] && kill "$lighttpd_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www"
head -c $((256 << 20)) /dev/urandom >"$work/www/big.bin"
head -c 4096 /dev/urandom >"$work/www/small.bin"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
cat >"$work/lighttpd.conf" <<CONF
server.document-root = "$work/www"
server.bind = "127.0.0.1"
server.port = $port
server.errorlog = "$work/error.log"
server.max-keep-alive-requests = 100000
server.max-keep-alive-idle = 60
CONF
/usr/sbin/lighttpd -D -f "$work/lighttpd.conf" &
lighttpd_pid=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/small.bin" && break; sleep 0.05; done
big="http://127.0.0.1:$port/big.bin"
small="http://127.0.0.1:$port/small.bin"

now() { date +%s.%N; }
elapsed() { python3 -c "import sys; print('%.3f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$1" "$2"; }

"$bin/httpbench" "$big" "$small" "$count" >"$work/cpp.txt"

for i in $(seq "$count"); do printf 'url = "%s"\noutput = "/dev/null"\n' "$small"; done >"$work/curl.cfg"
shm="$(mktemp -p /dev/shm)"
t0="$(now)"; curl -s -o "$shm" "$big"; t1="$(now)"
rm -f "$shm"
curl -s -K "$work/curl.cfg"; t2="$(now)"
printf 'big\t%s\nsmall\t%s\n' "$(elapsed "$t0" "$t1")" "$(elapsed "$t1" "$t2")" >"$work/curl.txt"
t0="$(now)"; curl -s -o /dev/null "$big"; t1="$(now)"
printf 'big\t%s\nsmall\t%s\n' "$(elapsed "$t0" "$t1")" "$(elapsed "$t1" "$t2")" >"$work/curl-null.txt"

cp bench/net/httpbench.pas "$work/httpbench.pas"
printf "unit benchconfig;\ninterface\nconst\n  Mode = 'big';\n  URL = '%s';\n  Count = 1;\nimplementation\nend.\n" \
  "$big" >"$work/benchconfig.pas"
t0="$(now)"; "$bin/vprun" "$work/httpbench.pas" >/dev/null; t1="$(now)"
printf "unit benchconfig;\ninterface\nconst\n  Mode = 'small';\n  URL = '%s';\n  Count = %s;\nimplementation\nend.\n" \
  "$small" "$count" >"$work/benchconfig.pas"
"$bin/vprun" "$work/httpbench.pas" >/dev/null; t2="$(now)"
printf 'big\t%s\nsmall\t%s\n' "$(elapsed "$t0" "$t1")" "$(elapsed "$t1" "$t2")" >"$work/script.txt"

python3 - "$work" "$count" "$(nproc)" "$root/bench/components.md" <<'PY'
import datetime, os, re, sys
work, count, cores, readme = sys.argv[1:]
def load(name):
    return {k: float(v.split('\t')[0]) for k, v in
            (line.rstrip('\n').split('\t', 1) for line in open(os.path.join(work, name)) if '\t' in line)}
cpp, script, curl, null = load('cpp.txt'), load('script.txt'), load('curl.txt'), load('curl-null.txt')
rows = [('big', 'one 256 MB document'), ('small', '%s requests of 4 KB, one kept connection' % count)]
lines = ['## Network', '',
         'THTTPSend against curl on a local lighttpd (`bench/net/run.sh`, release build, %s, %s cores), '
         'in seconds.  THTTPSend holds the document in memory, so the ratios are ours over curl keeping '
         'it in memory too (a file in /dev/shm; the goal: at most 2); curl throwing the document away '
         'is shown beside (the difference is the kernel giving the process 256 MB of memory).'
         % (datetime.date.today().isoformat(), cores), '',
         '| work | THTTPSend (C++) | THTTPSend (script) | curl, in memory | curl, thrown away | C++ / curl | '
         'script / curl |',
         '|---|---|---|---|---|---|---|']
for key, label in rows:
    lines.append('| %s | %.3f | %.3f | %.3f | %s | %.2f | %.2f |' % (
        label, cpp[key], script[key], curl[key], '%.3f' % null[key] if key == 'big' else '-',
        cpp[key] / curl[key], script[key] / curl[key]))
section = '\n'.join(lines) + '\n'
text = open(readme).read()
if '## Network' in text:
    text = re.sub(r'## Network\n.*?(?=\n## |\Z)', section.rstrip('\n') + '\n', text, flags=re.S)
else:
    text = text.rstrip('\n') + '\n\n' + section
open(readme, 'w').write(text)
print(section)
PY
