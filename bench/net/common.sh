# What the TCP server benchmarks share (sourced by tcp.sh and roundtrip.sh
# after they set bin and the descriptor limit): a work folder removed at
# the end with the server of the moment (server_pid), a free port, waiting
# for a port to listen, the script echo server and a Python asyncio echo
# server (each started on a fresh port, then in port and server_pid), and
# stopping the server.
work="$(mktemp -d)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
wait_port() {
  for _ in $(seq 200); do
    python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1).close()' "$1" \
      2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

cat >"$work/asyncecho.py" <<'PY'
import asyncio, sys
async def handle(reader, writer):
    data = await reader.read(4096)
    while data:
        writer.write(data)
        await writer.drain()
        data = await reader.read(4096)
    writer.close()
async def main():
    server = await asyncio.start_server(handle, '127.0.0.1', int(sys.argv[1]), backlog=4096)
    await server.serve_forever()
asyncio.run(main())
PY

# The machine running tests/host/projects/tcp_storm.xml.
start_script_server() {
  port="$(free_port)"
  mkdir -p "$work/home/.VarnelPascal"
  echo "PORT=$port" >"$work/home/.VarnelPascal/evars.cfg"
  HOME="$work/home" "$bin/varnel" tests/host/projects/tcp_storm.xml >/dev/null &
  server_pid=$!
  wait_port "$port"
}
start_python_server() {
  port="$(free_port)"
  python3 "$work/asyncecho.py" "$port" &
  server_pid=$!
  wait_port "$port"
}
stop_server() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}
