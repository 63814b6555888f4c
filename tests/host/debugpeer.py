#!/usr/bin/python3
"""A development environment for the tests, speaking the debugger link as
docs/debugger-link.md describes it (and nothing else of the machine).

    debugpeer.py --transcript FILE [--rules JSON] [--id ID] [--timeout S]
                 [--out FILE --err FILE] [--server-as USER] [-- PROGRAM ARG...]

It makes its server in the link folder under ID, starts PROGRAM with its
arguments ("{ID}" in an argument stands for the server's id), accepts the
machine's connection, connects back to the id that "0:" brings and writes
every message received to the transcript, one a line (a line end in a
message as "\\n", bytes that are not UTF-8 as "\\xNN"; its own notes begin
with "# ").  It ends when the machine has ended and closed its connection,
with the machine's exit code (99 after the timeout).  Without PROGRAM it
prints the id on a line when its server listens and serves until the
machine's connection ends (a machine in another process started by the
caller).

RULES answer messages: a JSON list of {"match": REGEX, "times": N, "do":
[ACTION...]}.  The first rule whose REGEX matches a whole received text and
that has matched fewer than N times (N 0: always; default 1) runs its
actions, in order:
  {"send": TEXT}       one frame with TEXT
  {"raw": HEX}         the bytes as given (frames made by hand)
  {"bytewise": TEXT}   one frame with TEXT, one byte per write
  {"close": true}      closes both connections
  {"intrude": TEXT}    a process of user nobody connects to the machine's
                       server (the folder and socket opened to everyone for
                       it) and sends TEXT; notes whether it was closed
  {"sleep": SECONDS}

With --server-as USER the server under ID is made by a process of USER (the
folder opened to everyone meanwhile) and never answers.  With --elapsed FILE
the milliseconds from starting PROGRAM to its end go to FILE.
"""
import argparse
import errno
import hashlib
import json
import os
import pwd
import re
import selectors
import socket
import stat
import struct
import subprocess
import sys
import time

MAX_FRAME = 1 << 20
MAX_SOCKET_PATH = 107


def link_folder():
    runtime = os.environ.get("XDG_RUNTIME_DIR", "")
    if runtime.startswith("/"):
        try:
            info = os.stat(runtime)
            if stat.S_ISDIR(info.st_mode) and info.st_uid == os.geteuid():
                return runtime.rstrip("/") + "/varnel/"
        except OSError:
            pass
    return "/tmp/varnel-%d/" % os.geteuid()


def force_folder(folder):
    path = folder.rstrip("/")
    try:
        os.mkdir(path, 0o700)
        os.chmod(path, 0o700)
    except FileExistsError:
        pass
    info = os.lstat(path)
    if (stat.S_ISLNK(info.st_mode) or not stat.S_ISDIR(info.st_mode) or info.st_uid != os.geteuid()
            or stat.S_IMODE(info.st_mode) != 0o700):
        raise SystemExit("unsafe link folder " + path)


def socket_file(folder, server_id):
    raw = server_id.encode()
    name = ""
    for i, b in enumerate(raw):
        c = chr(b)
        if b < 128 and (c.isalnum() or c in "_-" or (c == "." and i > 0)):
            name += c
        else:
            name += "%%%02X" % b
    path = folder + name
    if len(path.encode()) > MAX_SOCKET_PATH:
        path = folder + hashlib.sha256(raw).hexdigest()
    return path


def frame(data):
    return struct.pack("<I", len(data)) + data


def shown(data):
    return data.decode("utf-8", errors="backslashreplace").replace("\n", "\\n")


