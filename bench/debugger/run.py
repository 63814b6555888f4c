#!/usr/bin/python3
"""The debugger link's benchmark: the machine runs bench/loops and bench/fib
(as the projects of this folder) without a link, then under a development
environment (tests/host/debugpeer.py) that stops it at the first statement,
sets ten breakpoints in the unit Other and continues; Python 3 runs
bench/loops.py and bench/fib.py plainly and under trace.py.  Prints the best
wall time of RUNS runs (default 5) of each, process start included (for the
linked run the machine's own process, timed by the environment), and the
ratios.  Expects the release build in build/bin (run.sh makes it).
"""
import json
import os
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
here = os.path.join(root, "bench", "debugger")
varnel = os.path.join(root, "build", "bin", "varnel")
peer = os.path.join(root, "tests", "host", "debugpeer.py")
python = "/usr/bin/python3"
runs = int(os.environ.get("RUNS", "5"))

rules = json.dumps([{"match": "5:.*", "times": 1,
                     "do": [{"send": "5:other=%d" % row} for row in range(7, 17)] + [{"send": "9:"}]}])


def timed(command):
    started = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    return round((time.perf_counter() - started) * 1000), result.stdout.decode()


def linked(project, work):
    files = {name: os.path.join(work, name) for name in ("transcript", "out", "elapsed")}
    subprocess.run([python, peer, "--transcript", files["transcript"], "--out", files["out"],
                    "--elapsed", files["elapsed"], "--rules", rules, "--timeout", "300",
                    "--", varnel, project, "T", "{ID}"], check=True)
    with open(files["transcript"], encoding="utf-8") as f:
        stops = [line for line in f.read().splitlines() if line.startswith("5:")]
    if len(stops) != 1:
        sys.exit("expected one stop, got %s" % stops)
    with open(files["elapsed"]) as f, open(files["out"]) as out:
        return int(f.read()), out.read()


def best(measure):
    times, outputs = zip(*(measure() for _ in range(runs)))
    if len(set(outputs)) != 1:
        sys.exit("the runs print different things")
    return min(times), outputs[0]


def ratio(a, b):
    return "%.2f" % (a / b) if b else "-"


def main():
    with tempfile.TemporaryDirectory() as work:
        os.chmod(work, 0o700)
        os.environ["XDG_RUNTIME_DIR"] = work
        print("%-8s %9s %9s %7s %9s %9s %8s" % ("program", "plain ms", "link ms", "/plain",
                                                   "python ms", "traced ms", "/traced"))
        for name in ("loops", "fib"):
            project = os.path.join(here, name + ".xml")
            plain, plain_out = best(lambda: timed([varnel, project]))
            link, link_out = best(lambda: linked(project, work))
            py, py_out = best(lambda: timed([python, os.path.join(root, "bench", name + ".py")]))
            traced, traced_out = best(lambda: timed([python, os.path.join(here, "trace.py"),
                                                     os.path.join(root, "bench", name + ".py")]))
            same = "" if len({plain_out, link_out, py_out, traced_out}) == 1 else "  (outputs differ!)"
            print("%-8s %9d %9d %7s %9d %9d %8s%s" % (name, plain, link, ratio(link, plain), py, traced,
                                                      ratio(link, traced), same))
    print("(%d cores, %s)" % (os.cpu_count(), time.strftime("%Y-%m-%d")))


if __name__ == "__main__":
    main()
