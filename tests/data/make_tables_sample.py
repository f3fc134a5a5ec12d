#!/usr/bin/env python3
"""Writes tests/data/tables-arm.gxb: a GXB program image made of the large
smooth tables that handheld programs carry (trigonometry, square roots,
reciprocals, colour ramps, a height map), behind a few ARM words of code.
It is deterministic: the same bytes on every run.
Usage: tests/data/make_tables_sample.py tests/data/tables-arm.gxb"""
import math
import struct
import sys

out = bytearray()

def words(fmt, values):
    for v in values:
        out.extend(struct.pack('<' + fmt, v))

# A little code: a loop that sums the sine table (ARM state).
code = [0xE59F000C, 0xE3A01000, 0xE4902004, 0xE0811002, 0xE3500000, 0x1AFFFFFB, 0xE12FFF1E]
# sine, 4096 steps of a turn, Q14 signed halfwords; then cosine as words
words('h', [round(16384 * math.sin(2 * math.pi * i / 4096)) for i in range(4096)])
words('i', [round(65536 * math.cos(2 * math.pi * i / 1024)) for i in range(1024)])
# square roots of 0..16383 in 8.8 fixed point
words('H', [round(256 * math.sqrt(i)) for i in range(16384)])
# reciprocals 65536 / i for 1..4096, words
words('I', [round(65536 * 65536 / i) & 0xFFFFFFFF for i in range(1, 4097)])
# arctangent of y / 256 in 1/256 turns, bytes
out.extend(round(256 * math.atan(i / 256) / (2 * math.pi)) & 0xFF for i in range(4096))
# 64 colour ramps of 256 RGB555 entries, between pairs of colours
for r in range(64):
    a = ((r * 7) % 32, (r * 13 + 5) % 32, (r * 3 + 11) % 32)
    b = ((r * 5 + 20) % 32, (r * 11) % 32, 31 - (r % 32))
    for i in range(256):
        c = [round(a[k] + (b[k] - a[k]) * i / 255) for k in range(3)]
        words('H', [c[0] << 10 | c[1] << 5 | c[2]])
# a 256 x 256 height map of bytes: smooth hills as sums of sines
for y in range(256):
    for x in range(256):
        h = (math.sin(x / 23.0) * math.cos(y / 31.0) * 50 + math.sin((x + 2 * y) / 57.0) * 40 +
             math.cos((3 * x - y) / 41.0) * 25 + 128)
        out.append(max(0, min(255, int(h))))
# a gamma table, 1024 halfwords
words('H', [round(65535 * (i / 1023) ** 2.2) for i in range(1024)])

body = b''.join(struct.pack('<I', w) for w in code) + bytes(out)
start = 0x0C000000
length = 28 + len(body)
length += -length % 4
header = struct.pack('<7I', 0xEA000005, start, start + length, start + length, start + length,
                     start + length, start + length)
image = header + body
image += bytes(length - len(image))
with open(sys.argv[1], 'wb') as f:
    f.write(image)
