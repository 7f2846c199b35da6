#!/usr/bin/env python3
"""Writes plu.xls: a small BIFF8 workbook in an OLE2 compound file, for the converter test.

Sheet 1 (rows from 0): a header row, then two products and an empty row:
  0: "编号" "品名" "单价" "类型" "附加1"
  1: 1001 (RK) "苹果" 12.341 (NUMBER) "个" "红富士\r\n产地"
  2: 1002 (RK) "香蕉,进口" 5 (RK) "kg" (no cell)"""
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "tests", "support"))
import xlswriter  # noqa: E402
from xlswriter import number, rk, write  # noqa: E402

strings = ["编号", "品名", "单价", "类型", "附加1", "苹果", "个", "红富士\r\n产地", "香蕉,进口", "kg"]


def label(r, c, s):
    return xlswriter.label(r, c, strings.index(s))


cells = [label(0, i, s) for i, s in enumerate(["编号", "品名", "单价", "类型", "附加1"])]
cells += [rk(1, 0, 1001), label(1, 1, "苹果"), number(1, 2, 12.341), label(1, 3, "个"),
          label(1, 4, "红富士\r\n产地")]
cells += [rk(2, 0, 1002), label(2, 1, "香蕉,进口"), rk(2, 2, 5), label(2, 3, "kg")]
write("plu.xls", strings, 3, 5, cells)
