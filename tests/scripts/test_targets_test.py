#!/usr/bin/python3
"""The quick path's choice of programs (scripts/test-targets.py): every test
that ctest knows in a build folder is found among the names its program's
sources give, so a selection by any test's name builds that test's program;
the labels, the other tests and a selection that matches nothing.

    test_targets_test.py BUILD-FOLDER
"""
import importlib.util
import os
import re
import subprocess
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "test-targets.py")
loader_info = importlib.util.spec_from_file_location("test_targets", SCRIPT)
targets = importlib.util.module_from_spec(loader_info)
loader_info.loader.exec_module(targets)
BUILD = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(ROOT, "build", "test")


def run(*arguments):
    result = subprocess.run([sys.executable, SCRIPT, *arguments], capture_output=True, text=True)
    return result.returncode, result.stdout.split()


def known_tests(label):
    """The names ctest lists under a label (without the comment it adds)."""
    listing = subprocess.run(["ctest", "-N", "-L", "^%s$" % re.escape(label)], cwd=BUILD, capture_output=True,
                             text=True).stdout
    return re.findall(r"Test +#\d+: (\S+)", listing)


class QuickTargets(unittest.TestCase):
    def test_every_known_test_is_found_in_its_programs_sources(self):
        checked = 0
        for program in targets.programs():
            if not program.folder:
                continue
            names = targets.source_names(program)
            for name in known_tests(program.label):
                checked += 1
                self.assertTrue(name in names, "%s: %s" % (program.target, name))
        # A full build lists every program's tests; a quick build those it
        # built (possibly none).
        if os.path.basename(BUILD) == "test":
            self.assertGreater(checked, 1000)

    def test_selections(self):
        cases = [
            (["-R", "Fixtures/Script.GivesExpectedOutput/calls_lean"], ["test_core"]),
            (["-R", "StepWhileRunning"], ["test_host"]),
            (["-R", "fuzz_replay_dbfexpr"], ["replay_dbfexpr"]),
            (["-L", "display"], ["test_display"]),
            (["-L", "test_dbf", "-j3"], ["test_dbf"]),
            (["-R", "LayeringCheck"], []),
            (["-L", "scripts"], []),
        ]
        for arguments, expected in cases:
            self.assertEqual(run(*arguments), (0, expected), arguments)
        self.assertEqual(run("-R", "NoTestIsNamedSo")[0], 2)


if __name__ == "__main__":
    unittest.main()
