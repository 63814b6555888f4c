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


def copy_tree(root):
    """A copy of the tree's sources, CMake files and layering table."""
    copy = tempfile.mkdtemp(prefix="layers")
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and d != "build"]
        for name in files:
            if name.endswith((".cpp", ".h")) or name == "CMakeLists.txt":
                relative = os.path.relpath(os.path.join(folder, name), root)
                os.makedirs(os.path.join(copy, os.path.dirname(relative)), exist_ok=True)
                shutil.copyfile(os.path.join(folder, name), os.path.join(copy, relative))
    os.makedirs(os.path.join(copy, "docs"), exist_ok=True)
    shutil.copy(os.path.join(root, "docs", "architecture.md"), os.path.join(copy, "docs"))
    return copy


class LayeringCheckOfTheWholeTree(unittest.TestCase):
    """The rules that need the whole tree: link lines, rows no wider than the
    code, internal headers."""

    def setUp(self):
        self.root = copy_tree(ROOT)

    def tearDown(self):
        shutil.rmtree(self.root)

    def edit(self, path, old, new):
        full = os.path.join(self.root, path)
        with open(full, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(old, text)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new, 1))

    def test_the_copy_passes(self):
        self.assertEqual(run(self.root), (0, ""))

    def test_offences_fail_naming_them(self):
        cases = [
            # A link to a library whose folder the row does not allow.
            ("CMakeLists.txt", "target_link_libraries(vp_dbf PUBLIC vp_classes vp_dataset vp_dbexpr)",
             "target_link_libraries(vp_dbf PUBLIC vp_classes vp_dataset vp_dbexpr vp_ui)",
             "CMakeLists.txt: vp_dbf links vp_ui (platform/ui/), but dbf/ may use only"),
            # A link the row allows but the target's files do not use.
            ("CMakeLists.txt", "target_link_libraries(vp_bindings_net PUBLIC vp_bindings_core vp_core vp_net)",
             "target_link_libraries(vp_bindings_net PUBLIC vp_bindings_core vp_core vp_net vp_sheet)",
             "CMakeLists.txt: vp_bindings_net links vp_sheet (platform/sheet/), but no file of bindings/net/"),
            ("tools/dbftool/CMakeLists.txt", "target_link_libraries(dbftool PRIVATE dbftool_commands vp_dbf)",
             "target_link_libraries(dbftool PRIVATE dbftool_commands vp_dbf vp_core)",
             "tools/dbftool/CMakeLists.txt: dbftool links vp_core (core/), but no file of tools/dbftool/"),
            # An internal header used outside its folder.
            ("platform/reportedit/lr_preview.cpp", '#include "platform/report/report.h"',
             '#include "platform/report/report_internal.h"',
             "platform/reportedit/lr_preview.cpp: includes platform/report/report_internal.h, "
             "which is internal to platform/report/"),
            # A row that allows what its files do not include, or a whole
            # folder of rows.
            ("docs/architecture.md", "| `platform/rtl/`, `platform/dataset/`, `platform/dbexpr/`, `platform/xml/` |",
             "| `platform/rtl/`, `platform/classes/`, `platform/dataset/`, `platform/dbexpr/`, `platform/xml/` |",
             "docs/architecture.md: the row of platform/bufdataset/ allows platform/classes/, which none of its files includes"),
            ("docs/architecture.md", "| `host/`, `bindings/`, `platform/rtl/`,", "| `host/`, `bindings/`, `platform/`, `platform/rtl/`,",
             "docs/architecture.md: the row of app/ allows platform/, which holds the folders of other rows"),
        ]
        for path, old, new, message in cases:
            with self.subTest(path=path, new=new):
                with open(os.path.join(self.root, path), encoding="utf-8") as f:
                    kept = f.read()
                self.edit(path, old, new)
                try:
                    code, out = run(self.root)
                    self.assertEqual(code, 1)
                    self.assertIn(f"layering: {message}", out)
                finally:
                    with open(os.path.join(self.root, path), "w", encoding="utf-8") as f:
                        f.write(kept)

    def test_tests_may_use_internal_headers(self):
        self.assertTrue(os.path.exists(os.path.join(self.root, "tests", "report", "report_test.cpp")))
        with open(os.path.join(self.root, "tests", "report", "report_test.cpp"), encoding="utf-8") as f:
            self.assertIn('#include "platform/report/report_internal.h"', f.read())
        self.assertEqual(run(self.root), (0, ""))


if __name__ == "__main__":
    unittest.main()
