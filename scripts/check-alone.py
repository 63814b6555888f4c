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
failure with the compiler's first lines and exits 1 when there is one.

Where clang checks, a library header that many source files include first of
all (gtest.h: two to three seconds of parsing in a test file of four) is
parsed once for each compile command's flags into a precompiled header, and
those files are checked with it.  The header then stands where the file
itself includes it, before anything else, so the file is checked as it is
compiled alone; a file with anything but comments before that include is
checked without it."""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

FIRST_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
FIRST_SYSTEM_INCLUDE = re.compile(r'^#\s*include\s*<([^>]+)>\s*(//.*)?$')
# A first include shared by fewer files than this is parsed in each of them:
# a precompiled header costs about one and a half parses to make.
PREFIX_FILES = 4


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


def first_line(path):
    """The first line of a file that is not blank or a comment, stripped, or
    None."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            in_comment = False
            for line in f:
                stripped = line.strip()
                if in_comment:
                    if "*/" in stripped:
                        in_comment = False
                        stripped = stripped.split("*/", 1)[1].strip()
                    else:
                        continue
                if stripped.startswith("/*"):
                    rest = stripped[2:]
                    if "*/" not in rest:
                        in_comment = True
                        continue
                    stripped = rest.split("*/", 1)[1].strip()
                if not stripped or stripped.startswith("//"):
                    continue
                return stripped
    except OSError:
        return None
    return None


def first_system_include(path):
    """The library header (#include <...>) that a source file includes before
    anything else, or None."""
    line = first_line(path)
    match = FIRST_SYSTEM_INCLUDE.match(line) if line else None
    return match.group(1) if match else None


def make_prefixes(work, root, folder):
    """Precompiled headers for the first includes that many jobs share under
    the same flags: changes WORK's commands in place to use them.  A header
    that does not precompile leaves its files as they were."""
    groups = {}
    for index, (what, command, stub, directory) in enumerate(work):
        if stub is not None:
            continue
        header = first_system_include(os.path.join(root, what))
        if not header:
            continue
        source = command.index(next(a for a in reversed(command) if a.endswith((".cpp", ".c"))))
        flags = tuple(command[:source] + command[source + 1:])
        groups.setdefault((flags, directory, header), []).append((index, source))
    chosen = [(key, members) for key, members in groups.items() if len(members) >= PREFIX_FILES]
    if not chosen:
        return
    os.makedirs(folder, exist_ok=True)

    def precompile(numbered):
        number, ((flags, directory, header), members) = numbered
        stem = os.path.join(folder, "prefix%d" % number)
        with open(stem + ".h", "w") as f:
            f.write("#include <%s>\n" % header)
        command = [a for a in flags if a not in ("-fsyntax-only", "-c")]
        command += ["-x", "c++-header", stem + ".h", "-o", stem + ".pch"]
        result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return (stem + ".pch", members) if result.returncode == 0 else None

    with ThreadPoolExecutor(len(os.sched_getaffinity(0)) or 2) as pool:
        for made in pool.map(precompile, enumerate(chosen)):
            if not made:
                continue
            pch, members = made
            for index, source in members:
                what, command, stub, directory = work[index]
                work[index] = (what, command[:source] + ["-include-pch", pch] + command[source:], stub, directory)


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

    if compiler:
        make_prefixes(work, root, os.path.join(build, "prefixes"))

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
