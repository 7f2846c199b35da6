"""Writes small BIFF8 workbooks (one sheet, "Sheet1") in an OLE2 compound file, for the test
fixtures of the sheet readers. Only what the fixtures need: shared strings, LABELSST, RK
integers and NUMBER cells; the workbook stream is padded to 4096 bytes, the mini-stream cutoff,
so it is a normal stream in one chain of sectors."""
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


def label(r, c, index):
    """A cell holding shared string number index."""
    return rec(0x00FD, struct.pack("<HHHI", r, c, 15, index))


def rk(r, c, v):
    """A whole number as an RK value."""
    return rec(0x027E, struct.pack("<HHHI", r, c, 15, (v << 2) | 2))


def number(r, c, v):
    """A number stored as a double."""
    return rec(0x0203, struct.pack("<HHHd", r, c, 15, v))


def sheet(rows, cols, cells):
    """The worksheet substream: rows x cols in its DIMENSIONS record, then the cell records."""
    return (bof(0x0010) + rec(0x0200, struct.pack("<IIHHH", 0, rows, 0, cols, 0))
            + b"".join(cells) + rec(0x000A))


def _globals(strings, sheet_pos):
    name = "Sheet1".encode("latin-1")
    return (bof(0x0005) + rec(0x0042, struct.pack("<H", 1200))
            + rec(0x0085, struct.pack("<IHBB", sheet_pos, 0, len(name), 0) + name)
            + sst(strings) + rec(0x000A))


def workbook_stream(strings, sheet_stream):
    glob_len = len(_globals(strings, 0))
    stream = _globals(strings, glob_len) + sheet_stream
    assert len(stream) <= 4096, "the fixture writer keeps the workbook in one 4096-byte stream"
    return stream + b"\0" * (4096 - len(stream))


SECT = 512
FREE, END, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF


def _entry(name, typ, child, start, size):
    n = name.encode("utf-16-le") + b"\0\0" if name else b""
    return (n.ljust(64, b"\0") + struct.pack("<HBB", len(n), typ, 1)
            + struct.pack("<III", NOSTREAM, NOSTREAM, child) + b"\0" * 16 + b"\0" * 4
            + b"\0" * 16 + struct.pack("<IQ", start, size))


def compound_file(stream):
    """Header, one FAT sector, one directory sector, then the "Workbook" stream from sector 2."""
    n_stream = len(stream) // SECT
    fat = [FATSECT, END] + [3 + i for i in range(n_stream - 1)] + [END]
    fat += [FREE] * (128 - len(fat))

    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16
              + struct.pack("<HHHHH", 0x003E, 3, 0xFFFE, 9, 6) + b"\0" * 6
              + struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, END, 0, END, 0)
              + struct.pack("<I", 0) + struct.pack("<I", FREE) * 108)
    assert len(header) == 512

    directory = (_entry("Root Entry", 5, 1, END, 0)
                 + _entry("Workbook", 2, NOSTREAM, 2, len(stream))
                 + _entry("", 0, NOSTREAM, 0, 0) * 2)
    assert len(directory) == 512
    return header + struct.pack("<128I", *fat) + directory + stream


def write(path, strings, rows, cols, cells):
    """Writes the workbook of one sheet with the given shared strings and cell records."""
    with open(path, "wb") as f:
        f.write(compound_file(workbook_stream(strings, sheet(rows, cols, cells))))
