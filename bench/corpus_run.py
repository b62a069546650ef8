#!/usr/bin/python3
"""Converts every gathered real drawing and reads each result with the
display's own loader, to tell how many drawings people really have Plimsek
shows, before conversion and after.

    tests/convert/gather_real_drawings.sh /tmp/plimsek-real-drawings
    bench/corpus_run.py --build build --drawings /tmp/plimsek-real-drawings \\
        [--jobs 8] [--no-oracle] [--pictures DIR] [--results FILE.tsv]

For each drawing: `plimsek-inspect --table` on the original and on the
converted file (what the display's LoadDrawing and BuildDrawOrder make of
them), the round-trip rules on the converted one (at most 5,000 entries and
100 polylines, every point within ±100, no vertex that reads back as the
(0, 0) separator), whether ezdxf reads it, the converter's geometry against
ezdxf's (tests/convert/oracle_check.py), and how much of the drawing's
geometry the picture keeps once the budget has simplified it. The report
gives the shares, the failures by message and the drawings that lose most to
the budget; --pictures draws a few converted drawings with
`plimsek-inspect --picture` to look at.
"""
import argparse
import collections
import concurrent.futures
import csv
import math
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "convert"))

# The display divides every coordinate by 20 as it stores it, and −100…100
# drawing units fill the shorter side of the screen.
SCALE = 20.0
VIEW = 100.0
# A segment shorter than a pixel of a 1080-line screen shows nothing.
PIXEL = 2 * VIEW / 1080
# The converter fits drawings into −95…95.
FIT = 95.0
ENTRIES = 5000
POLYLINES = 100
TIMEOUT = 300


