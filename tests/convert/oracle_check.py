#!/usr/bin/python3
"""Checks plimsek-convert's geometry against ezdxf's: for each drawing, the
pieces of `plimsek-convert --pieces` and those of ezdxf_pieces.py must lie
within the flattening tolerance (0.05 % of the drawing's larger side) of each
other, both ways, so that neither side has geometry the other lacks.

    tests/convert/oracle_check.py --convert build/tools/plimsek-convert FILE|DIR...

A folder stands for the .dxf files in it. Prints one line per drawing and, for
one that disagrees, which side lacks what, piece by piece; exits 1 if any
drawing disagrees. A drawing that both refuse (the converter with exit status
1, ezdxf with no geometry or an error) agrees.
"""
import argparse
import logging
import math
import os
import subprocess
import sys
from dataclasses import dataclass, field

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
try:
    import ezdxf_pieces  # noqa: E402
except ImportError as missing:
    if __name__ != "__main__":
        raise
    # ctest takes 77 for a skip, which says why rather than failing.
    print(f"oracle_check: skipped, {missing}: the check needs python3-ezdxf", file=sys.stderr)
    sys.exit(77)

# ezdxf tells of every number it mends in a damaged file; the verdict is what counts here.
logging.getLogger("ezdxf").setLevel(logging.ERROR)

# The converter's own flattening, plus the oracle's, which is a tenth of it.
SLACK = 1.0 + 0.1


def parse_pieces(text):
    """Pieces from the `--pieces` text: lists of (x, y), a blank line ending each."""
    pieces, current = [], []
    for line in text.splitlines():
        if not line.strip():
            if current:
                pieces.append(current)
            current = []
            continue
        x, y = line.split()
        current.append((float(x), float(y)))
    if current:
        pieces.append(current)
    return pieces


class SegmentIndex:
    """The segments of a set of pieces in a uniform grid, each in every cell
    that comes within `reach` of it, to tell whether a point lies within
    `reach` of any of them."""

    def __init__(self, pieces, reach):
        self.reach = reach
        self.cell = max(2.0 * reach, 1e-300)
        self.segments = []
        self.cells = {}
        for p in pieces:
            pairs = list(zip(p, p[1:])) or [(p[0], p[0])]
            for a, b in pairs:
                self._add(a, b)

    def _add(self, a, b):
        index = len(self.segments)
        self.segments.append((a, b))
        c, r = self.cell, self.reach
        (ax, ay), (bx, by) = a, b
        lo_x, hi_x = min(ax, bx), max(ax, bx)
        for i in range(math.floor((lo_x - r) / c), math.floor((hi_x + r) / c) + 1):
            # The part of the segment whose x lies within reach of column i.
            x0 = min(max(i * c - r, lo_x), hi_x)
            x1 = min(max((i + 1) * c + r, lo_x), hi_x)
            if bx != ax:
                y0 = ay + (x0 - ax) * (by - ay) / (bx - ax)
                y1 = ay + (x1 - ax) * (by - ay) / (bx - ax)
            else:
                y0, y1 = ay, by
            for j in range(math.floor((min(y0, y1) - r) / c), math.floor((max(y0, y1) + r) / c) + 1):
                self.cells.setdefault((i, j), []).append(index)

    def near(self, point):
        """Whether the point lies within reach of a segment."""
        c = self.cell
        candidates = self.cells.get((math.floor(point[0] / c), math.floor(point[1] / c)), ())
        reach2 = self.reach * self.reach
        return any(distance2(point, *self.segments[k]) <= reach2 for k in candidates)

    def distance(self, point):
        """The distance to the nearest segment, looking at every one."""
        return math.sqrt(min(distance2(point, a, b) for a, b in self.segments))


def distance2(p, a, b):
    (px, py), (ax, ay), (bx, by) = p, a, b
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    ex, ey = ax + t * dx - px, ay + t * dy - py
    return ex * ex + ey * ey


@dataclass
class Lack:
    """Pieces of one side with points that the other side does not come near."""

    pieces: list = field(default_factory=list)  # (index, points far, points, first far point)
    points: int = 0
    index: object = None  # the other side's segments, to measure how far


def far_points(pieces, other, reach):
    """What `other` lacks of `pieces`: every piece with points farther than
    `reach` from all of other's segments."""
    lack = Lack()
    if not pieces:
        return lack
    if not other:
        lack.pieces = [(k, len(p), len(p), p[0]) for k, p in enumerate(pieces)]
        lack.points = sum(len(p) for p in pieces)
        return lack
    index = SegmentIndex(other, reach)
    for k, p in enumerate(pieces):
        far = [q for q in p if not index.near(q)]
        if far:
            lack.pieces.append((k, len(far), len(p), far[0]))
            lack.points += len(far)
    lack.index = index
    return lack


