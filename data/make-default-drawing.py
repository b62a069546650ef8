#!/usr/bin/env python3
"""Writes 1.dxf, the drawing shown until the user chooses another one.

A three-masted ship with a load-line mark on her hull, a lighthouse on a rock,
sun, clouds, birds and a rolling sea. The program draws long polylines first,
then medium, then short ones, so the big outlines (sea, hull, sun) appear
first, then sails and clouds, then rigging and the small details.

Run by hand after a change:  python3 data/make-default-drawing.py
"""

import math
import os

polylines = []  # (layer, [(x, y), ...])


def add(layer, points):
    pts = []
    for x, y in points:
        x, y = round(x, 3), round(y, 3)
        # The program ends a stroke at (0, 0), so no vertex may sit there.
        if x == 0 and y == 0:
            x = 0.001
        pts.append((x, y))
    polylines.append((layer, pts))


def arc(cx, cy, rx, ry, a0, a1, n):
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / (n - 1))),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / (n - 1)))) for i in range(n)]


def circle(cx, cy, r, n):
    pts = arc(cx, cy, r, r, 0, 360, n)
    pts[-1] = pts[0]
    return pts


def bezier(p0, p1, p2, n):
    out = []
    for i in range(n):
        t = i / (n - 1)
        u = 1 - t
        out.append((u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                    u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]))
    return out


# --- Sea: long rolling lines, fainter (shorter amplitude) towards the horizon.
def sea_line(row, y, amp, phase, x0, x1, n):
    def at(x):
        return y + amp * math.sin(2 * math.pi * (x + 100) / 200 * (5 + row) + phase)
    return [(x0 + (x1 - x0) * i / (n - 1), at(x0 + (x1 - x0) * i / (n - 1))) for i in range(n)]


# The line at the waterline stops where the hull and the rock stand in it.
add("SEA", sea_line(0, -50, 2.0, 0.0, -100, -63, 14))
add("SEA", sea_line(0, -50, 2.0, 0.0, 36, 64, 11))
for row, (y, amp, phase) in enumerate([(-62, 3.0, 1.3), (-76, 4.0, 2.1), (-92, 5.0, 0.6)], 1):
    add("SEA", sea_line(row, y, amp, phase, -100, 100, 72))

# --- Hull: sheer line, bow, keel and stern as one long closed outline.
hull = []
hull += bezier((-68, -28), (-10, -34), (46, -22), 26)          # deck sheer
hull += bezier((46, -22), (40, -42), (26, -52), 10)[1:]         # raked bow
hull += bezier((26, -52), (-20, -56), (-58, -50), 14)[1:]       # keel
hull += bezier((-58, -50), (-70, -42), (-68, -28), 8)[1:]       # transom
add("HULL", hull)
# Waterline and a rail above the deck.
add("HULL", bezier((-64, -44), (-10, -48), (34, -44), 50))
add("HULL", bezier((-66, -24), (-10, -30), (44, -18), 20))
add("HULL", [(-66, -24), (-68, -28)])
add("HULL", [(44, -18), (46, -22)])
# Load-line mark amidships: the ring, its bar, and the line marks beside it.
add("HULL", circle(-12, -38, 5, 56))
add("HULL", [(-19, -38), (-5, -38)])
add("HULL", [(-2, -32), (-2, -43), (6, -43)])
for y in (-32, -35, -38, -41):
    add("HULL", [(-2, y), (5, y)])
# Portholes.
for x in (-52, -40, 14, 26):
    add("HULL", circle(x, -33, 2.2, 12))

# --- Masts, yards and sails.
masts = [(-42, 38), (-8, 54), (24, 40)]
for mx, top in masts:
    deck = -30 + (mx + 10) * 0.06
    add("RIG", [(mx, deck), (mx, top)])
    add("RIG", [(mx - 1.5, top), (mx, top + 3), (mx + 1.5, top), (mx, top)])  # truck
for mx, top in masts:
    half = 17 if mx == -8 else 14
    levels = [top - 6, top - 22, top - 38] if mx == -8 else [top - 6, top - 20, top - 34]
    for i, y0 in enumerate(levels[:-1]):
        y1 = levels[i + 1]
        w0 = half - 3 * (len(levels) - 2 - i) - 2
        w1 = half - 3 * (len(levels) - 2 - i) + 1
        add("RIG", [(mx - w0 - 2, y0), (mx + w0 + 2, y0)])                # yard
        sail = bezier((mx - w0, y0), (mx - w1 - 4, (y0 + y1) / 2), (mx - w1, y1), 10)
        sail += bezier((mx - w1, y1), (mx, y1 + 3), (mx + w1, y1), 8)[1:]
        sail += bezier((mx + w1, y1), (mx + w1 + 4, (y0 + y1) / 2), (mx + w0, y0), 10)[1:]
        sail += bezier((mx + w0, y0), (mx, y0 - 2.5), (mx - w0, y0), 8)[1:]
        add("SAILS", sail)
# Jib and staysail between the foremast and the bowsprit.
add("RIG", [(44, -20), (64, -12)])
add("SAILS", bezier((30, 33), (48, 10), (61, -10), 12) + bezier((61, -10), (50, -8), (40, -4), 6)[1:]
         + bezier((40, -4), (38, 16), (30, 33), 8)[1:])
add("SAILS", bezier((26, 22), (38, 2), (48, -17), 10) + bezier((48, -17), (38, -16), (29, -13), 6)[1:]
         + bezier((29, -13), (30, 6), (26, 22), 8)[1:])
