#!/usr/bin/env python3
"""Plimsek.scr under wine, as Windows and a person use it, on a display of its own.

Three parts, each in a wine session of its own, so that they run side by side:
  run       /s: full screen, the pointer hidden, the frames those of
            plimsek-inspect's picture; a mouse that trembles leaves it running,
            a real move, a key or a button ends it; the setting is only read;
            a drawing that fails shows a black screen and says why in the
            debug output, never in a box;
  preview   /p: inside saver_host's window (a stand-in for the Screen Saver
            settings' preview), fitted to its client area as it changes, the
            frames read from the child's own X window (wine draws a child of
            another process's window off the screen); it ends when the host
            window is destroyed or its process ends, and at once without a
            window to draw into;
  settings  /c and no switch: the settings dialog, its chooser driven with
            keys, OK storing a chosen drawing, Cancel and OK unchanged storing
            nothing, /c:HWND owned by that window, a setting that cannot be
            read told in a box.
"""

import argparse
import os
import queue
import re
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import (WineSession, Failure, check, wait_for, test_main,  # noqa: E402
                          text_data, unescape_trace, REG_DWORD, REG_EXPAND_SZ, REG_SZ)
from xsession import Frames  # noqa: E402

KEY = r"Software\Velmar\Plimsek"
CAPTION = "Plimsek"  # the full-screen window's, and the settings dialog's
DRAWING_BOX, CHOOSE, OK, CANCEL = 101, 102, 1, 2
CHOOSER_NAME = 1148  # the chooser's file name box
BOX_TEXT = 65535  # a message box's text


def reports(wine, process):
    """What a program started with debug="warn+seh" has written as debug output."""
    return [unescape_trace(found) for found in
            re.findall(r'OutputDebugStringA "((?:[^"\\]|\\.)*)\\n"', wine.output(process))]


def check_stored(wine, wanted, what):
    stored = wine.export(KEY) or {}
    check(stored == wanted, "%s: the setting is %r, not %r" % (what, stored, wanted))


def ended(process, what, timeout=5):
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise Failure("the screen saver did not end " + what)


