"""A private X display and what the end-to-end tests do on it from outside:
start Xvfb, find windows and press keys with xdotool (XTEST), take
screenshots, and tell which frame of a drawing a screenshot shows by comparing
it with plimsek-inspect --picture frames.

Every wait polls with a deadline, so a slow machine only makes the test slower.
"""

import os
import re
import subprocess
import tempfile
import time


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, condition, timeout=20.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


class XDisplay:
    """Xvfb of its own on a free display number, gone when the block ends."""

    def __init__(self, width=800, height=600):
        self.width, self.height = width, height
        self.server = None
        self.env = None

    def __enter__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0",
             "%dx%dx24" % (self.width, self.height), "-dpi", "96", "-nolisten", "tcp",
             # Without it the server resets when its last client leaves, and a
             # program started just then cannot connect.
             "-noreset"],
            pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start")
                number += chunk
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip())
        self.env.pop("WAYLAND_DISPLAY", None)
        return self

    def __exit__(self, *exc):
        self.server.terminate()
        try:
            self.server.wait(10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()

    def run(self, *args, check_status=True):
        done = subprocess.run(list(args), env=self.env, capture_output=True, text=True)
        if check_status and done.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(args), done.stderr.strip()))
        return done.stdout

    def windows(self):
        """The visible windows that have a name: (id, name, x, y, width, height)."""
        found = []
        ids = self.run("xdotool", "search", "--onlyvisible", "--name", "", check_status=False)
        for wid in ids.split():
            name = self.run("xdotool", "getwindowname", wid, check_status=False).rstrip("\n")
            geometry = self.run("xdotool", "getwindowgeometry", wid, check_status=False)
            where = re.search(r"Position: (-?\d+),(-?\d+)", geometry)
            size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
            if name and where and size:
                found.append((wid, name, int(where[1]), int(where[2]), int(size[1]),
                              int(size[2])))
        return found

    def window(self, name):
        return next((w for w in self.windows() if w[1] == name), None)

    def key(self, *keys):
        self.run("xdotool", "key", "--delay", "60", *keys)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "15", text)


class Frames:
    """Screenshots of the display (or of one window, `window` its X ID) and the
    frames plimsek-inspect draws of a drawing at the display's size (or `size`)."""

    def __init__(self, display, inspect, probe, folder, window=None, size=None):
        self.display, self.inspect, self.probe, self.folder = display, inspect, probe, folder
        self.window = window
        self.size = size or (display.width, display.height)
        self.pictures = {}
        self.shots = 0
        # The picture is drawn by the same rasteriser as the window on Xvfb.
        self.env = dict(display.env, LIBGL_ALWAYS_SOFTWARE="1")

    def shot(self):
        self.shots += 1
        path = os.path.join(self.folder, "shot-%03d.png" % self.shots)
        taken = time.monotonic()
        self.display.run(self.probe, "shot", path, *([self.window] if self.window else []))
        return path, taken

    def pointer(self):
        return self.display.run(self.probe, "cursor").strip()

    def entries(self, drawing):
        summary = subprocess.run([self.inspect, drawing], capture_output=True, text=True).stdout
        return int(re.search(r"entries: (\d+) of", summary)[1])

    def picture(self, drawing, progress):
        key = (drawing, progress, self.size)
        if key not in self.pictures:
            path = os.path.join(self.folder, "picture-%d.png" % len(self.pictures))
            subprocess.run([self.inspect, "--picture", path, "--size", "%dx%d" % self.size,
                            "--progress", str(progress), drawing], env=self.env, check=True)
            self.pictures[key] = path
        return self.pictures[key]

    def compare(self, a, b, skipped=None):
        args = [self.probe, "compare", a, b] + [str(v) for v in (skipped or ())]
        out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
        return tuple(int(v) for v in out.split())

    def progress_shown(self, shot, drawing, skipped=None):
        """The animation position whose frame of the drawing the screenshot shows
        (outside the skipped rectangle), or None when it shows none of them."""
        last = self.entries(drawing) // 3 * 3
        white = self.compare(shot, shot, skipped)[1]
        # Frames only grow along the animation, and so does their count of white pixels.
        low, high = 0, last // 3
        while low < high:
            middle = (low + high) // 2
            if self.compare(shot, self.picture(drawing, middle * 3), skipped)[2] < white:
                low = middle + 1
            else:
                high = middle
        for step in (low, low + 1, low - 1):
            if 0 <= step <= last // 3:
                differing, shown, drawn = self.compare(shot, self.picture(drawing, step * 3),
                                                       skipped)
                # Where two strokes meet, a pixel may settle either way.
                if differing <= max(8, shown // 500):
                    return step * 3
        return None


def program_env(display, home):
    """A first run's environment: its own home and settings, Qt's own chooser."""
    env = dict(display.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_RUNTIME_DIR=os.path.join(home, "run"), QT_QPA_PLATFORMTHEME="",
               QT_QPA_PLATFORM="xcb")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return env


def setting_file(home):
    return os.path.join(home, "config", "Velmar", "Plimsek.conf")


def remembered(home):
    try:
        with open(setting_file(home), encoding="utf-8") as f:
            text = f.read()
    except FileNotFoundError:
        return None
    found = re.search(r"(?im)^\s*filename\s*=\s*(.*)$", text)
    return found[1].strip() if found else None


def scratch():
    return tempfile.TemporaryDirectory(prefix="plimsek-e2e-")
