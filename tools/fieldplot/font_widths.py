#!/usr/bin/python3
"""Prints the advance widths that text.cpp holds: font_widths.py FONT.ttf ...

For each font, the units per em, the widths of the characters blank to tilde, and those of the other
characters the pictures use, read from the font's cmap (format 4) and hmtx tables."""
import struct
import sys

OTHERS = [0x2212, 0xd7, 0x3b1, 0x2264, 0xb7, 0xb2, 0x2248, 0x2260, 0x3bc, 0x2026]


def widths(path):
    data = open(path, 'rb').read()
    tables = {}
    for i in range(struct.unpack('>H', data[4:6])[0]):
        tag, _, offset, _ = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
        tables[tag.decode()] = offset
    units = struct.unpack('>H', data[tables['head'] + 18:tables['head'] + 20])[0]
    metrics = struct.unpack('>H', data[tables['hhea'] + 34:tables['hhea'] + 36])[0]
    hmtx = tables['hmtx']
    advances = [struct.unpack('>H', data[hmtx + 4 * i:hmtx + 4 * i + 2])[0] for i in range(metrics)]
    cmap = tables['cmap']
    sub = None
    for i in range(struct.unpack('>H', data[cmap + 2:cmap + 4])[0]):
        platform, encoding, offset = struct.unpack('>HHI', data[cmap + 4 + 8 * i:cmap + 12 + 8 * i])
        if platform == 3 and encoding == 1:
            sub = cmap + offset
    size2 = struct.unpack('>H', data[sub + 6:sub + 8])[0]
    count = size2 // 2
    ends = struct.unpack('>%dH' % count, data[sub + 14:sub + 14 + size2])
    starts = struct.unpack('>%dH' % count, data[sub + 16 + size2:sub + 16 + 2 * size2])
    deltas = struct.unpack('>%dh' % count, data[sub + 16 + 2 * size2:sub + 16 + 3 * size2])
    range_at = sub + 16 + 3 * size2
    ranges = struct.unpack('>%dH' % count, data[range_at:range_at + size2])

    def glyph(code):
        for k in range(count):
            if starts[k] <= code <= ends[k]:
                if ranges[k] == 0:
                    return (code + deltas[k]) & 0xffff
                at = range_at + 2 * k + ranges[k] + 2 * (code - starts[k])
                g = struct.unpack('>H', data[at:at + 2])[0]
                return (g + deltas[k]) & 0xffff if g else 0
        return 0

    return units, lambda code: advances[min(glyph(code), metrics - 1)]


for font in sys.argv[1:]:
    units, width = widths(font)
    print(font, 'units per em', units)
    print(', '.join(str(width(c)) for c in range(0x20, 0x7f)))
    print(', '.join('U+%04X %d' % (c, width(c)) for c in OTHERS))