def whole_drawing_shown(frames, drawing):
    """Waits for the frame at the end of a cycle, pixel for pixel the drawing."""
    whole = frames.picture(drawing, frames.entries(drawing) // 3 * 3)
    wait_for("the whole drawing, as plimsek-inspect draws it",
             lambda: frames.compare(frames.shot()[0], whole)[0] == 0, 10, 0.02)


# --- /s ---------------------------------------------------------------------

def start_full_screen(wine, saver):
    process = wine.start(saver, "/s", debug="warn+seh,+msgbox")
    wait_for("the screen saver full screen", lambda: process.poll() is not None or (
        wine.display.window(CAPTION) or ())[2:] == (0, 0, wine.width, wine.height))
    check(process.poll() is None, "the screen saver ended at start:\n" + wine.output(process))
    return process


# Pointer positions that stay within four pixels of where the pointer was
# first seen: of (300, 300) and of the first of them alike.
TREMBLING = [(301, 300), (300, 301), (304, 303), (301, 304), (304, 304)]

# What ends it, besides a real move: each in a saver of its own.
ENDINGS = [
    ("a letter", ["key", "a"]),
    ("Tab", ["key", "Tab"]),
    ("Alt", ["key", "alt"]),
    ("a click", ["click", "1"]),
    ("the right button", ["click", "3"]),
    ("the wheel", ["click", "4"]),
]

# A drawing that fails: a black screen, and why in the debug output.
FAILURES = [
    ("a drawing gone", lambda gone: (REG_SZ, text_data(gone)),
     lambda gone: gone + ": File not found"),
    ("a value of another kind", lambda gone: (REG_DWORD, b"\x01\x00\x00\x00"),
     lambda gone: "Invalid data type for 'Filename'"),
]


def run(args, wine):
    frames = Frames(wine.display, args.inspect, args.probe, wine.folder)
    # Planted as expandable text, which a write would turn into plain text.
    planted = (REG_EXPAND_SZ, wine.windows_path(args.drawing))
    wine.plant(KEY, {"FileName": (REG_EXPAND_SZ, text_data(planted[1]))})
    wine.display.run("xdotool", "mousemove", "300", "300")
    saver = start_full_screen(wine, args.saver)
    check(frames.pointer() == "hidden", "the pointer shows over the screen saver")
    # Its own pixels on every monitor; wine tells version 2 as per monitor.
    probe = wine.start(args.winprobe, "awareness", "PlimsekSaver")
    check(probe.wait(20) == 0, "winprobe failed: " + wine.output(probe))
    check(wine.output(probe).strip() in ("permonitorv2", "permonitor"),
          "the screen saver is DPI-aware as %s" % wine.output(probe).strip())
    whole_drawing_shown(frames, args.drawing)

    for x, y in TREMBLING:
        wine.display.run("xdotool", "mousemove", str(x), str(y))
    # Input comes before the timer: once the animation has moved on, the moves were taken.
    before = frames.progress_shown(frames.shot()[0], args.drawing)

    def moved_on():
        check(saver.poll() is None, "a mouse that trembles ended the screen saver")
        return frames.progress_shown(frames.shot()[0], args.drawing) not in (None, before)
    wait_for("the animation going on", moved_on, 5, 0.05)
    wine.display.run("xdotool", "mousemove", "320", "300")
    check(ended(saver, "on a move of 20 pixels") == 0, "the screen saver failed on a move")
    print("/s drew the drawing, ran on a trembling mouse, and ended on a real move")

    for what, action in ENDINGS:
        saver = start_full_screen(wine, args.saver)
        wait_for("a frame", lambda: frames.progress_shown(frames.shot()[0], args.drawing)
                 is not None, 10, 0.05)
        wine.display.run("xdotool", *action)
        check(ended(saver, "on " + what) == 0, "the screen saver failed on " + what)
    print("/s ended on each of: %s" % ", ".join(what for what, _ in ENDINGS))
    check_stored(wine, {"FileName": planted}, "after /s")

    gone = wine.windows_path(os.path.join(wine.folder, "gone.dxf"))
    for what, value, told in FAILURES:
        wine.plant(KEY, {"FileName": value(gone)})
        saver = start_full_screen(wine, args.saver)
        time.sleep(1.0)  # ticks that would draw, had anything been loaded
        white = frames.compare(*[frames.shot()[0]] * 2)[1]
        check(white == 0, "%s: %d white pixels on the screen" % (what, white))
        check(reports(wine, saver) == ["Plimsek.scr: " + told(gone)],
              "%s: the debug output says %r" % (what, reports(wine, saver)))
        check(wine.box_texts(saver) == [], "%s: a box was shown" % what)
        wine.display.key("space")
        check(ended(saver, "after " + what) == 0, "the screen saver failed after " + what)
    print("/s with a drawing that fails: a black screen, and why in the debug output")


# --- /p ---------------------------------------------------------------------

class Host:
    """saver_host.exe: a window of `size`, the screen saver started into it."""

    def __init__(self, wine, args, switch, size):
        self.wine = wine
        self.process = subprocess.Popen([wine.loader, args.host, args.saver, switch] +
                                        [str(v) for v in size], env=wine.env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        wine.processes.append(self.process)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.window = int(self.answer("ready", 30))

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def answer(self, word, timeout=15):
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise Failure("saver_host did not say %r in %d s" % (word, timeout))
        check(line is not None and line.split()[0] == word,
              "saver_host said %r, not %r" % (line, word))
        return line[len(word) + 1:]

    def ask(self, request, timeout=15):
        self.process.stdin.write(request + "\n")
        self.process.stdin.flush()
        return self.answer(request.split()[0], timeout)

    def exit(self):
        """Ends the host, its windows going with its process."""
        self.process.stdin.write("exit\n")
        self.process.stdin.flush()
        check(self.process.wait(15) == 0, "saver_host failed")

    def child(self):
        """(HWND, left, top, width, height, class) of the host's child, or None."""
        found = self.ask("child").split()
        return None if found == ["none"] else (int(found[0]), *map(int, found[1:5]), found[5])


def child_x_window(display, size):
    """The X window wine draws the preview in: the one of the child's size
    that has no name, which wine keeps apart from the host's."""
    tree = display.run("xwininfo", "-root", "-tree")
    found = re.findall(r"(0x[0-9a-f]+) \(has no name\): \(\)\s+%dx%d\+" % size, tree)
    return found[0] if len(found) == 1 else None


def preview_drawn(args, wine, host, size):
    wait_for("the preview fitted to %dx%d" % size, lambda: (host.child() or (0,))[1:] ==
             (0, 0, *size, "PlimsekSaver"), 10, 0.1)
    window = wait_for("the preview's X window", lambda: child_x_window(wine.display, size))
    frames = Frames(wine.display, args.inspect, args.probe, wine.folder, window, size)
    whole_drawing_shown(frames, args.drawing)


def saver_windows(display):
    """The X windows of screen saver processes still running."""
    return display.run("xdotool", "search", "--class", "plimsek.scr", check_status=False).split()


def preview(args, wine):
    wine.plant(KEY, {"FileName": (REG_SZ, text_data(wine.windows_path(args.drawing)))})
    host = Host(wine, args, "/p #", (320, 240))
    preview_drawn(args, wine, host, (320, 240))
    check(host.ask("resize 400 300") == "", "saver_host did not resize")
    preview_drawn(args, wine, host, (400, 300))
    print("/p drew the drawing into its host's window, fitted as it changed")
    check(host.ask("destroy") == "ended 0", "the preview did not end with its host window")
    host.exit()

    host = Host(wine, args, "/p:#", (200, 150))
    preview_drawn(args, wine, host, (200, 150))
    host.exit()
    wait_for("the preview gone with its host's process", lambda: not saver_windows(wine.display))
    print("/p ended with its host window, and with its host's process")

    for switch in (["/p"], ["/p", "0"], ["/p", "123456789"]):
        saver = wine.start(args.saver, *switch)
        check(ended(saver, "with " + " ".join(switch)) == 1,
              "%s did not end at once with status 1" % " ".join(switch))
    print("/p without a window to draw into ended at once")


# --- /c ---------------------------------------------------------------------

def dialog(wine, args, caption):
    """(owner, focus, {control ID: (class, enabled, text)}) of the visible
    window of that caption, or None."""
    probe = wine.start(args.winprobe, "dialog", caption)
    if probe.wait(20) != 0:
        return None
    lines = wine.output(probe).splitlines()
    owner, focus = int(lines[0].split()[1]), int(lines[1].split()[1])
    controls = {}
    for line in lines[2:]:
        number, kind, enabled, text = (line.split(" ", 3) + [""])[:4]
        controls[int(number)] = (kind, enabled == "1", text)
    return owner, focus, controls


def open_dialog(wine, args, caption, process):
    found = wait_for(caption + " shown", lambda: process.poll() is not None or (
        lambda d: d if d and d[1] else None)(dialog(wine, args, caption)), 20, 0.2)
    if process.poll() is not None:
        raise Failure("the screen saver ended before %s showed:\n%s"
                      % (caption, getattr(process, "log", None) and wine.output(process)))
    return found


def settings_shown(wine, args, process):
    owner, _, controls = open_dialog(wine, args, CAPTION, process)
    texts = {number: text for number, (_, _, text) in controls.items()}
    check([texts.get(n) for n in (CHOOSE, OK, CANCEL)] == ["&Choose...", "OK", "Cancel"],
          "the settings dialog's buttons are %r" % texts)
    return owner, texts.get(DRAWING_BOX)


def choose(wine, args, process, shown, name):
    """Opens the chooser with Alt+C, sees it preset, and confirms `name` typed in it."""
    wine.display.key("alt+c")
    _, _, controls = open_dialog(wine, args, "Open", process)
    preset = controls.get(CHOOSER_NAME, ("", True, ""))[2]
    check(preset == shown.split("\\")[-1], "the chooser shows %r, not %r" % (preset, shown))
    wine.display.key("ctrl+a")
    wine.display.type(name)
    wine.display.key("Return")
    wait_for("the chosen drawing shown", lambda: (dialog(wine, args, CAPTION) or (0, 0, {}))[2]
             .get(DRAWING_BOX, (0, 0, ""))[2] == name, 10, 0.2)


def settings(args, wine):
    default = wine.windows_path(os.path.join(os.path.dirname(args.saver), "1.dxf"))
    chosen = wine.windows_path(args.drawing)
    other = wine.windows_path(args.other)

    # First run, nothing remembered: the default shown; OK unchanged stores nothing.
    saver = wine.start(args.saver)
    owner, shown = settings_shown(wine, args, saver)
    check(shown == default and owner == 0, "the dialog shows %r, owned by %d" % (shown, owner))
    wine.display.key("Return")
    check(ended(saver, "on OK") == 0, "the dialog failed on OK")
    check_stored(wine, {}, "OK unchanged")

    # Chosen, then cancelled: nothing stored.
    saver = wine.start(args.saver, "/c")
    settings_shown(wine, args, saver)
    choose(wine, args, saver, default, chosen)
    wine.display.key("Escape")
    check(ended(saver, "on Cancel") == 0, "the dialog failed on Cancel")
    check_stored(wine, {}, "Cancel")

    # Owned by the window given, chosen and confirmed: stored as the program stores it.
    host = Host(wine, args, "/c:#", (100, 100))
    owner, shown = settings_shown(wine, args, host.process)
    check(owner == host.window, "the dialog is owned by %d, not %d" % (owner, host.window))
    choose(wine, args, host.process, shown, chosen)
    wine.display.key("Return")
    wait_for("the dialog closed", lambda: host.ask("saver") == "ended 0", 5)
    host.exit()
    check_stored(wine, {"FileName": (REG_SZ, chosen)}, "OK")

    # The stored drawing is shown next time, and the chooser opens at it.
    saver = wine.start(args.saver, "-C")
    _, shown = settings_shown(wine, args, saver)
    check(shown == chosen, "the dialog shows %r, not the stored %s" % (shown, chosen))
    choose(wine, args, saver, chosen, other)
    wine.display.key("Return")
    check(ended(saver, "on OK") == 0, "the dialog failed on OK")
    check_stored(wine, {"FileName": (REG_SZ, other)}, "OK again")
    print("/c showed the remembered drawing, stored a chosen one on OK, and nothing on Cancel")

    # A setting that cannot be read: told, then the dialog from no name; Cancel keeps it.
    wine.plant(KEY, {"FileName": (REG_DWORD, b"\x07\x00\x00\x00")})
    saver = wine.start(args.saver, "/c", debug="+msgbox")
    wait_for("the error box", lambda: wine.box_texts(saver), 20, 0.2)
    check(wine.box_texts(saver) == ["Invalid data type for 'Filename'"],
          "the box says %r" % wine.box_texts(saver))
    # The box and the dialog share the caption: a Return sent before the box
    # has the keyboard is lost, and the box would be taken for the dialog.
    box = wait_for("the error box's window", lambda: wine.display.window(CAPTION), 20, 0.2)
    wine.press_in(box[0], "Return")
    wait_for("the box closed", lambda: BOX_TEXT not in (dialog(wine, args, CAPTION)
                                                       or (0, 0, {}))[2], 10, 0.2)
    _, shown = settings_shown(wine, args, saver)
    check(shown == "", "after the box the dialog shows %r" % shown)
    wine.display.key("Escape")
    check(ended(saver, "on Cancel") == 0, "the dialog failed on Cancel")
    check_stored(wine, {"FileName": (REG_DWORD, 7)}, "Cancel after the box")
    print("/c told a setting it could not read, and kept it on Cancel")


PARTS = {"run": run, "preview": preview, "settings": settings}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=sorted(PARTS))
    for option in ("--prefix", "--saver", "--host", "--winprobe", "--inspect", "--probe",
                   "--drawing", "--other"):
        parser.add_argument(option, required=True, type=os.path.abspath)
    args = parser.parse_args()

    def body():
        with WineSession(args.prefix) as wine:
            PARTS[args.part](args, wine)
    test_main(body, args.inspect, args.probe)


if __name__ == "__main__":
    main()
