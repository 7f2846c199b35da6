#!/usr/bin/env python3
"""Writes plu.xls: a small BIFF8 workbook in an OLE2 compound file, for the converter test.

Sheet 1 (rows from 0): a header row, then two products and an empty row:
  0: "编号" "品名" "单价" "类型" "附加1"
  1: 1001 (RK) "苹果" 12.341 (NUMBER) "个" "红富士\r\n产地"
  2: 1002 (RK) "香蕉,进口" 5 (RK) "kg" (no cell)"""
import struct

def rec(rid, data=b""):
    return struct.pack("<HH", rid, len(data)) + data

def bof(dt):
    return rec(0x0809, struct.pack("<HHHHII", 0x0600, dt, 0x0DBB, 0x07CC, 0, 0x06))

strings = ["编号", "品名", "单价", "类型", "附加1", "苹果", "个", "红富士\r\n产地", "香蕉,进口", "kg"]

def sst():
    body = struct.pack("<II", len(strings), len(strings))
    for s in strings:
        body += struct.pack("<HB", len(s), 1) + s.encode("utf-16-le")
    return rec(0x00FC, body)

def label(r, c, s):
    return rec(0x00FD, struct.pack("<HHHI", r, c, 15, strings.index(s)))

def rk(r, c, v):
    return rec(0x027E, struct.pack("<HHHI", r, c, 15, (v << 2) | 2))

def number(r, c, v):
    return rec(0x0203, struct.pack("<HHHd", r, c, 15, v))

cells = [label(0, i, s) for i, s in enumerate(["编号", "品名", "单价", "类型", "附加1"])]
cells += [rk(1, 0, 1001), label(1, 1, "苹果"), number(1, 2, 12.341), label(1, 3, "个"),
          label(1, 4, "红富士\r\n产地")]
cells += [rk(2, 0, 1002), label(2, 1, "香蕉,进口"), rk(2, 2, 5), label(2, 3, "kg")]
sheet = bof(0x0010) + rec(0x0200, struct.pack("<IIHHH", 0, 3, 0, 5, 0)) + b"".join(cells) + rec(0x000A)

def globals_(sheet_pos):
    name = "Sheet1".encode("latin-1")
    return (bof(0x0005) + rec(0x0042, struct.pack("<H", 1200))
            + rec(0x0085, struct.pack("<IHBB", sheet_pos, 0, len(name), 0) + name)
            + sst() + rec(0x000A))

glob_len = len(globals_(0))
stream = globals_(glob_len) + sheet
stream += b"\0" * (4096 - len(stream))  # at the mini-stream cutoff: a normal stream

SECT = 512
n_stream = len(stream) // SECT
FREE, END, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
fat = [FATSECT, END] + [3 + i for i in range(n_stream - 1)] + [END]
fat += [FREE] * (128 - len(fat))

header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16
          + struct.pack("<HHHHH", 0x003E, 3, 0xFFFE, 9, 6) + b"\0" * 6
          + struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, END, 0, END, 0)
          + struct.pack("<I", 0) + struct.pack("<I", FREE) * 108)
assert len(header) == 512

def entry(name, typ, child, start, size):
    n = name.encode("utf-16-le") + b"\0\0" if name else b""
    return (n.ljust(64, b"\0") + struct.pack("<HBB", len(n), typ, 1)
            + struct.pack("<III", NOSTREAM, NOSTREAM, child) + b"\0" * 16 + b"\0" * 4
            + b"\0" * 16 + struct.pack("<IQ", start, size))

directory = (entry("Root Entry", 5, 1, END, 0) + entry("Workbook", 2, NOSTREAM, 2, len(stream))
             + entry("", 0, NOSTREAM, 0, 0) * 2)
assert len(directory) == 512

with open("plu.xls", "wb") as f:
    f.write(header + struct.pack("<128I", *fat) + directory + stream)