@dataclass
class Verdict:
    agree: bool
    summary: str
    details: list = field(default_factory=list)
    converter_lacks: int = 0  # points of ezdxf's pieces far from the converter's
    ezdxf_lacks: int = 0  # points of the converter's pieces far from ezdxf's
    pieces: list = None  # the converter's, when it gave them
    side: float = 0.0  # the larger side of the drawing's geometry


def converter_pieces(convert, drawing):
    """(pieces, error text or None)."""
    try:
        run = subprocess.run([convert, "--pieces", drawing], capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        return None, "plimsek-convert --pieces took over 120 s"
    if run.returncode != 0:
        return None, run.stderr.decode("utf-8", "replace").strip() or f"exit status {run.returncode}"
    return parse_pieces(run.stdout.decode("ascii")), None


def compare(convert, drawing):
    mine, my_error = converter_pieces(convert, drawing)
    try:
        theirs, _left_out, side = ezdxf_pieces.drawing_pieces(drawing)
        their_error = None
    except Exception as error:  # ezdxf raises many kinds on broken files
        theirs, side, their_error = None, 0.0, f"{type(error).__name__}: {error}"
    if my_error is not None or their_error is not None:
        if my_error is not None and (their_error is not None or not theirs):
            return Verdict(True, f"both refuse it (converter: {my_error.splitlines()[-1]})")
        if my_error is not None:
            return Verdict(False, f"the converter refuses what ezdxf draws in {len(theirs)} pieces: "
                                  f"{my_error.splitlines()[-1]}")
        if not mine:
            return Verdict(True, f"both find nothing to draw (ezdxf: {their_error})")
        return Verdict(False, f"ezdxf cannot read it ({their_error}); the converter has {len(mine)} pieces")
    if side == 0:
        side = ezdxf_pieces.larger_side(mine)
    verdict = judge(mine, theirs, side)
    verdict.pieces, verdict.side = mine, side
    return verdict


def judge(mine, theirs, side):
    tolerance = side * ezdxf_pieces.CONVERTER_TOLERANCE
    reach = tolerance * SLACK + side * 1e-12
    lacks = far_points(theirs, mine, reach)
    extra = far_points(mine, theirs, reach)
    counts = f"{len(mine)} and {len(theirs)} pieces, {sum(map(len, mine))} and " \
             f"{sum(map(len, theirs))} points (converter and ezdxf), tolerance {tolerance:.4g}"
    if not lacks.pieces and not extra.pieces:
        return Verdict(True, counts)
    details = []
    for side_name, lack, other in (("the converter lacks", lacks, mine), ("ezdxf lacks", extra, theirs)):
        for k, far, total, first in lack.pieces[:8]:
            where = f"({first[0]:.6g}, {first[1]:.6g})"
            if other:
                where += f", {lack.index.distance(first):.4g} from the nearest"
            owner = "ezdxf's" if lack is lacks else "the converter's"
            details.append(f"{side_name} {far} of the {total} points of {owner} piece {k + 1}, "
                           f"first at {where}")
        if len(lack.pieces) > 8:
            details.append(f"{side_name} points of {len(lack.pieces) - 8} more pieces")
    return Verdict(False, counts, details, lacks.points, extra.points)


def drawings(paths):
    for path in paths:
        if os.path.isdir(path):
            yield from sorted(os.path.join(path, n) for n in os.listdir(path) if n.lower().endswith(".dxf"))
        else:
            yield path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--convert", required=True, help="the plimsek-convert program")
    parser.add_argument("paths", nargs="+", help="drawings, or folders of them")
    args = parser.parse_args()
    disagreeing = 0
    files = list(drawings(args.paths))
    if not files:
        print("oracle_check: no drawings in " + " ".join(args.paths), file=sys.stderr)
        return 1
    for drawing in files:
        verdict = compare(args.convert, drawing)
        print(("agree    " if verdict.agree else "DISAGREE ") + f"{drawing}: {verdict.summary}")
        for line in verdict.details:
            print("         " + line)
        disagreeing += not verdict.agree
    print(f"{len(files) - disagreeing} of {len(files)} drawings agree")
    return 1 if disagreeing else 0


if __name__ == "__main__":
    sys.exit(main())