class Peer:
    def __init__(self, args):
        self.args = args
        self.folder = link_folder()
        force_folder(self.folder)
        self.id = args.id
        self.path = socket_file(self.folder, self.id)
        self.rules = json.loads(args.rules)
        for rule in self.rules:
            rule["left"] = rule.get("times", 1) or -1
        self.lines = []
        self.selector = selectors.DefaultSelector()
        self.listener = None
        self.incoming = None
        self.incoming_done = False
        self.outgoing = None
        self.machine_path = None
        self.buffer = b""
        self.foreign = None
        if args.server_as:
            self.foreign = self.foreign_server(args.server_as)
        else:
            self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.listener.bind(self.path)
            self.listener.listen(4)
            self.selector.register(self.listener, selectors.EVENT_READ)

    def note(self, text):
        self.lines.append("# " + text)

    def foreign_server(self, user):
        account = pwd.getpwnam(user)
        folder = self.folder.rstrip("/")
        os.chmod(folder, 0o777)
        ready_r, ready_w = os.pipe()
        pid = os.fork()
        if pid == 0:
            os.close(ready_r)
            os.setgid(account.pw_gid)
            os.setuid(account.pw_uid)
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.bind(self.path)
            server.listen(4)
            os.write(ready_w, b"1")
            held = []
            while True:
                held.append(server.accept()[0])
        os.close(ready_w)
        os.read(ready_r, 1)
        os.close(ready_r)
        os.chmod(folder, 0o700)
        return pid

    # --- What arrives ---------------------------------------------------------------------

    def accept(self):
        connection, _ = self.listener.accept()
        if self.incoming is None:
            self.incoming = connection
            self.selector.register(connection, selectors.EVENT_READ)
        else:
            self.note("another connection")
            connection.close()

    def read(self):
        try:
            data = self.incoming.recv(65536)
        except OSError:
            data = b""
        if not data:
            self.end_incoming()
            return
        self.buffer += data
        while len(self.buffer) >= 4:
            size = struct.unpack("<I", self.buffer[:4])[0]
            if size > MAX_FRAME:
                self.note("frame over the limit")
                self.end_incoming()
                return
            if len(self.buffer) < 4 + size:
                break
            message, self.buffer = self.buffer[4:4 + size], self.buffer[4 + size:]
            self.received(message)
            if self.incoming is None:
                return

    def end_incoming(self):
        if self.incoming is not None:
            self.selector.unregister(self.incoming)
            self.incoming.close()
            self.incoming = None
        self.incoming_done = True

    def received(self, message):
        text = message.decode("utf-8", errors="backslashreplace")
        self.lines.append(shown(message))
        if text.startswith("0:") and self.outgoing is None and self.machine_path is None:
            self.machine_path = socket_file(self.folder, text[2:])
            self.outgoing = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.outgoing.connect(self.machine_path)
        for rule in self.rules:
            if rule["left"] != 0 and re.fullmatch(rule["match"], text, re.S):
                rule["left"] -= 1
                for action in rule["do"]:
                    self.act(action)
                break

    # --- What is sent ---------------------------------------------------------------------

    def write(self, data, bytewise=False, late=False):
        if self.outgoing is None:
            self.note("nothing to send on")
            return
        try:
            if bytewise:
                for b in data:
                    self.outgoing.sendall(bytes([b]))
                    time.sleep(0.005)
            else:
                self.outgoing.sendall(data)
        except OSError as error:
            # A late frame may find the program already ended and its socket
            # closed; only an ordinary one that fails is worth a line.
            if not (late and error.errno in (errno.EPIPE, errno.ECONNRESET)):
                self.note("send failed: %s" % error.strerror)

    def act(self, action):
        if "send" in action:
            self.write(frame(action["send"].encode()), late=action.get("late", False))
        elif "raw" in action:
            self.write(bytes.fromhex(action["raw"]))
        elif "bytewise" in action:
            self.write(frame(action["bytewise"].encode()), bytewise=True)
        elif "close" in action:
            if self.outgoing is not None:
                self.outgoing.close()
                self.outgoing = None
            self.end_incoming()
        elif "intrude" in action:
            self.intrude(action["intrude"])
        elif "sleep" in action:
            time.sleep(action["sleep"])

    def intrude(self, text):
        account = pwd.getpwnam("nobody")
        folder = self.folder.rstrip("/")
        socket_mode = stat.S_IMODE(os.lstat(self.machine_path).st_mode)
        os.chmod(folder, 0o711)
        os.chmod(self.machine_path, 0o777)
        pid = os.fork()
        if pid == 0:
            try:
                os.setgid(account.pw_gid)
                os.setuid(account.pw_uid)
                intruder = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                intruder.connect(self.machine_path)
                intruder.settimeout(10)
                try:
                    # The machine may close the connection before the text is
                    # written: that is being closed too.
                    intruder.sendall(frame(text.encode()))
                    data = intruder.recv(1)
                except (BrokenPipeError, ConnectionResetError):
                    data = b""
                os._exit(0 if data == b"" else 1)
            except BaseException as error:
                sys.stderr.write("intruder: %r\n" % error)
                os._exit(2)
        _, status = os.waitpid(pid, 0)
        os.chmod(self.machine_path, socket_mode)
        os.chmod(folder, 0o700)
        outcome = {0: "intruder closed", 1: "intruder answered"}
        self.note(outcome.get(os.waitstatus_to_exitcode(status), "intruder failed"))

    # --- The session ----------------------------------------------------------------------

    def run(self, command):
        deadline = time.monotonic() + self.args.timeout
        machine = None
        if command:
            command = [part.replace("{ID}", self.id) for part in command]
            with open(self.args.out, "wb") as out, open(self.args.err, "wb") as err:
                started = time.perf_counter()
                machine = subprocess.Popen(command, stdout=out, stderr=err)
        else:
            print(self.id, flush=True)
        code = 0
        # Until the machine's connection ends (or the machine ends without
        # one).
        while not self.incoming_done:
            if machine is not None and self.incoming is None and machine.poll() is not None:
                break
            if time.monotonic() > deadline:
                break
            for key, _ in self.selector.select(timeout=0.05):
                if key.fileobj is self.listener:
                    self.accept()
                elif key.fileobj is self.incoming:
                    self.read()
        if machine is not None:
            try:
                code = machine.wait(timeout=max(0.0, deadline - time.monotonic()))
                if self.args.elapsed:
                    with open(self.args.elapsed, "w") as out:
                        out.write("%d\n" % round((time.perf_counter() - started) * 1000))
            except subprocess.TimeoutExpired:
                machine.kill()
                machine.wait()
                code = 99
        if time.monotonic() > deadline:
            self.note("timeout")
            code = 99
        if self.foreign is not None:
            os.kill(self.foreign, 9)
            os.waitpid(self.foreign, 0)
        for s in (self.outgoing, self.listener):
            if s is not None:
                s.close()
        try:
            os.unlink(self.path)
        except OSError:
            pass
        with open(self.args.transcript, "w", encoding="utf-8") as out:
            out.write("".join(line + "\n" for line in self.lines))
        return code


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--transcript", required=True)
    parser.add_argument("--rules", default="[]")
    parser.add_argument("--id", default="debugpeer-%d" % os.getpid())
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--out", default=os.devnull)
    parser.add_argument("--err", default=os.devnull)
    parser.add_argument("--server-as")
    parser.add_argument("--elapsed", help="a file for the machine's run time in milliseconds")
    parser.add_argument("command", nargs="*")
    args = parser.parse_args()
    sys.exit(Peer(args).run(args.command))


if __name__ == "__main__":
    main()
