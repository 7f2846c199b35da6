#!/usr/bin/env python3
"""scripts/check-layers.py on a throwaway mini tree: allowed includes pass, an include that
breaks the layering (the transfer layer reaching into product data) fails with its place."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "check-layers.py")

TREE = {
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

    def test_untracked_files_are_not_checked(self):
        self.write("transfer/link/Scratch.cpp", '#include "products/data/PluRecord.h"\n')
        self.assertEqual(self.check().returncode, 0)


if __name__ == "__main__":
    unittest.main()
