#!/usr/bin/env python3
"""Writes cells.xls: a tiny BIFF8 workbook in an OLE2 compound file, for the sheet reader test.

Sheet 1: A1 "商品" (shared string), B1 12 (RK integer), A2 "ABC" (shared string),
B2 2.75 (NUMBER), C2 12.0 (NUMBER, a whole number stored as a double)."""
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "tests", "support"))
from xlswriter import label, number, rk, write  # noqa: E402

strings = ["商品", "ABC"]
cells = [label(0, 0, 0), rk(0, 1, 12), label(1, 0, 1), number(1, 1, 2.75), number(1, 2, 12.0)]
write("cells.xls", strings, 2, 3, cells)
