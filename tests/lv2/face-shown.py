#!/usr/bin/env python3
"""Reads an X window dump (xwd) and tells whether it holds a drawn face:
exit 0 when the image is 400 x 400 and has many distinct colours, 1 otherwise.
Usage: face-shown.py <dump.xwd>"""
import struct
import sys

data = open(sys.argv[1], "rb").read()
fields = struct.unpack(">25I", data[:100])
header_size, width, height = fields[0], fields[4], fields[5]
bits_per_pixel, bytes_per_line, ncolors = fields[11], fields[12], fields[19]
pixels = data[header_size + 12 * ncolors:]
step = bits_per_pixel // 8
colours = {pixels[y * bytes_per_line + x * step:y * bytes_per_line + (x + 1) * step]
           for y in range(0, height, 4) for x in range(0, width, 4)}
print(f"window {width}x{height}, {len(colours)} distinct colours")
sys.exit(0 if (width, height) == (400, 400) and len(colours) > 100 else 1)
