#!/usr/bin/python3
"""The layering check: the tree passes; planted includes that the table of
docs/architecture.md does not allow fail, naming the file and the header."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-layers.py")


def run(root):
    result = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
    return result.returncode, result.stdout


class LayeringCheck(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="layers")
        os.makedirs(os.path.join(self.root, "docs"))
        shutil.copy(os.path.join(ROOT, "docs", "architecture.md"), os.path.join(self.root, "docs"))

    def tearDown(self):
        shutil.rmtree(self.root)

    def plant(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)

    def test_the_tree_passes(self):
        self.assertEqual(run(ROOT), (0, ""))

    def test_allowed_edges_pass(self):
        self.plant("platform/classes/a.h", '#include "platform/rtl/types.h"\n#include "platform/classes/b.h"\n')
        self.plant("core/c.cpp", '#include "core/c.h"\n#include "platform/classes/a.h"\n#include <vector>\n')
        self.plant("dbf/d.cpp", '#include "d.h"\n#include "platform/dataset/dbtypes.h"\n')
        self.plant("bindings/ui/u.cpp", '#include "core/vpi_binding.h"\n#include "platform/app/application.h"\n')
        self.plant("tests/core/t.cpp", '#include "host/anything.h"\n')
        self.assertEqual(run(self.root), (0, ""))

    def test_planted_edges_fail_naming_them(self):
        cases = [
            ("platform/rtl/variants.cpp", "core/vpCompil.h", "platform/rtl/ may use only nothing of ours"),
            ("platform/classes/lists.cpp", "core/vpCompil.h", "platform/classes/ may use only platform/rtl/"),
            ("dbf/xdbf_dbffile.cpp", "core/vpCompil.h", "dbf/ may use only"),
            ("core/vpCompil_host.cpp", "platform/app/application.h", "core/ may use only"),
            ("platform/rtl/unicode.h", "platform/classes/lists.h", "platform/rtl/"),
            ("bindings/ui/vpi_Forms.cpp", "core/vpCompil.h", "bindings/ may use only core/vpi_binding.h"),
        ]
        for path, target, rule in cases:
            with self.subTest(path=path, target=target):
                self.plant(path, f'#include "{target}"\n')
                code, out = run(self.root)
                self.assertEqual(code, 1)
                self.assertIn(f"layering: {path}: includes {target}, but {rule}", out)
                os.remove(os.path.join(self.root, path))

    def test_a_folder_without_a_row_fails(self):
        self.plant("gadgets/g.cpp", "int g;\n")
        code, out = run(self.root)
        self.assertEqual(code, 1)
        self.assertIn("gadgets/g.cpp: no row of the layering table holds this file", out)


if __name__ == "__main__":
    unittest.main()
