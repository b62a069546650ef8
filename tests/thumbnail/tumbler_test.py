#!/usr/bin/env python3
"""plimsek-thumbnail under a real thumbnail host: Xfce's tumbler, in a D-Bus
session of its own, asked through org.freedesktop.thumbnails.Thumbnailer1 as
a file manager asks it. The thumbnails must land in the cache where file
managers look for them, as plimsek-thumbnail draws them, and a broken drawing
must come back as an error, not hang. The host's thumbnails of a few drawings,
side by side, make the picture of a folder of drawings in docs/DRAWINGS.md.

usage: tumbler_test.py --queue THUMBNAIL_QUEUE --thumbnailers FOLDER
                       --fixtures FOLDER --picture OUT.png --drawings DXF..."""

import argparse
import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngread import read_png  # noqa: E402

SERVICE = "org.freedesktop.thumbnails.Thumbnailer1"
DXF = "image/vnd.dxf"
# Generous for a busy two-core machine: tumbler runs one thumbnailer at a time.
ANSWER_SECONDS = 60

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)


# No service folders: nothing is started on demand, so the only host is ours.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%s</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Session:
    """A dbus-daemon and a tumblerd of their own, in folders of their own."""

    def __init__(self, folder, thumbnailers):
        self.folder = folder
        self.processes = []
        data = os.path.join(folder, "data")
        os.makedirs(os.path.join(data, "thumbnailers"))
        shutil.copy(os.path.join(thumbnailers, "plimsek.thumbnailer"),
                    os.path.join(data, "thumbnailers"))
        # The file types from the system, the thumbnailers from here alone: an
        # installed Plimsek's entry must not stand in for the built one.
        os.symlink("/usr/share/mime", os.path.join(data, "mime"))
        home = os.path.join(folder, "home")
        self.cache = os.path.join(folder, "cache")
        self.tmp = os.path.join(folder, "tmp")
        for d in (home, self.cache, self.tmp):
            os.mkdir(d)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        self.env.update(HOME=home, XDG_DATA_DIRS=data, XDG_DATA_HOME=os.path.join(home, "data"),
                        XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=self.cache,
                        TMPDIR=self.tmp, LC_ALL="C.UTF-8")

    def start(self):
        config = os.path.join(self.folder, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG % self.folder)
        self.log = open(os.path.join(self.folder, "daemons.log"), "w")
        bus = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork",
                                "--print-address=1"], stdout=subprocess.PIPE, stderr=self.log,
                               text=True, env=self.env)
        self.processes.append(bus)
        address = bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        tumblerd = sorted(glob.glob("/usr/lib/*/tumbler-1/tumblerd"))
        if not tumblerd:
            raise RuntimeError("no tumblerd: install tumbler (scripts/setup --test)")
        self.processes.append(subprocess.Popen([tumblerd[0]], env=self.env, stdout=self.log,
                                               stderr=subprocess.STDOUT))
        deadline = time.monotonic() + 30
        while not self.owned():
            if time.monotonic() > deadline or self.processes[-1].poll() is not None:
                raise RuntimeError("tumblerd did not take its name on the bus")
            time.sleep(0.1)

    def owned(self):
        result = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", SERVICE],
            env=self.env, capture_output=True, text=True)
        return result.stdout.strip() == "(true,)"

    def stop(self):
        for p in reversed(self.processes):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        self.processes = []
        self.log.close()

    def queue(self, queue_program, flavor, uris):
        """What the host answers, as {uri: "ready" or the error's text}, and
        whether it said it was finished within the bound."""
        args = [queue_program, str(ANSWER_SECONDS), flavor]
        for uri in uris:
            args += [uri, DXF]
        result = subprocess.run(args, env=self.env, capture_output=True, text=True,
                                timeout=ANSWER_SECONDS + 30)
        answers = {}
        for line in result.stdout.splitlines():
            word, _, rest = line.partition(" ")
            if word == "ready":
                answers[rest] = "ready"
            elif word == "error":
                uri, _, message = rest.partition(" ")
                answers[uri] = "error " + message
        return answers, result.returncode == 0 and "finished" in result.stdout

    def thumbnail(self, flavor, uri):
        return os.path.join(self.cache, "thumbnails", flavor,
                            hashlib.md5(uri.encode()).hexdigest() + ".png")


def uri_of(path):
    return "file://" + urllib.parse.quote(path)


