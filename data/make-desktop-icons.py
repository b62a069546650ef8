#!/usr/bin/env python3
"""Writes the desktop icon, icons/<N>x<N>/plimsek.png and
icons/scalable/plimsek.svg, from the dialog's picture, and the same picture
as Plimsek.ico, the Windows program's icon.

The 88 x 46 scene of make-program-icon.py, with its sky and sea carried on up
and down to a square, then scaled: averaged down for the small sizes, so the
ship still reads at 16 pixels, and by nearest pixel up, so it stays crisp. The
scalable one is the same square, its pixels as crisp-edged squares of one
path per colour, so it looks like the large PNGs at any size.
Plain python3, like the picture's own generator.

Run by hand after a change to the picture:  python3 data/make-desktop-icons.py
"""

import importlib.util
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def picture():
    source = importlib.util.spec_from_file_location("program_icon",
                                                    os.path.join(HERE, "make-program-icon.py"))
    module = importlib.util.module_from_spec(source)
    source.loader.exec_module(module)  # draws the scene; writes nothing when imported
    return module


def square(module):
    w, h = module.W, module.H
    pad = (w - h) // 2
    sky, sea = module.NAVY, module.TEAL
    rows = [[sky] * w for _ in range(pad)]
    rows += [list(r) for r in module.pixels]
    rows += [[sea] * w for _ in range(w - h - pad)]
    return [[module.PALETTE[c] for c in row] for row in rows]


def scaled(rgb, n):
    side = len(rgb)
    out = []
    for y in range(n):
        row = []
        for x in range(n):
            if n >= side:
                row.append(rgb[y * side // n][x * side // n])
                continue
            # The source pixels this one covers, each by the share it covers.
            x0, x1 = x * side / n, (x + 1) * side / n
            y0, y1 = y * side / n, (y + 1) * side / n
            total = [0.0, 0.0, 0.0]
            weight = 0.0
            for sy in range(int(y0), min(side, int(y1) + 1)):
                wy = min(y1, sy + 1) - max(y0, sy)
                if wy <= 0:
                    continue
                for sx in range(int(x0), min(side, int(x1) + 1)):
                    wx = min(x1, sx + 1) - max(x0, sx)
                    if wx <= 0:
                        continue
                    for i in range(3):
                        total[i] += rgb[sy][sx][i] * wx * wy
                    weight += wx * wy
            row.append(tuple(int(round(t / weight)) for t in total))
        out.append(row)
    return out


def write_png(path, rgb):
    n = len(rgb)
    raw = bytearray()
    for row in rgb:
        raw.append(0)
        for pixel in row:
            raw.extend(pixel)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def write_svg(path, rgb):
    n = len(rgb)
    runs = {}  # colour: the path of its runs of pixels, row by row
    for y, row in enumerate(rgb):
        x = 0
        while x < n:
            end = x
            while end < n and row[end] == row[x]:
                end += 1
            runs.setdefault(row[x], []).append("M%d %dh%dv1h-%dz" % (x, y, end - x, end - x))
            x = end
    lines = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
             'viewBox="0 0 %d %d" shape-rendering="crispEdges">' % (n, n, n, n)]
    for colour in sorted(runs):
        lines.append('<path fill="#%02x%02x%02x" d="%s"/>' % (*colour, "".join(runs[colour])))
    lines.append("</svg>")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def write_ico(path, images):
    """An icon file of square RGB images: each a 32-bit bitmap, opaque, as
    every Windows version reads them, but the largest, kept as its PNG."""
    entries, blobs = [], []
    for rgb in images:
        n = len(rgb)
        if n >= 256:
            blob = open(os.path.join(HERE, "icons", "%dx%d" % (n, n), "plimsek.png"), "rb").read()
        else:
            # Height twice over: the colour rows, then the (all clear) mask's.
            mask_row = (n + 31) // 32 * 4
            blob = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
            for row in reversed(rgb):
                blob += b"".join(bytes((b, g, r, 255)) for r, g, b in row)
            blob += bytes(mask_row * n)
        entries.append((n, blob))
    offset = 6 + 16 * len(entries)
    out = struct.pack("<HHH", 0, 1, len(entries))
    for n, blob in entries:
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(out + b"".join(blob for _, blob in entries))


# What Windows shows of a program: its lists, its taskbar and its Start menu.
ICO_SIZES = [16, 24, 32, 48, 64, 256]

if __name__ == "__main__":
    base = square(picture())
    for n in SIZES:
        write_png(os.path.join(HERE, "icons", "%dx%d" % (n, n), "plimsek.png"), scaled(base, n))
    write_ico(os.path.join(HERE, "Plimsek.ico"), [scaled(base, n) for n in ICO_SIZES])
    write_svg(os.path.join(HERE, "icons", "scalable", "plimsek.svg"), base)