# Stays between the mastheads and down to bow and stern.
add("RIG", [(-42, 38), (-8, 54), (24, 40), (64, -12)])
add("RIG", [(-42, 38), (-66, -24)])
# Pennant at the main truck.
add("RIG", [(-8, 57), (6, 58), (2, 60), (6, 62), (-8, 62)])

# --- Lighthouse on a rock, with its beam.
add("LIGHT", bezier((62, -50), (66, -38), (74, -36), 12) + bezier((74, -36), (88, -34), (96, -44), 12)[1:]
         + bezier((96, -44), (99, -48), (100, -52), 6)[1:])
add("LIGHT", [(76, -36), (79, 22), (89, 22), (92, -36)])
for y in (-22, -8, 6):
    t0 = (y + 36) / 58
    add("LIGHT", [(76 + 3 * t0, y), (92 - 3 * t0, y)])
add("LIGHT", [(77, 22), (91, 22), (91, 24), (77, 24), (77, 22)])       # gallery
add("LIGHT", [(80, 24), (80, 32), (88, 32), (88, 24)])                # lantern
add("LIGHT", arc(84, 32, 5, 5, 0, 180, 12))                           # dome
add("LIGHT", [(83, 14), (85, 14), (85, 18), (83, 18), (83, 14)])      # window
for a in (150, 165, 180, 195):
    r0, r1 = 8, 40
    add("LIGHT", [(84 + r0 * math.cos(math.radians(a)), 28 + r0 * math.sin(math.radians(a))),
                  (84 + r1 * math.cos(math.radians(a)), 28 + r1 * math.sin(math.radians(a)))])

# --- Sky: sun with rays, clouds, birds.
add("SKY", circle(-78, 76, 11, 60))
for k in range(12):
    a = math.radians(k * 30 + 15)
    add("SKY", [(-78 + 14 * math.cos(a), 76 + 14 * math.sin(a)),
                (-78 + 19 * math.cos(a), 76 + 19 * math.sin(a))])


def cloud(cx, cy, s):
    pts = []
    bumps = [(-10, 0, 5), (-3, 3, 7), (6, 1, 6)]
    pts += [(cx - 15 * s, cy - 2 * s)]
    for bx, by, r in bumps:
        pts += arc(cx + bx * s, cy + by * s, r * s, r * s, 170, 10, 9)
    pts += [(cx + 12 * s, cy - 2 * s), (cx - 15 * s, cy - 2 * s)]
    return pts


add("SKY", cloud(8, 84, 1.0))
add("SKY", cloud(56, 70, 0.8))
add("SKY", cloud(-40, 92, 0.6))
for bx, by, s in [(-30, 66, 3.0), (-22, 72, 2.4), (44, 52, 2.6), (52, 88, 2.0), (-56, 50, 2.2)]:
    add("SKY", arc(bx - s, by, s, s * 0.8, 160, 30, 4) + arc(bx + s, by, s, s * 0.8, 150, 20, 4)[1:])

# --- A few wave crests near the ship.
for cx, cy in [(-86, -70), (-44, -84), (4, -68), (38, -86), (70, -72), (-20, -96)]:
    add("SEA", bezier((cx - 5, cy), (cx, cy + 4), (cx + 5, cy), 7))


def write(path):
    xs = [x for _, p in polylines for x, _ in p]
    ys = [y for _, p in polylines for _, y in p]
    lines = []

    def pair(code, value):
        lines.append("%3d" % code)
        lines.append(str(value))

    def num(v):
        return ("%.3f" % v).rstrip("0").rstrip(".") if v != int(v) else "%.1f" % v

    pair(0, "SECTION"); pair(2, "HEADER")
    pair(9, "$ACADVER"); pair(1, "AC1009")
    pair(9, "$EXTMIN"); pair(10, num(min(xs))); pair(20, num(min(ys))); pair(30, "0.0")
    pair(9, "$EXTMAX"); pair(10, num(max(xs))); pair(20, num(max(ys))); pair(30, "0.0")
    pair(0, "ENDSEC")
    pair(0, "SECTION"); pair(2, "ENTITIES")
    for layer, pts in polylines:
        pair(0, "POLYLINE"); pair(8, layer); pair(66, 1)
        pair(10, "0.0"); pair(20, "0.0"); pair(30, "0.0"); pair(70, 0)
        for x, y in pts:
            pair(0, "VERTEX"); pair(8, layer)
            pair(10, num(x)); pair(20, num(y)); pair(30, "0.0")
        pair(0, "SEQEND"); pair(8, layer)
    pair(0, "ENDSEC")
    pair(0, "EOF")
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def report():
    classes = {"long": 0, "medium": 0, "short": 0}
    for _, pts in polylines:
        length = len(pts) + 1
        classes["long" if length > 50 else "medium" if length > 10 else "short"] += 1
    entries = sum(len(p) + 1 for _, p in polylines)
    xs = [x for _, p in polylines for x, _ in p]
    ys = [y for _, p in polylines for _, y in p]
    print("polylines %d (%s), entries %d, x %.1f..%.1f, y %.1f..%.1f" % (
        len(polylines), ", ".join("%s %d" % kv for kv in classes.items()), entries,
        min(xs), max(xs), min(ys), max(ys)))


if __name__ == "__main__":
    write(os.path.join(os.path.dirname(os.path.abspath(__file__)), "1.dxf"))
    report()