def thumbnailer_program(thumbnailers):
    with open(os.path.join(thumbnailers, "plimsek.thumbnailer")) as f:
        return re.search(r"^TryExec=(.*)$", f.read(), re.M).group(1)


def same_picture(a, b):
    return (a.width, a.height) == (b.width, b.height) and all(
        a.gray(x, y) == b.gray(x, y) for y in range(a.height) for x in range(a.width))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--queue", required=True)
    parser.add_argument("--thumbnailers", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--picture", required=True)
    parser.add_argument("--drawings", nargs="+", required=True)
    args = parser.parse_args()
    program = thumbnailer_program(args.thumbnailers)

    with tempfile.TemporaryDirectory() as folder:
        files = os.path.join(folder, "drawings")
        os.mkdir(files)
        # Names as people give them: blanks, capitals, a letter beyond ASCII.
        cases = {"a LINE drawing.dxf": "lines.dxf", "polylines ü.dxf": "polylines.dxf",
                 "broken.dxf": "broken.dxf"}
        for name, fixture in cases.items():
            shutil.copy(os.path.join(args.fixtures, fixture), os.path.join(files, name))
        shown = []
        for drawing in args.drawings:
            shown.append(os.path.join(files, os.path.basename(drawing)))
            shutil.copy(drawing, shown[-1])
        line, polylines, broken = (uri_of(os.path.join(files, n)) for n in cases)

        session = Session(folder, args.thumbnailers)
        try:
            session.start()
            started = time.monotonic()
            answers, finished = session.queue(args.queue, "normal", [line, polylines, broken])
            print("answered in %.1f s: %s" % (time.monotonic() - started, answers), flush=True)
            check(finished, "no Finished within %d s" % ANSWER_SECONDS)
            check(answers.get(line) == "ready", "the LINE drawing: %s" % answers.get(line))
            check(answers.get(polylines) == "ready", "the polyline drawing: %s" % answers.get(polylines))
            check((answers.get(broken) or "").startswith("error"),
                  "the broken drawing: %s" % answers.get(broken))
            check(not os.path.exists(session.thumbnail("normal", broken)),
                  "a thumbnail of the broken drawing")

            for uri, name in [(line, "a LINE drawing.dxf"), (polylines, "polylines ü.dxf")]:
                path = session.thumbnail("normal", uri)
                check(os.path.exists(path), "%s: no %s" % (name, path))
                if not os.path.exists(path):
                    continue
                # Just as plimsek-thumbnail draws it at the size the host asked.
                mine = os.path.join(folder, "mine.png")
                subprocess.run([program, "-s", "128", os.path.join(files, name), mine], check=True)
                check(same_picture(read_png(path), read_png(mine)),
                      "%s: the cached thumbnail is not plimsek-thumbnail's picture" % name)

            answers, finished = session.queue(args.queue, "large", [line])
            path = session.thumbnail("large", line)
            check(finished and answers.get(line) == "ready" and os.path.exists(path),
                  "the large flavour: %s" % answers)
            if os.path.exists(path):
                picture = read_png(path)
                check(max(picture.width, picture.height) == 256,
                      "the large flavour: %d x %d" % (picture.width, picture.height))

            uris = [uri_of(p) for p in shown]
            answers, finished = session.queue(args.queue, "normal", uris)
            check(finished and all(answers.get(u) == "ready" for u in uris),
                  "the folder's drawings: %s" % answers)
            check(not os.listdir(session.tmp), "left in the host's TMPDIR: %s" % os.listdir(session.tmp))
        finally:
            session.stop()

        # The folder as a file manager shows it: each thumbnail over its name.
        gallery = os.path.join(folder, "gallery")
        os.mkdir(gallery)
        tiles = []
        for p in shown:
            path = session.thumbnail("normal", uri_of(p))
            if os.path.exists(path):
                tiles.append(os.path.join(gallery, os.path.basename(p)[:-4] + ".png"))
                shutil.copy(path, tiles[-1])
        if tiles:
            result = subprocess.run(
                ["montage", "-background", "#2e3436", "-fill", "#eeeeec", "-font", "DejaVu-Sans",
                 "-pointsize", "11", "-label", "%t.dxf", *tiles, "-geometry", "128x128+14+10",
                 "-tile", "%dx1" % len(tiles), args.picture], capture_output=True, text=True)
            check(result.returncode == 0, "montage: %s" % result.stderr)
            print("the folder's picture: %s" % args.picture)

    if failures:
        print("%d failures" % len(failures))
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