def run(argv, timeout=TIMEOUT):
    try:
        done = subprocess.run(argv, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "", f"took over {timeout} s"
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


class Table:
    """What `plimsek-inspect --table` prints: the entries used, the
    polylines' ends and the draw order in drawing units."""

    def __init__(self, text):
        self.point_count = 0
        self.ends = []
        self.draw = []
        for line in text.splitlines():
            words = line.split()
            if not words:
                continue
            if words[0] == "point-count":
                self.point_count = int(words[1])
            elif words[0] == "polyline-ends":
                self.ends = [int(w) for w in words[1:]]
            elif words[0] == "draw":
                self.draw.append((float(words[2]) * SCALE, float(words[3]) * SCALE))

    def segments(self):
        """The drawn segments: consecutive entries, neither a separator, up to
        the draw order's terminator."""
        for a, b in zip(self.draw, self.draw[1:]):
            if a != (0.0, 0.0) and b != (0.0, 0.0):
                yield a, b


def clip(a, b, half=VIEW):
    """The part of segment a–b inside the square ±half (Liang–Barsky), or None."""
    (x0, y0), (x1, y1) = a, b
    dx, dy = x1 - x0, y1 - y0
    t0, t1 = 0.0, 1.0
    for p, q in ((-dx, x0 + half), (dx, half - x0), (-dy, y0 + half), (dy, half - y0)):
        if p == 0:
            if q < 0:
                return None
            continue
        t = q / p
        if p < 0:
            t0 = max(t0, t)
        else:
            t1 = min(t1, t)
        if t0 > t1:
            return None
    return (x0 + t0 * dx, y0 + t0 * dy), (x0 + t1 * dx, y0 + t1 * dy)


def what_shows(table):
    """(shows something, larger side of what shows): a drawn segment at least
    a pixel long within the part of the screen every screen shape has."""
    xs, ys = [], []
    for a, b in table.segments():
        part = clip(a, b)
        if part and math.dist(*part) >= PIXEL:
            for x, y in part:
                xs.append(x)
                ys.append(y)
    if not xs:
        return False, 0.0
    return True, max(max(xs) - min(xs), max(ys) - min(ys))


def round_trip_faults(table, breaks):
    """The round-trip rules a converted drawing breaks, in words. `breaks` is
    how many (0, 0) vertices the converter says it wrote on purpose, to end
    one stroke and start the next within a polyline."""
    faults = []
    if table.point_count > ENTRIES:
        faults.append(f"{table.point_count} entries")
    if len(table.ends) > POLYLINES:
        faults.append(f"{len(table.ends)} polylines")
    drawn = table.draw[: table.point_count]
    outside = sum(1 for x, y in drawn if abs(x) > VIEW * (1 + 1e-6) or abs(y) > VIEW * (1 + 1e-6))
    if outside:
        faults.append(f"{outside} points beyond ±100")
    separators = sum(1 for p in drawn if p == (0.0, 0.0))
    if separators != len(table.ends) + breaks or (drawn and drawn[-1] != (0.0, 0.0)):
        faults.append(f"{separators - len(table.ends) - breaks} vertices read back as (0, 0)")
    if table.point_count and table.ends and table.ends[-1] != table.point_count:
        faults.append("entries after the last polyline")
    return faults


def report_numbers(report):
    """The converter's own words on the budget: its simplification tolerance
    in drawing units, the strokes it dropped, the strokes it left out as too
    small to show at all, and the (0, 0) breaks it wrote between strokes."""
    tolerance = dropped = tiny = None
    breaks = 0
    for line in report.splitlines():
        if match := re.match(r"simplified: to ([-+.\deE]+) drawing units", line):
            tolerance = float(match.group(1))
        elif match := re.match(r"dropped: the ([\d,]+) smallest", line):
            dropped = int(match.group(1).replace(",", ""))
        elif match := re.match(r"left out: ([\d,]+) strokes? too small", line):
            tiny = int(match.group(1).replace(",", ""))
        elif match := re.match(r"written: ([\d,]+) polylines?, [\d,]+ points: ([\d,]+) strokes", line):
            breaks = int(match.group(2).replace(",", "")) - int(match.group(1).replace(",", ""))
    return tolerance, dropped, tiny, breaks


def kept_share(converted_table, pieces, flattening):
    """How much of the drawing's flattened geometry the picture keeps: the
    share of the pieces' points within twice the flattening tolerance of the
    converted polylines, once those are put back into drawing units by
    undoing the fit (the pieces' box centred, its larger side 190 units)."""
    import oracle_check

    strokes, current = [], []
    for p in converted_table.draw[: converted_table.point_count]:
        if p == (0.0, 0.0):
            if current:
                strokes.append(current)
            current = []
        else:
            current.append(p)
    points = [q for piece in pieces for q in piece]
    if not strokes or not points:
        return None
    x0, y0, x1, y1 = bounds(points)
    side = max(x1 - x0, y1 - y0)
    if side == 0:
        return None
    scale = side / (2 * FIT)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    back = [[(cx + x * scale, cy + y * scale) for x, y in s] for s in strokes]
    index = oracle_check.SegmentIndex(back, 2 * flattening + side * 1e-6)
    return sum(1 for q in points if index.near(q)) / len(points)


def bounds(points):
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    return min(xs), min(ys), max(xs), max(ys)


def first_line(text):
    lines = [l for l in text.strip().splitlines() if l.strip()]
    return lines[-1] if lines else ""


def message_kind(message, drawing):
    """An error message with the file's name and numbers taken out, so that
    failures group by kind."""
    message = message.replace(drawing, "FILE").replace(os.path.basename(drawing), "FILE")
    return re.sub(r"\b\d[\d,.]*\b", "N", message)


def examine(job):
    drawing, args = job
    result = {"file": drawing}
    code, out, err = run([args.inspect, "--table", drawing])
    result["before"] = what_shows(Table(out))[0] if code == 0 else False
    with tempfile.TemporaryDirectory(prefix="plimsek-corpus-") as scratch:
        converted = os.path.join(scratch, "converted.dxf")
        code, _out, report = run([args.convert, drawing, converted])
        if code != 0:
            result["failure"] = message_kind(first_line(report) or f"exit status {code}", drawing)
            result["after"] = False
            return result
        result["tolerance"], result["dropped"], result["tiny"], breaks = report_numbers(report)
        code, out, err = run([args.inspect, "--table", converted])
        if code != 0:
            result["faults"] = ["the display's loader fails: " + first_line(err)]
            result["after"] = False
            return result
        table = Table(out)
        result["after"], result["side"] = what_shows(table)
        result["faults"] = round_trip_faults(table, breaks)
        result["polylines"], result["entries"] = len(table.ends), table.point_count
        if args.oracle:
            import ezdxf
            import ezdxf_pieces
            import oracle_check

            try:
                ezdxf.readfile(converted)
                result["ezdxf_reads"] = True
            except Exception as error:
                result["ezdxf_reads"] = False
                result["faults"].append(f"ezdxf cannot read it: {type(error).__name__}")
            verdict = oracle_check.compare(args.convert, drawing)
            result["agree"] = verdict.agree
            result["oracle"] = verdict.summary + "".join("; " + d for d in verdict.details[:3])
            if verdict.pieces:
                result["flattening"] = verdict.side * ezdxf_pieces.CONVERTER_TOLERANCE
                result["pieces"] = len(verdict.pieces)
                result["kept"] = kept_share(table, verdict.pieces, result["flattening"])
        if args.pictures and drawing in args.picture_set:
            name = short(drawing, args).replace(os.sep, "_")
            picture = os.path.join(args.pictures, os.path.splitext(name)[0] + ".png")
            run([args.inspect, "--picture", picture, "--size", "800x600", converted])
            result["picture"] = picture
    return result


def short(drawing, args):
    """The drawing's name as its package has it, under usr/share/ for Debian's."""
    name = os.path.relpath(drawing, os.path.join(args.drawings, "files"))
    return name.replace("/usr/share/", "/", 1)


def share(n, total):
    return f"{n} of {total} ({100.0 * n / total:.1f} %)" if total else "0 of 0"


def summarise(results, sources, args):
    total = len(results)
    print(f"corpus: {total} drawings in {args.drawings}")
    by_source = collections.Counter(sources[r["file"]] for r in results)
    print("  from " + ", ".join(f"{src} {n}" for src, n in by_source.most_common()))
    print(f"show something before conversion: {share(sum(r['before'] for r in results), total)}")
    print(f"show something after conversion:  {share(sum(r['after'] for r in results), total)}")
    big = sum(1 for r in results if r["after"] and r.get("side", 0) >= 0.1 * 2 * VIEW)
    print(f"  of which not a speck (a tenth of the shorter side or more): {share(big, total)}")
    full = sum(1 for r in results if r["after"] and r.get("side", 0) >= 0.9 * 2 * VIEW)
    print(f"  of which filling the shorter side (nine tenths or more): {share(full, total)}")
    converted = [r for r in results if "failure" not in r]
    print(f"converted: {share(len(converted), total)}")
    faulty = [r for r in converted if r.get("faults")]
    print(f"round trip (≤ {ENTRIES} entries, ≤ {POLYLINES} polylines, within ±100, "
          f"no vertex at (0, 0)): {share(len(converted) - len(faulty), len(converted))} keep the rules")
    for r in faulty[:20]:
        print(f"  {short(r['file'], args)}: {', '.join(r['faults'])}")
    failures = collections.Counter(r["failure"] for r in results if "failure" in r)
    if failures:
        print("failures by message:")
        for message, n in failures.most_common():
            print(f"  {n:5d}  {message}")
    if args.oracle:
        checked = [r for r in results if "agree" in r]
        agree = [r for r in checked if r["agree"]]
        print(f"converter and ezdxf agree (within the flattening tolerance, both ways): "
              f"{share(len(agree), len(checked))}")
        for r in [r for r in checked if not r["agree"]][:25]:
            print(f"  {short(r['file'], args)}: {r['oracle']}")
        unread = sum(1 for r in converted if r.get("ezdxf_reads") is False)
        print(f"converted files ezdxf cannot read: {unread}")
        budget(results, args)


def budget(results, args):
    """Where the budget costs detail: the simplification tolerance against the
    flattening tolerance, the pieces dropped, and the share of the geometry
    that the picture keeps."""
    measured = [r for r in results if r.get("kept") is not None]
    if not measured:
        return
    simplified = [r for r in measured if r.get("tolerance")]
    dropped = [r for r in measured if r.get("dropped")]
    print(f"budget: {share(len(simplified), len(measured))} simplified, "
          f"{share(len(dropped), len(measured))} with pieces dropped")
    kept = sorted(r["kept"] for r in measured)
    print(f"  geometry kept within twice the flattening tolerance: median "
          f"{100 * kept[len(kept) // 2]:.1f} %, lowest tenth below "
          f"{100 * kept[len(kept) // 10]:.1f} %, worst {100 * kept[0]:.1f} %")
    losing = [r for r in measured if r["kept"] < 1 or r.get("tolerance") or r.get("dropped")]
    print("  drawings that lose most:" if losing else "  no drawing loses detail to the budget")
    for r in sorted(losing, key=lambda r: r["kept"])[:12]:
        ratio = (f"tolerance {r['tolerance'] / r['flattening']:.0f}x the flattening tolerance"
                 if r.get("tolerance") and r.get("flattening") else "no simplification reported")
        print(f"    {100 * r['kept']:5.1f} % kept  {r['pieces']:6d} pieces  "
              f"{r.get('dropped') or 0:5d} dropped  {ratio}  "
              f"{short(r['file'], args)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the build folder (tools/ in it)")
    parser.add_argument("--drawings", default="/tmp/plimsek-real-drawings",
                        help="the folder gather_real_drawings.sh filled")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--no-oracle", dest="oracle", action="store_false",
                        help="leave out ezdxf: no agreement or budget figures")
    parser.add_argument("--pictures", help="a folder for pictures of a few converted drawings")
    parser.add_argument("--picture", action="append", default=[],
                        help="a drawing (path under --drawings) to draw; else a dozen at random")
    parser.add_argument("--results", help="a TSV file for the figures of every drawing")
    args = parser.parse_args()
    args.drawings = os.path.abspath(args.drawings)
    args.convert = os.path.abspath(os.path.join(args.build, "tools", "plimsek-convert"))
    args.inspect = os.path.abspath(os.path.join(args.build, "tools", "plimsek-inspect"))
    listing = os.path.join(args.drawings, "sources.tsv")
    if not os.path.exists(listing):
        sys.exit(f"corpus_run: no {listing}: run tests/convert/gather_real_drawings.sh first")
    with open(listing, newline="") as f:
        sources = {os.path.join(args.drawings, row["file"]): row["source"]
                   for row in csv.DictReader(f, delimiter="\t")}
    files = sorted(sources)
    args.picture_set = set()
    if args.pictures:
        os.makedirs(args.pictures, exist_ok=True)
        chosen = [os.path.join(args.drawings, p) for p in args.picture]
        args.picture_set = set(chosen or random.Random(14).sample(files, min(12, len(files))))
    with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
        results = list(pool.map(examine, [(f, args) for f in files], chunksize=4))
    summarise(results, sources, args)
    if args.results:
        keys = ["file", "before", "after", "side", "failure", "faults", "polylines", "entries",
                "agree", "oracle", "tolerance", "flattening", "dropped", "tiny", "pieces", "kept",
                "picture"]
        with open(args.results, "w", newline="") as f:
            out = csv.writer(f, delimiter="\t")
            out.writerow(keys)
            for r in results:
                out.writerow([r.get(k, "") for k in keys])
    if args.pictures:
        print("pictures: " + ", ".join(sorted(r["picture"] for r in results if "picture" in r)))


if __name__ == "__main__":
    main()
