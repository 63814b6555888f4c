#!/usr/bin/python3
"""The check that every file compiles on its own: a planted tree whose files
are complete passes; a source file and a header that each lean on an include
of another file fail, naming the file."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-alone.py")


class CheckAlone(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="alone")
        self.build = os.path.join(self.root, "build", "alone")
        os.makedirs(self.build)
        with open(os.path.join(self.build, "CMakeCache.txt"), "w") as f:
            f.write("CMAKE_HOME_DIRECTORY:INTERNAL=%s\n" % self.root)
        self.sources = []

    def tearDown(self):
        shutil.rmtree(self.root)

    def plant(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
        if path.endswith(".cpp"):
            self.sources.append(full)

    def run_check(self, *extra, flags=""):
        commands = [{"directory": self.build, "file": source,
                     "command": "g++ -I%s %s -std=c++20 -o %s.o -c %s" % (self.root, flags, os.path.basename(source), source)}
                    for source in self.sources]
        with open(os.path.join(self.build, "compile_commands.json"), "w") as f:
            json.dump(commands, f)
        subprocess.run(["git", "init", "-q", self.root], check=True)
        subprocess.run(["git", "-C", self.root, "add", "-A", "."], check=True)
        result = subprocess.run([sys.executable, SCRIPT, self.build, "2", *extra], capture_output=True, text=True)
        return result.returncode, result.stdout

    def plant_complete_tree(self):
        self.plant("lib/names.h", "#pragma once\n#include <string>\ninline std::string Name() { return \"a\"; }\n")
        self.plant("lib/names.cpp", "#include \"lib/names.h\"\nstd::string Other() { return Name(); }\n")
        self.plant("lib/sizes.h", "#pragma once\n#include <vector>\ninline std::vector<int> Sizes() { return {1}; }\n")

    def test_a_complete_tree_passes(self):
        self.plant_complete_tree()
        code, out = self.run_check()
        self.assertEqual(code, 0, out)
        # names.h is compiled within names.cpp, which includes it first.
        self.assertIn("check-alone: 2 files, 0 on their own fail", out)

    def test_files_that_lean_on_others_includes_fail(self):
        self.plant_complete_tree()
        # Compiled after names.h in a batch, each would pass: alone it does not.
        self.plant("lib/leans.cpp", "#include \"lib/names.h\"\n#include \"lib/sizes.h\"\n"
                   "std::map<int, int> Map() { return {}; }\n")
        self.plant("lib/leaning.h", "#pragma once\ninline std::string Leaning() { return \"b\"; }\n")
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        failed = [line.split()[0] for line in out.splitlines() if line.endswith("does not compile on its own:")]
        self.assertEqual(failed, ["lib/leaning.h", "lib/leans.cpp"], out)
        self.assertIn("check-alone: 4 files, 2 on their own fail", out)

    def test_files_a_batched_build_compiled_alone_are_not_compiled_again(self):
        self.plant_complete_tree()
        self.plant("lib/leans.cpp", "std::map<int, int> Map() { return {}; }\n")
        self.plant("lib/late.cpp", "std::set<int> Set() { return {}; }\n")
        self.plant("lib/first.cpp", "int First() { return 1; }\n")
        # The batched build compiled leans.cpp outside any batch and first.cpp
        # first in its batch: late.cpp stands after it, so it is checked.
        batched = os.path.join(self.root, "build", "test")
        os.makedirs(os.path.join(batched, "batches"))
        with open(os.path.join(batched, "CMakeCache.txt"), "w") as f:
            f.write("CMAKE_HOME_DIRECTORY:INTERNAL=%s\n" % self.root)
        batch = os.path.join(batched, "batches", "lib_0.cpp")
        with open(batch, "w") as f:
            f.write('#include "lib/first.cpp"\n#include "lib/late.cpp"\n')
        with open(os.path.join(batched, "compile_commands.json"), "w") as f:
            json.dump([{"directory": batched, "file": batch, "command": "g++ -c %s" % batch},
                       {"directory": batched, "file": os.path.join(self.root, "lib", "leans.cpp"),
                        "command": "g++ -c lib/leans.cpp"}], f)
        code, out = self.run_check("--built", batched)
        self.assertEqual(code, 1, out)
        failed = [line.split()[0] for line in out.splitlines() if line.endswith("does not compile on its own:")]
        self.assertEqual(failed, ["lib/late.cpp"], out)
        # names.cpp, late.cpp and sizes.h, which no source file includes first.
        self.assertIn("check-alone: 3 files, 1 on their own fail", out)

    def test_a_library_header_many_files_include_first_is_parsed_once(self):
        # lib.h stands where the files find a library's header.  Four files
        # include it first of all (clang then checks them with it
        # precompiled); what it brings serves them as it would alone, and
        # what it does not bring is still missed.
        self.plant("sys/lib.h", "#pragma once\n#include <string>\n"
                   "#ifdef LIB_WIDE\ninline std::string Wide() { return \"w\"; }\n#endif\n")
        for name in ("a", "b", "c"):
            self.plant("lib/%s.cpp" % name, "// A file of the library's users\n#include <lib.h>\n"
                       "std::string %s() { return \"%s\"; }\n" % (name.upper(), name))
        self.plant("lib/leans.cpp", "/* Leans on a header it does not include. */\n#include <lib.h>\n"
                   "std::map<int, int> Map() { return {}; }\n")
        # Defines before the include: checked as written, not with the
        # header parsed without the definition.
        self.plant("lib/wide.cpp", "#define LIB_WIDE 1\n#include <lib.h>\nstd::string W() { return Wide(); }\n")
        code, out = self.run_check(flags="-isystem %s" % os.path.join(self.root, "sys"))
        self.assertEqual(code, 1, out)
        failed = [line.split()[0] for line in out.splitlines() if line.endswith("does not compile on its own:")]
        self.assertEqual(failed, ["lib/leans.cpp"], out)
        if shutil.which("clang++-14") or shutil.which("clang++"):
            made = os.listdir(os.path.join(self.build, "prefixes"))
            self.assertEqual(sorted(made), ["prefix0.h", "prefix0.pch"], out)


if __name__ == "__main__":
    unittest.main()