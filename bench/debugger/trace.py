"""Runs a Python program under a line tracer that checks every line against a
set of breakpoints, as a debugger does, to compare with the machine under the
debugger link.

    trace.py PROGRAM [ARGUMENT...]

The program sees its own command line (sys.argv from PROGRAM on), as when
Python runs it.
The ten breakpoints are in another module that the program never runs, as
the machine's are in its unit Other.
"""
import runpy
import sys

BREAKPOINTS = {("other.py", row) for row in range(8, 18)}


def tracer(frame, event, arg):
    if event == "line" and (frame.f_code.co_filename, frame.f_lineno) in BREAKPOINTS:
        raise SystemExit("stopped at a breakpoint")
    return tracer


sys.argv = sys.argv[1:]
sys.settrace(tracer)
runpy.run_path(sys.argv[0], run_name="__main__")
