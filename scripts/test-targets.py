#!/usr/bin/env python3
"""Names the build targets that the tests selected by ctest's arguments need,
one per line (scripts/test.sh --quick builds them and nothing else).

    scripts/test-targets.py [-R REGEX] [-L LABEL] [other ctest arguments]

The tests of a program carry its name as their label (test_core...; the
display tests `display`, the fuzz replays `fuzz_replay`, the layering check
`layering`), so -L names programs directly.  For -R the names of each
program's tests come from the list ctest has of them in build/quick (once the
program is built there) and from its sources: the suite and test of every
TEST, TEST_F and TEST_P, and for a parameterised test every name its
parameters may have (the fixture files of its folder by their paths, the
quoted words of its source, also quoted).  A program whose names the expression matches
is built.  Without -R and -L every test program is.  Exits 2 when the
selection matches no test.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TESTS = os.path.join(ROOT, "tests")
QUICK = os.path.join(ROOT, "build", "quick")


class Program:
    def __init__(self, target, label, folder=None, names=()):
        self.target = target  # the build target (None: nothing to build)
        self.label = label
        self.folder = folder  # its test sources, below tests/
        self.names = set(names)


def programs():
    """The test programs of tests/CMakeLists.txt and tests/fuzz/CMakeLists.txt."""
    text = open(os.path.join(TESTS, "CMakeLists.txt"), encoding="utf-8").read()
    found = []
    for name, folder in re.findall(r"^varnel_tests\((\w+) (\w+)", text, re.M):
        found.append(Program(name, name, folder))
    for name, folder in re.findall(r"^add_executable\((\w+) \$\{CMAKE_CURRENT_SOURCE_DIR\}/(\w+)/", text, re.M):
        label = re.search(r"gtest_discover_tests\(%s\b.*?LABELS (\w+)" % name, text, re.S)
        found.append(Program(name, label.group(1) if label else name, folder))
    labels = dict(re.findall(r"^set_tests_properties\((\w+) PROPERTIES[^)]*?LABELS (\w+)", text, re.M))
    for name in re.findall(r"^add_test\(NAME (\w+)", text, re.M):
        found.append(Program(None, labels.get(name, ""), names=[name]))
    fuzz = open(os.path.join(TESTS, "fuzz", "CMakeLists.txt"), encoding="utf-8").read()
    listed = re.search(r"set\(VARNEL_FUZZ_TARGETS([^)]*)\)", fuzz)
    for target in listed.group(1).split() if listed else []:
        found.append(Program("replay_" + target, "fuzz_replay", names=["fuzz_replay_" + target]))
    return found


def built_names(program):
    """The names ctest knows once the program is built in build/quick."""
    names = set()
    listing = os.path.join(QUICK, "tests", program.target + "[1]_tests.cmake")
    if os.path.exists(listing):
        text = open(listing, encoding="utf-8", errors="replace").read()
        names.update(re.findall(r"add_test\(\s*\[(=*)\[(.*?)\]\1\]", text))
    return {name for _, name in names}


def source_names(program):
    """The names the program's sources give its tests."""
    base = os.path.join(TESTS, program.folder)
    files, fixtures = [], set()
    for folder, _, entries in os.walk(base):
        for entry in entries:
            path = os.path.join(folder, entry)
            if entry.endswith(".cpp"):
                files.append(path)
            parts = os.path.splitext(os.path.relpath(path, base))[0].split(os.sep)
            for first in range(len(parts)):
                fixtures.add("_".join(parts[first:]))
    names = set()
    for path in files:
        text = open(path, encoding="utf-8", errors="replace").read()
        prefixes = {}
        for prefix, suite in re.findall(r"INSTANTIATE_TEST_SUITE_P\(\s*(\w+),\s*(\w+)", text):
            prefixes.setdefault(suite, []).append(prefix)
        words = fixtures | set(re.findall(r'"(\w+)"', text))
        # (ctest names a parameter without a name of its own by its value.)
        words |= {'"%s"' % word for word in words}
        for kind, suite, test in re.findall(r"^\s*(TEST|TEST_F|TEST_P|TYPED_TEST)\(\s*(\w+),\s*(\w+)\)", text, re.M):
            if kind != "TEST_P":
                names.add(suite + "." + test)
                continue
            for prefix in prefixes.get(suite, []):
                names.update("%s/%s.%s/%s" % (prefix, suite, test, word) for word in words)
    return names


def selection(arguments):
    regexes, labels = [], []
    for option, value in zip(arguments, arguments[1:]):
        if option in ("-R", "--tests-regex"):
            regexes.append(value)
        elif option in ("-L", "--label-regex"):
            labels.append(value)
    return regexes, labels


def main(arguments):
    regexes, labels = selection(arguments)
    chosen = []
    for program in programs():
        if labels and not all(re.search(label, program.label) for label in labels):
            continue
        if regexes:
            names = set(program.names)
            if program.folder:
                names |= built_names(program) | source_names(program)
            if not any(re.search(regex, name) for regex in regexes for name in names):
                continue
        chosen.append(program)
    if not chosen:
        print("test-targets: no test matches %s" % " ".join(arguments), file=sys.stderr)
        return 2
    for program in chosen:
        if program.target:
            print(program.target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
