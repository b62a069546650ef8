#!/usr/bin/env python3
"""plimsek-thumbnail as a thumbnail host runs it: the pictures it writes, read
back pixel by pixel, the names it takes, what it does with a file that cannot
be drawn, and that it writes no file but its output.

usage: thumbnail_test.py PLIMSEK-THUMBNAIL FIXTURES [--sanitized]"""

import os
import re
import resource
import signal
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngread import read_png  # noqa: E402

PROGRAM = FIXTURES = None
SANITIZED = False  # the sanitizers' shadow memory needs an unbounded address space
MARGIN = 3  # pixels around the drawing: half the widest stroke and one
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)


# A thumbnail host may run with no display at all.
NO_DISPLAY = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}


def run(*args, cwd=None, env=None, timeout=30):
    return subprocess.run([PROGRAM, *args], capture_output=True, text=True, cwd=cwd,
                          env=env or NO_DISPLAY, timeout=timeout)


def near_lit(picture, x, y, reach):
    return any(picture.lit(i, j)
               for j in range(max(0, y - reach), min(picture.height, y + reach + 1))
               for i in range(max(0, x - reach), min(picture.width, x + reach + 1)))


def at(picture, fx, fy):
    """The pixel at a share of the drawing's frame, from the top left."""
    return (round(MARGIN + fx * (picture.width - 1 - 2 * MARGIN)),
            round(MARGIN + fy * (picture.height - 1 - 2 * MARGIN)))


# Both fixtures are a rectangle with its diagonal from the bottom left to the
# top right (y grows upwards in a drawing, downwards in a picture).
ON_THE_LINES = [(0, 0), (1, 0), (0, 1), (1, 1), (0.5, 0), (0, 0.5), (0.5, 0.5), (0.25, 0.75),
                (0.75, 0.25)]
OFF_THE_LINES = [(0.25, 0.25), (0.75, 0.75), (0.5, 0.2), (0.5, 0.8)]


def pictures(folder):
    """Rows: drawing, size, the picture's width and height (+-1), how near
    (pixels) a line must come to each point on the lines."""
    rows = [
        ("lines.dxf", None, 256, 90, 2),     # LINEs, converted; 300 x 100, the default size
        ("lines.dxf", "64", 64, 26, 1),      # aspect kept at a small size
        ("polylines.dxf", "256", 89, 256, 2),  # POLYLINEs shown as they stand; 40 x 120
        ("polylines.dxf", "1024", 345, 1024, 3),
    ]
    for name, size, width, height, reach in rows:
        out = os.path.join(folder, "picture.png")
        args = (["-s", size] if size else []) + [os.path.join(FIXTURES, name), out]
        result = run(*args)
        case = "%s at %s" % (name, size or "the default size")
        check(result.returncode == 0, "%s: status %d, %s" % (case, result.returncode,
                                                             result.stderr.strip()))
        if result.returncode != 0:
            continue
        p = read_png(out)
        check(abs(p.width - width) <= 1 and abs(p.height - height) <= 1,
              "%s: %d x %d, not %d x %d" % (case, p.width, p.height, width, height))
        check(max(p.width, p.height) == int(size or 256), "%s: larger side %d" % (case, max(p.width, p.height)))
        for fx, fy in ON_THE_LINES:
            check(near_lit(p, *at(p, fx, fy), reach), "%s: no line at %s" % (case, (fx, fy)))
        for fx, fy in OFF_THE_LINES:
            check(p.gray(*at(p, fx, fy)) == 0, "%s: not black at %s" % (case, (fx, fy)))
        # The rectangle's sides unbroken: every column of the top and bottom
        # sides, every row of the left and right ones, has a pixel at least
        # half lit on the line.
        top, bottom = at(p, 0, 0)[1], at(p, 0, 1)[1]
        left, right = at(p, 0, 0)[0], at(p, 1, 0)[0]
        for y in (top, bottom):
            gaps = [x for x in range(left, right + 1)
                    if not any(p.lit(x, j) for j in range(y - 1, y + 2))]
            check(not gaps, "%s: the side at row %d has gaps at %s" % (case, y, gaps[:5]))
        for x in (left, right):
            gaps = [y for y in range(top, bottom + 1)
                    if not any(p.lit(i, y) for i in range(x - 1, x + 2))]
            check(not gaps, "%s: the side at column %d has gaps at %s" % (case, x, gaps[:5]))
        for x, y in [(0, 0), (p.width - 1, 0), (0, p.height - 1), (p.width - 1, p.height - 1)]:
            check(p.gray(x, y) == 0, "%s: corner %d,%d not black" % (case, x, y))
        # White on black: every pixel is a grey, and the lines are white.
        check(any(p.gray(x, y) == 255 for y in range(p.height) for x in range(p.width)),
              "%s: no white pixel" % case)
        os.remove(out)


