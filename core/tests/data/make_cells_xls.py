#!/usr/bin/env python3
"""Writes cells.xls: a tiny BIFF8 workbook in an OLE2 compound file, for the sheet reader test.

Sheet 1: A1 "商品" (shared string), B1 12 (RK integer), A2 "ABC" (shared string),
B2 2.75 (NUMBER), C2 12.0 (NUMBER, a whole number stored as a double)."""
import struct

def rec(rid, data=b""):
    return struct.pack("<HH", rid, len(data)) + data

def bof(dt):
    return rec(0x0809, struct.pack("<HHHHII", 0x0600, dt, 0x0DBB, 0x07CC, 0, 0x06))

def sst(strings):
    body = struct.pack("<II", len(strings), len(strings))
    for s in strings:
        body += struct.pack("<HB", len(s), 1) + s.encode("utf-16-le")
    return rec(0x00FC, body)

strings = ["商品", "ABC"]
sheet = (bof(0x0010)
         + rec(0x0200, struct.pack("<IIHHH", 0, 2, 0, 3, 0))
         + rec(0x00FD, struct.pack("<HHHI", 0, 0, 15, 0))
         + rec(0x027E, struct.pack("<HHHI", 0, 1, 15, (12 << 2) | 2))
         + rec(0x00FD, struct.pack("<HHHI", 1, 0, 15, 1))
         + rec(0x0203, struct.pack("<HHHd", 1, 1, 15, 2.75))
         + rec(0x0203, struct.pack("<HHHd", 1, 2, 15, 12.0))
         + rec(0x000A))

def globals_(sheet_pos):
    name = "Sheet1".encode("latin-1")
    return (bof(0x0005) + rec(0x0042, struct.pack("<H", 1200))
            + rec(0x0085, struct.pack("<IHBB", sheet_pos, 0, len(name), 0) + name)
            + sst(strings) + rec(0x000A))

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

with open("cells.xls", "wb") as f:
    f.write(header + struct.pack("<128I", *fat) + directory + stream)
