"""Reads a PNG file's pixels back, with nothing but the standard library: the
thumbnail tests check the pictures pixel by pixel, and the machines that run
them have no imaging module for Python."""

import struct
import zlib

CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # gray, RGB, gray + alpha, RGBA


class Picture:
    def __init__(self, width, height, rows, channels):
        self.width, self.height = width, height
        self._rows, self._channels = rows, channels

    def gray(self, x, y):
        """The pixel's brightness 0...255 (the mean of its colours)."""
        row, c = self._rows[y], self._channels
        colours = row[x * c:x * c + (1 if c <= 2 else 3)]
        return sum(colours) // len(colours)

    def lit(self, x, y, threshold=128):
        return self.gray(x, y) >= threshold

    def count_lit(self, threshold=128):
        return sum(self.lit(x, y, threshold) for y in range(self.height) for x in range(self.width))


def _unfilter(kind, line, previous, bpp):
    out = bytearray(line)
    for i in range(len(out)):
        a = out[i - bpp] if i >= bpp else 0
        b = previous[i]
        c = previous[i - bpp] if i >= bpp else 0
        if kind == 1:
            out[i] = (out[i] + a) & 255
        elif kind == 2:
            out[i] = (out[i] + b) & 255
        elif kind == 3:
            out[i] = (out[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            out[i] = (out[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        elif kind != 0:
            raise ValueError("bad PNG filter %d" % kind)
    return bytes(out)


def read_png(path):
    """The picture in `path`: 8-bit, not interlaced, as Qt and gdk-pixbuf write them."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is no PNG file" % path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or interlace != 0 or colour not in CHANNELS:
        raise ValueError("%s: an unexpected PNG layout" % path)
    channels = CHANNELS[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        previous = _unfilter(raw[start], raw[start + 1:start + 1 + stride], previous, channels)
        rows.append(previous)
    return Picture(width, height, rows, channels)
