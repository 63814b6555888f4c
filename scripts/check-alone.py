#!/usr/bin/python3
"""Compiles every source file of the tree and every header on its own,
without generating code (-fsyntax-only), so that a file that forgets an
include fails here even though the batched builds feed it the includes of
the files before it in its batch.

  scripts/check-alone.py BUILD-DIR [JOBS] [--built BATCHED-BUILD-DIR]

BUILD-DIR is a build configured with batches off (VARNEL_UNITY=OFF): its
compile_commands.json gives each source file's command.  Files outside the
tree (generated sources) are left out.  A header is compiled as a file that
includes it alone, with the command of a source file of its own folder (or
the nearest folder above that has one); a header that some source file
includes first of all is already compiled on its own there.  clang checks
where it is installed (it parses faster, with the same standard library),
else the build's compiler.  With --built, the source files that the batched
build in that folder compiled on their own (outside any batch, or first in
their batch) are not compiled again: they have just shown it.  Prints each
failure with the compiler's first lines and exits 1 when there is one."""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

FIRST_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def syntax_only(arguments, compiler):
    """The compile command without its output file and debug information,
    checking syntax only; the source file stays where it stands."""
    result = [compiler or arguments[0], "-fsyntax-only"]
    skip = False
    for argument in arguments[1:]:
        if skip:
            skip = False
            continue
        if argument in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if argument in ("-MD", "-MMD") or argument.startswith("-g"):
            continue
        result.append(argument)
    return result


def first_include(path):
    """The header a source file includes before anything else, or None."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                stripped = line.strip()
                if not stripped or stripped.startswith("//"):
                    continue
                match = FIRST_INCLUDE.match(stripped)
                return match.group(1) if match else None
    except OSError:
        return None
    return None


def compiled_alone(build):
    """The source files the build in folder BUILD compiled on their own: its
    commands for files of the tree, and the first file of each batch."""
    result = set()
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    for entry in entries:
        path = os.path.abspath(os.path.join(entry["directory"], entry["file"]))
        if os.path.dirname(path) == os.path.join(build, "batches"):
            with open(path) as batch:
                first = FIRST_INCLUDE.match(batch.readline())
            if first:
                result.add(os.path.normpath(os.path.join(root_of(build), first.group(1))))
        else:
            result.add(path)
    return result


def root_of(build):
    """The tree a build folder was configured for."""
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip()
    return os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    arguments = sys.argv[1:]
    built = None
    if "--built" in arguments:
        at = arguments.index("--built")
        built = os.path.abspath(arguments[at + 1])
        del arguments[at:at + 2]
    build = os.path.abspath(arguments[0])
    jobs = int(arguments[1]) if len(arguments) > 1 else len(os.sched_getaffinity(0)) or 2
    # clang parses the same files in about two thirds of g++'s time, against
    # the same standard library: where it is installed, it checks.
    compiler = shutil.which("clang++-14") or shutil.which("clang++")
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    root = root_of(build)

    shown = compiled_alone(built) if built else set()

    # One job per file of the tree: (what, command, standard input).
    work = []
    command_of_folder = {}
    covered = set()
    for entry in entries:
        path = os.path.abspath(os.path.join(entry["directory"], entry["file"]))
        relative = os.path.relpath(path, root)
        if relative.startswith("..") or relative.startswith("build" + os.sep):
            continue
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        command = syntax_only(arguments, compiler)
        if path not in shown:
            work.append((relative, command, None, entry["directory"]))
        command_of_folder.setdefault(os.path.dirname(relative), (arguments, entry["directory"]))
        header = first_include(path)
        if header:
            for candidate in (os.path.normpath(os.path.join(os.path.dirname(relative), header)), os.path.normpath(header)):
                covered.add(candidate)

    headers = subprocess.run(["git", "-C", root, "ls-files", "*.h"], capture_output=True, text=True,
                             check=True).stdout.split()
    for header in headers:
        if header in covered:
            continue
        folder = os.path.dirname(header)
        while folder not in command_of_folder and folder:
            folder = os.path.dirname(folder)
        if folder not in command_of_folder:
            continue  # a folder nothing of this build compiles (benchmarks, fuzz targets)
        arguments, directory = command_of_folder[folder]
        command = syntax_only(arguments, compiler)
        source = command.index(next(a for a in reversed(command) if a.endswith(".cpp") or a.endswith(".c")))
        stub = "#include \"%s\"\n" % header
        command = command[:source] + ["-x", "c++", "-"] + command[source + 1:]
        if "-c" in command:
            command.remove("-c")
        work.append((header, command, stub, directory))

    def compile_one(job):
        what, command, stub, directory = job
        result = subprocess.run(command, cwd=directory, input=stub, capture_output=True, text=True)
        return what, result.returncode, result.stderr

    failures = []
    with ThreadPoolExecutor(jobs) as pool:
        for what, code, errors in pool.map(compile_one, work):
            if code != 0:
                failures.append((what, errors))
    for what, errors in sorted(failures):
        print("%s does not compile on its own:" % what)
        for line in errors.splitlines()[:8]:
            print("  " + line)
    print("check-alone: %d files, %d on their own fail" % (len(work), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
