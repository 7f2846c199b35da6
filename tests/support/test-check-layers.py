#!/usr/bin/env python3
"""scripts/check-layers.py on a throwaway mini tree: allowed includes pass, an include that
breaks the layering (the transfer layer reaching into product data) fails with its place, a
folder order that is no dependency order fails, and so does an include between two libraries
of one tier that the library rows do not allow."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "check-layers.py")

TOP = ("set(SUITE_FOLDERS core transfer imports products labeldesign recorddata layouts\n"
       "  smartscale nettools servers autodownload tools finder)\n"
       "if(SUITE_BENCH)\n  list(APPEND SUITE_FOLDERS bench)\nendif()\n")

CORE_UI = ("add_library(core_forms STATIC\n  FormKit.h FormKit.cpp) # the toolkit\n"
           "add_library(core_widgets STATIC Choosers.h Choosers.cpp)\n"
           "add_library(core_ui STATIC Unit_frmmain.h Unit_frmmain.cpp)\n")

TREE = {
    "CMakeLists.txt": TOP,
    "core/ui/CMakeLists.txt": CORE_UI,
    "core/ui/Choosers.h": "#pragma once\n",
    "core/ui/FormKit.h": '#pragma once\n#include "core/ui/Choosers.h"\n',
    "core/ui/FormKit.cpp": '#include "core/ui/FormKit.h"\n',
    "core/ui/Unit_frmmain.h": '#pragma once\n#include "core/ui/FormKit.h"\n',
    "core/ui/Unit_frmmain.cpp": '#include "core/ui/Unit_frmmain.h"\n',
    "transfer/frame/ByteOrder.h": "#pragma once\n",
    "transfer/link/Link.h": '#pragma once\n#include "transfer/frame/ByteOrder.h"\n',
    "transfer/link/Link.cpp": '#include "transfer/link/Link.h"\n\n#include <QString>\n',
    "transfer/tests/tst_link.cpp": '#include "transfer/link/Link.h"\n'
                                   '#include "core/exchange/PluText.h"\n'
                                   '#include "tests/support/TestDb.h"\n#include "tst_link.moc"\n',
    "core/exchange/PluText.h": "#pragma once\n",
    "products/data/PluRecord.h": '#pragma once\n#include "core/exchange/PluText.h"\n',
    "tests/support/TestDb.h": "#pragma once\n",
    "bench/plu_import/main.cpp": '#include "products/data/PluRecord.h"\n',
}


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        for path, text in TREE.items():
            self.write(path, text)
        subprocess.run(["git", "init", "-q", self.root], check=True)
        subprocess.run(["git", "-C", self.root, "add", "-A"], check=True)

    def tearDown(self):
        self.dir.cleanup()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def check(self):
        return subprocess.run([sys.executable, SCRIPT, "--root", self.root],
                              capture_output=True, text=True)

    def test_allowed_tree_passes(self):
        r = self.check()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(r.stdout, "")

    def test_forbidden_edges_fail_with_their_place(self):
        cases = {
            "transfer/link/Link.cpp": "transfer/link -> products/data",
            "transfer/tests/tst_link.cpp": "transfer/tests -> products/data",
        }
        for path, edge in cases.items():
            with self.subTest(path=path):
                original = TREE[path]
                self.write(path, original + '#include "products/data/PluRecord.h"\n')
                r = self.check()
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                line = original.count("\n") + 1
                self.assertIn(f"{path}:{line}: {edge} is not an allowed edge", r.stdout)
                self.write(path, original)
        self.assertEqual(self.check().returncode, 0)

    def test_folder_order_must_be_a_dependency_order(self):
        # transfer's tiers include core: listed before core, its rows go against the order.
        self.write("CMakeLists.txt", TOP.replace("core transfer", "transfer core"))
        r = self.check()
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("layer table: transfer/frame -> core/text is against the folder order",
                      r.stdout)
        # A folder the build does not list at all.
        self.write("CMakeLists.txt", TOP.replace(" products ", " "))
        r = self.check()
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("layer table: products/ is not in SUITE_FOLDERS", r.stdout)

    def test_libraries_inside_one_tier(self):
        # The toolkit reaching up into the main window's library.
        path = "core/ui/FormKit.cpp"
        self.write(path, TREE[path] + '#include "core/ui/Unit_frmmain.h"\n')
        r = self.check()
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn(f"{path}:2: core_forms -> core_ui (inside core/ui) is not an allowed edge",
                      r.stdout)
        self.write(path, TREE[path])
        # A library the rows do not know.
        self.write("core/ui/CMakeLists.txt", CORE_UI + "add_library(core_more STATIC More.cpp)\n")
        r = self.check()
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("library core_more is built there or has a row in LIBRARIES", r.stdout)

    def test_untracked_files_are_not_checked(self):
        self.write("transfer/link/Scratch.cpp", '#include "products/data/PluRecord.h"\n')
        self.assertEqual(self.check().returncode, 0)


if __name__ == "__main__":
    unittest.main()
