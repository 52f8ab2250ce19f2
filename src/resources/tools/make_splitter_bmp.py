#!/usr/bin/env python3
"""Writes splitter108.bmp, bitmap resource 108: the 3 x 3, 24-bit tile of the splitter bar.

Seen from the top the rows are light-dark-light, light-light-light, light-dark-light, so the tiled
bar is light blue with a dotted darker line down its middle.
Usage: make_splitter_bmp.py [output path]  (default: ../splitter108.bmp beside this folder)
"""
import os
import struct
import sys

LIGHT = (33, 171, 255)  # red, green, blue
DARK = (17, 91, 135)
ROWS_FROM_TOP = [
    [LIGHT, DARK, LIGHT],
    [LIGHT, LIGHT, LIGHT],
    [LIGHT, DARK, LIGHT],
]


def bitmap_bytes(rows):
    height = len(rows)
    width = len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # a positive height means the bottom row comes first
        line = bytearray()
        for red, green, blue in row:
            line += bytes((blue, green, red))
        line += bytes(stride - len(line))
        pixels += line
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    offset = 14 + len(info)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + bytes(pixels)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "splitter108.bmp")
    with open(out, "wb") as f:
        f.write(bitmap_bytes(ROWS_FROM_TOP))


if __name__ == "__main__":
    main()
