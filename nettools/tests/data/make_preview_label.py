#!/usr/bin/env python3
# Writes preview-label-448x250.png, the label the viewer test sends (ten frames of 1400 raster
# bytes, 56 bytes a row), drawn from its bits alone: bit 7 of a byte is the leftmost dot, a 1
# bit black, and the label's outer dots are its green frame.
import struct
import zlib

ROWS, WIDTH = 250, 448


def raster():
    out = bytearray()
    for f in range(10):
        for i in range(1400):
            out.append(((i * 7 + f * 13) ^ (i >> 3)) & 0xFF)
    return out


def main():
    bits = raster()
    lines = bytearray()
    for y in range(ROWS):
        lines.append(0)  # no filter
        for x in range(WIDTH):
            if x in (0, WIDTH - 1) or y in (0, ROWS - 1):
                lines += bytes((0, 128, 0))
            elif (bits[y * 56 + x // 8] >> (7 - x % 8)) & 1:
                lines += bytes((0, 0, 0))
            else:
                lines += bytes((255, 255, 255))

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = (b'\x89PNG\r\n\x1a\n'
           + chunk(b'IHDR', struct.pack('>IIBBBBB', WIDTH, ROWS, 8, 2, 0, 0, 0))
           + chunk(b'IDAT', zlib.compress(bytes(lines), 9)) + chunk(b'IEND', b''))
    with open('preview-label-448x250.png', 'wb') as f:
        f.write(png)


if __name__ == '__main__':
    main()
