#!/usr/bin/env python3
"""Writes ProgramIcon.png and ProgramIcon.bmp, the 88 x 46 picture of the
information dialog (the PNG for Qt, the BMP for the Windows program's resources).

The default drawing's scene in 16 colours: a three-masted ship with a
load-line ring on her hull, a lighthouse on a rock, the sun over the sea.
Plain python3: both files (4-bit indexed, 16-colour palette) are written here.

Run by hand after a change:  python3 data/make-program-icon.py
"""

import math
import os
import struct
import zlib

W, H = 88, 46

# The sixteen colours of the classic display palette.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)

pixels = [[NAVY] * W for _ in range(H)]


def put(x, y, c):
    if 0 <= x < W and 0 <= y < H:
        pixels[y][x] = c


def rect(x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            put(x, y, c)


def polygon(points, c):
    ys = [p[1] for p in points]
    for y in range(int(min(ys)), int(max(ys)) + 1):
        cy = y + 0.5
        xs = []
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if (y0 <= cy < y1) or (y1 <= cy < y0):
                xs.append(x0 + (cy - y0) * (x1 - x0) / (y1 - y0))
        xs.sort()
        for a, b in zip(xs[::2], xs[1::2]):
            for x in range(int(round(a)), int(round(b))):
                put(x, y, c)


def disc(cx, cy, r, c):
    for y in range(int(cy - r) - 1, int(cy + r) + 2):
        for x in range(int(cx - r) - 1, int(cx + r) + 2):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                put(x, y, c)


def ring(cx, cy, r, c):
    for y in range(int(cy - r) - 1, int(cy + r) + 2):
        for x in range(int(cx - r) - 1, int(cx + r) + 2):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if r - 0.6 <= d <= r + 0.4:
                put(x, y, c)


def line(x0, y0, x1, y1, c):
    n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
    for i in range(n + 1):
        t = i / n
        put(int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t)), c)


# Sky: deep at the top, lighter towards the horizon, dithered between bands.
for y in range(0, 33):
    for x in range(W):
        if y < 12:
            c = NAVY
        elif y < 16:
            c = BLUE if (x + y) % 2 == 0 else NAVY
        else:
            c = BLUE
        put(x, y, c)
disc(14, 9, 5.2, YELLOW)
for cx, cy, r in [(56, 7, 2.2), (59, 5.5, 2.8), (62.5, 6.5, 2.4), (65, 7.5, 1.8)]:
    disc(cx, cy, r, WHITE)
rect(55, 8, 66, 9, WHITE)
line(55, 10, 66, 10, SILVER)
for x, y in [(46, 10), (47, 9), (48, 10), (49, 9), (50, 10)]:
    put(x, y, BLACK)

# Sea with two rows of wave crests.
rect(0, 33, W - 1, H - 1, TEAL)
for y, phase in [(36, 0), (40, 3), (44, 1)]:
    for x in range(W):
        if (x + phase) % 7 in (0, 1, 2):
            put(x, y - (1 if (x + phase) % 7 == 1 else 0), AQUA)

# Rock and lighthouse.
polygon([(66, 35), (70, 29), (78, 27), (86, 30), (88, 35)], GRAY)
for y in range(10, 29):
    half = 2.5 + (y - 10) * 0.1
    for x in range(int(round(77 - half)), int(round(77 + half))):
        put(x, y, RED if (y // 4) % 2 == 0 else WHITE)
rect(73, 9, 80, 9, BLACK)
rect(75, 5, 78, 8, YELLOW)
rect(74, 4, 79, 4, BLACK)
put(76, 3, BLACK)
put(77, 3, BLACK)

# Hull: dark above the waterline, red below, the load-line ring amidships.
polygon([(10, 26), (56, 25), (52, 35), (16, 35)], BLACK)
polygon([(14, 33), (53, 33), (52, 35), (16, 35)], MAROON)
line(11, 26, 56, 25, SILVER)
ring(33, 30, 2.6, WHITE)
line(29, 30, 37, 30, WHITE)
for x in (17, 22, 44, 49):
    put(x, 28, YELLOW)

# Masts and sails.
for mx, top in [(18, 6), (32, 2), (46, 6)]:
    line(mx, top, mx, 25, OLIVE)
for mx, top, half in [(18, 6, 4), (32, 2, 5), (46, 6, 4)]:
    for i in range(3):
        y0 = top + 2 + i * 6
        w0 = half - 2 + i
        polygon([(mx - w0, y0), (mx + w0 + 1, y0), (mx + w0 + 2, y0 + 5), (mx - w0 - 1, y0 + 5)],
                WHITE)
        line(mx - w0 - 1, y0 + 5, mx + w0 + 2, y0 + 5, SILVER)
polygon([(48, 9), (61, 24), (49, 23)], SILVER)
line(46, 6, 62, 25, BLACK)
line(56, 25, 63, 24, OLIVE)
for x, y in [(33, 1), (34, 1), (35, 2), (33, 2)]:
    put(x, y, RED)


def write_png(path):
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for x in range(0, W, 2):
            raw.append((row[x] << 4) | row[x + 1])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 4, 3, 0, 0, 0))
    png += chunk(b"PLTE", bytes(v for c in PALETTE for v in c))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_bmp(path):
    # Rows bottom up, each padded to a whole number of 32-bit words.
    stride = (W * 4 + 31) // 32 * 4
    rows = bytearray()
    for row in reversed(pixels):
        line = bytearray((row[x] << 4) | row[x + 1] for x in range(0, W, 2))
        rows += line + bytes(stride - len(line))
    palette = bytes(v for r, g, b in PALETTE for v in (b, g, r, 0))
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 4, 0, len(rows), 3780, 3780, 16, 16)
    with open(path, "wb") as f:
        f.write(header + info + palette + rows)


if __name__ == "__main__":
    folder = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(folder, "ProgramIcon.png"))
    write_bmp(os.path.join(folder, "ProgramIcon.bmp"))