def strokes_break_at_separators(folder):
    """More pieces than the display draws polylines: the converter packs them
    into polylines broken by (0, 0) entries, which are no points to draw to. A
    row of dashes along the top and another along the bottom, and nothing
    between them, however the thumbnail walks the table."""
    lines = []
    for i in range(150):
        x = (i % 75) * 10
        y = 0 if i < 75 else 300
        lines.append("  0\nLINE\n  8\n0\n 10\n%d\n 20\n%d\n 11\n%d\n 21\n%d\n" % (x, y, x + 5, y))
    drawing = os.path.join(folder, "dashes.dxf")
    with open(drawing, "w") as f:
        f.write("  0\nSECTION\n  2\nENTITIES\n" + "".join(lines) + "  0\nENDSEC\n  0\nEOF\n")
    out = os.path.join(folder, "dashes.png")
    result = run("-s", "128", drawing, out)
    check(result.returncode == 0, "dashes: status %d, %s" % (result.returncode, result.stderr))
    if result.returncode != 0:
        return
    p = read_png(out)
    middle = [(x, y) for y in range(p.height // 4, 3 * p.height // 4) for x in range(p.width)]
    check(not any(p.lit(x, y, 1) for x, y in middle), "dashes: strokes drawn between the rows")
    check(near_lit(p, MARGIN, MARGIN, 1) and near_lit(p, MARGIN, p.height - 1 - MARGIN, 1),
          "dashes: the rows are not drawn")


def names(folder):
    """A file:// URI, escaped as hosts escape them, gives the picture of its
    file; other schemes and hosts name no local file."""
    odd = os.path.join(folder, "a drawing #1 ü%.dxf")
    shutil.copy(os.path.join(FIXTURES, "lines.dxf"), odd)
    by_path = os.path.join(folder, "by-path.png")
    check(run(odd, by_path).returncode == 0, "a name with blanks, #, %, ü: not drawn")
    uri = "file://" + urllib.parse.quote(odd)
    for name in [uri, uri.replace("file://", "file://localhost", 1), uri.replace("file", "FILE", 1)]:
        out = os.path.join(folder, "by-uri.png")
        result = run(name, out)
        check(result.returncode == 0, "%s: status %d, %s" % (name, result.returncode, result.stderr))
        if result.returncode == 0:
            with open(by_path, "rb") as a, open(out, "rb") as b:
                check(a.read() == b.read(), "%s: not the picture of the file" % name)
            os.remove(out)
    for name in ["http://example.com/lines.dxf", "file://elsewhere" + urllib.parse.quote(odd),
                 uri.replace("%20", "%2"), uri + "%00", "file://" + urllib.parse.quote(odd) + "?x=1"]:
        out = os.path.join(folder, "refused.png")
        result = run(name, out)
        check(result.returncode == 2 and "no local file" in result.stderr,
              "%s: status %d, %s" % (name, result.returncode, result.stderr.strip()))
        check(not os.path.exists(out), "%s: an output written" % name)


def failures_write_nothing(folder):
    """A drawing that cannot be drawn: a status of 1, the reason on standard
    error, and the output as it was: missing, a host's empty file, or a file."""
    drawings = [
        ("broken.dxf", os.path.join(FIXTURES, "broken.dxf"), "line 11"),
        ("missing", os.path.join(folder, "missing.dxf"), "File not found"),
        ("an empty file", os.path.join(folder, "empty.dxf"), ""),
        ("a FIFO", os.path.join(folder, "fifo.dxf"), ""),
        ("a folder", folder, ""),
        ("text only", os.path.join(folder, "text.dxf"), "nothing to draw"),
    ]
    open(os.path.join(folder, "empty.dxf"), "w").close()
    os.mkfifo(os.path.join(folder, "fifo.dxf"))
    with open(os.path.join(folder, "text.dxf"), "w") as f:
        f.write("  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  8\n0\n 10\n1\n 20\n1\n  1\nHello\n"
                "  0\nENDSEC\n  0\nEOF\n")
    outputs = os.path.join(folder, "outputs")
    for case, drawing, reason in drawings:
        for before in [None, b"", b"an earlier picture"]:
            shutil.rmtree(outputs, ignore_errors=True)
            os.mkdir(outputs)
            out = os.path.join(outputs, "out.png")
            if before is not None:
                with open(out, "wb") as f:
                    f.write(before)
            # A FIFO would block a reader: the bound catches a hang.
            result = run(drawing, out, timeout=20)
            what = "%s, output %s" % (case, "missing" if before is None else repr(before))
            check(result.returncode == 1, "%s: status %d" % (what, result.returncode))
            check(reason in result.stderr and result.stderr.startswith("plimsek-thumbnail: "),
                  "%s: %r" % (what, result.stderr))
            left = sorted(os.listdir(outputs))
            check(left == ([] if before is None else ["out.png"]), "%s: left %s" % (what, left))
            if before is not None:
                with open(out, "rb") as f:
                    check(f.read() == before, "%s: the output changed" % what)


def outputs_written(folder):
    """The empty file a host made (tumbler reads it back through its own
    handle) is written in place; another file is replaced whole."""
    drawing = os.path.join(FIXTURES, "polylines.dxf")
    out = os.path.join(folder, "host.png")
    open(out, "w").close()
    inode = os.stat(out).st_ino
    with open(out, "rb") as held:
        check(run(drawing, out).returncode == 0, "a host's empty file: not written")
        check(os.stat(out).st_ino == inode, "a host's empty file: replaced, not written")
        check(held.read(8) == b"\x89PNG\r\n\x1a\n", "a host's empty file: no PNG through its handle")
    with open(out, "wb") as f:
        f.write(b"an earlier picture")
    check(run(drawing, out).returncode == 0, "an earlier picture: not replaced")
    check(read_png(out).height == 256, "an earlier picture: not replaced by the thumbnail")
    check(sorted(os.listdir(folder)) == ["host.png"], "left: %s" % os.listdir(folder))
    check(run(out, out).returncode != 0, "the drawing as its own output: written")


def command_lines(folder):
    drawing = os.path.join(FIXTURES, "lines.dxf")
    out = os.path.join(folder, "out.png")
    for args in [[], [drawing], ["-s", "0", drawing, out], ["-s", "4097", drawing, out],
                 ["-s", "12x", drawing, out], ["-s"], [drawing, out, "extra"], ["-x", drawing, out],
                 [drawing, ""]]:
        result = run(*args)
        check(result.returncode == 2 and "usage: plimsek-thumbnail" in result.stderr,
              "%s: status %d" % (args, result.returncode))
        check(not os.listdir(folder), "%s: wrote %s" % (args, os.listdir(folder)))


def proc_limits(pid):
    """The bounds a running process has, as /proc tells them (soft, hard)."""
    with open("/proc/%d/limits" % pid) as f:
        text = f.read()
    found = {}
    for name in ("Max cpu time", "Max address space", "Max core file size"):
        m = re.search(re.escape(name) + r" +(\S+) +(\S+)", text)
        found[name] = (m.group(1), m.group(2))
    return found


def bounded(folder):
    """The bounds of the running process, read while it is held at its end by
    an output that is a FIFO, until the test reads the picture from it. Rows:
    the bound on processor seconds the host set, or none, and the bounds
    expected then."""
    rows = [
        (None, {"Max cpu time": ("10", "11"), "Max core file size": ("0", "0")}),
        (5, {"Max cpu time": ("5", "5"), "Max core file size": ("0", "0")}),  # never raised
    ]
    for host_bound, expected in rows:
        if not SANITIZED:
            expected = dict(expected, **{"Max address space": ("1073741824", "1073741824")})
        out = os.path.join(folder, "fifo.png")
        os.mkfifo(out)

        def host_limit(bound=host_bound):
            if bound is not None:
                resource.setrlimit(resource.RLIMIT_CPU, (bound, bound))
        child = subprocess.Popen([PROGRAM, os.path.join(FIXTURES, "polylines.dxf"), out],
                                 preexec_fn=host_limit, stderr=subprocess.DEVNULL, env=NO_DISPLAY)
        # Once it waits for a reader of its output, it has all its bounds.
        for _ in range(600):
            with open("/proc/%d/wchan" % child.pid) as f:
                if f.read() == "wait_for_partner":
                    break
            subprocess.run(["sleep", "0.05"])
        seen = proc_limits(child.pid)
        with open(out, "rb") as f:
            picture = f.read()
        check(child.wait(timeout=30) == 0, "bounds %s: status %s" % (host_bound, child.returncode))
        check(picture.startswith(b"\x89PNG"), "bounds %s: no picture through the FIFO" % host_bound)
        for name, values in expected.items():
            check(seen.get(name) == values,
                  "bounds %s: %s %s, not %s" % (host_bound, name, seen.get(name), values))
        os.remove(out)

    # Blocks placed in blocks, 20 times 8 deep: far more work than a thumbnail
    # may take. Under the host's bound of one processor second it ends quickly
    # however it ends (refused, or killed at the bound), and leaves nothing: no
    # output, no core file in the working folder.
    text = ("  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nB0\n 70\n0\n 10\n0\n 20\n0\n"
            "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n  0\nENDBLK\n")
    for depth in range(1, 9):
        text += "  0\nBLOCK\n  8\n0\n  2\nB%d\n 70\n0\n 10\n0\n 20\n0\n" % depth
        for i in range(20):
            text += "  0\nINSERT\n  8\n0\n  2\nB%d\n 10\n%g\n 20\n%g\n" % (depth - 1, i * 0.1,
                                                                          i * 0.07)
        text += "  0\nENDBLK\n"
    text += ("  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  8\n0\n  2\nB8\n"
             " 10\n0\n 20\n0\n  0\nENDSEC\n  0\nEOF\n")
    bomb = os.path.join(folder, "bomb.dxf")
    with open(bomb, "w") as f:
        f.write(text)
    cwd = os.path.join(folder, "cwd")
    os.mkdir(cwd)
    child = subprocess.run([PROGRAM, bomb, os.path.join(cwd, "bomb.png")], cwd=cwd,
                           capture_output=True, timeout=60, env=NO_DISPLAY,
                           preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CPU, (1, 1)))
    check(child.returncode in (1, -signal.SIGXCPU, -signal.SIGKILL),
          "the block bomb: status %d" % child.returncode)
    check(not os.listdir(cwd), "the block bomb: left %s" % os.listdir(cwd))


# strace -f -o starts every line with the process id.
WRITES = re.compile(r'^\d+ +(\w+)\((.*)\) += (-?\d+)')
WRITE_FLAGS = re.compile(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC")


def nothing_written_but_the_output(folder):
    """Under strace: every call that could make, change or remove a file
    names the output or its temporary file, in the output's folder; the home,
    cache and working folders stay empty."""
    if not shutil.which("strace"):
        check(False, "strace is needed")
        return
    home, cwd, outputs = (os.path.join(folder, n) for n in ("home", "cwd", "outputs"))
    for d in (home, cwd, outputs):
        os.mkdir(d)
    env = dict(NO_DISPLAY, HOME=home, XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_CONFIG_HOME=os.path.join(home, ".config"), TMPDIR=home)
    for name in ["lines.dxf", "polylines.dxf", "broken.dxf"]:
        out = os.path.join(outputs, "out.png")
        trace = os.path.join(folder, "trace")
        subprocess.run(["strace", "-f", "-qq", "-o", trace, "-e",
                        "trace=open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,"
                        "unlinkat,link,linkat,symlink,symlinkat,truncate,rmdir,chmod,fchmodat",
                        PROGRAM, os.path.join(FIXTURES, name), out],
                       cwd=cwd, env=env, capture_output=True, timeout=60)
        seen = 0
        with open(trace) as f:
            for line in f:
                m = WRITES.match(line)
                if not m:
                    continue
                call, args, result = m.groups()
                if call in ("open", "openat") and not WRITE_FLAGS.search(args):
                    continue
                if int(result) < 0 and call in ("open", "openat"):
                    continue
                named = re.findall(r'"([^"]*)"', args)
                seen += 1
                check(named and all(n == out or re.fullmatch(re.escape(outputs) + r"/\.plimsek-convert-\w{6}", n)
                                    for n in named),
                      "%s: %s" % (name, line.strip()))
        # The temporary file made and renamed; nothing for a drawing that fails.
        check(seen == (0 if name == "broken.dxf" else 2), "%s: %d writing calls" % (name, seen))
        check(not os.listdir(home) and not os.listdir(cwd), "%s: home or working folder written" % name)
        check(os.listdir(outputs) == ([] if name == "broken.dxf" else ["out.png"]),
              "%s: outputs %s" % (name, os.listdir(outputs)))
        if os.path.exists(out):
            os.remove(out)


def main():
    global PROGRAM, FIXTURES
    global SANITIZED
    PROGRAM, FIXTURES = (os.path.abspath(a) for a in sys.argv[1:3])
    SANITIZED = "--sanitized" in sys.argv[3:]
    for case in [pictures, strokes_break_at_separators, names, failures_write_nothing,
                 outputs_written, command_lines, nothing_written_but_the_output, bounded]:
        with tempfile.TemporaryDirectory() as folder:
            print("--", case.__name__, flush=True)
            case(folder)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
