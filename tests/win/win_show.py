#!/usr/bin/env python3
"""plimsek-show.exe FILE as Explorer's Open with -> Plimsek starts it, from a
copy of the program's folder, one run after another in one wine session:

- a drawing of lines and arcs: converted into the user's
  %LOCALAPPDATA%\\Plimsek\\drawings under its own name, exactly as the Linux
  converter makes it, made FileName, and Plimsek.exe full screen showing it,
  frame for frame plimsek-inspect's picture of the converted file;
- the same file again while Plimsek runs, its information dialog open: the
  running copy ends first, the copy already kept is used, and one Plimsek
  runs after;
- another drawing of the same name: "part (2).dxf", the first one left as it
  was; the running copy's own write at its exit comes before ours, so the
  registry names the new one;
- a drawing that shows as it stands: used where it is, nothing copied;
- a broken file: the error box's text (wine's message-box trace), status 1,
  nothing written, and the running Plimsek left running;
- three files at once, as Explorer runs the verb on a selection: one Plimsek
  runs after them all;
- a Plimsek that does not end (stopped): the box tells it after 10 s, and
  nothing is changed; let run on, it ends as asked, with its own drawing.
"""

import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import WineSession, Failure, check, wait_for, test_main, REG_SZ  # noqa: E402
from xsession import Frames  # noqa: E402
from win_program import dialog_window  # noqa: E402

MAIN = "Tandrel"  # the main window's caption, as xdotool finds it
BOX = "Plimsek"
KEY = r"Software\Velmar\Plimsek"
PROGRAM_FILES = ("Plimsek.exe", "1.dxf", "vudezuvuzev.rtf", "plimsek-show.exe")

TRIANGLE = "\r\n".join(["0", "SECTION", "2", "ENTITIES",
                        "0", "LINE", "8", "0", "10", "0", "20", "0", "11", "300", "21", "0",
                        "0", "LINE", "8", "0", "10", "300", "20", "0", "11", "0", "21", "300",
                        "0", "LINE", "8", "0", "10", "0", "20", "300", "11", "0", "21", "0",
                        "0", "ENDSEC", "0", "EOF", ""])
DWG = b"AC1015" + bytes(200)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content.encode() if isinstance(content, str) else content)
    return path


class Session:
    def __init__(self, wine, args):
        self.wine, self.args = wine, args
        self.frames = Frames(wine.display, args.inspect, args.probe, wine.folder)
        # The program's folder as installed: plimsek-show.exe starts the
        # Plimsek.exe beside it.
        self.folder = os.path.join(wine.folder, "Program")
        os.makedirs(self.folder)
        for name in PROGRAM_FILES:
            shutil.copy2(os.path.join(args.built, name), self.folder)
        self.helper = os.path.join(self.folder, "plimsek-show.exe")

    def show(self, file, boxes=()):
        """Runs the helper on `file` as the registered verb does; answers
        each expected error box with Return. Its status and the boxes' texts."""
        process = self.wine.start(self.helper, self.wine.windows_path(file), debug="+msgbox")
        for _ in boxes:
            box = wait_for("an error box captioned " + BOX,
                           lambda: self.wine.display.window(BOX) or process.poll() is not None,
                           30)
            check(process.poll() is None, "the helper ended at its error box")
            self.wine.press_in(box[0], "Return")
        try:
            status = process.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("plimsek-show.exe did not end:\n" + self.wine.output(process))
        return status, self.wine.box_texts(process)

    def remembered(self):
        value = (self.wine.export(KEY) or {}).get("FileName")
        check(value is None or value[0] == REG_SZ, "FileName is of type %r" % (value,))
        return value and value[1]

    def unix_path(self, name):
        """Where a file the programs name by C: or Z: is on this machine."""
        drive, rest = name[:2].upper(), name[3:].replace("\\", "/")
        check(drive in ("C:", "Z:"), "a name on drive %s" % drive)
        return os.path.join(self.wine.prefix, "drive_c", rest) if drive == "C:" else "/" + rest

    def kept(self):
        found = glob.glob(os.path.join(self.wine.prefix, "drive_c", "users", "*", "AppData",
                                       "Local", "Plimsek", "drawings"))
        return sorted(os.listdir(found[0])) if found else []

    def linux_pid(self):
        """The process of this session's Plimsek.exe, as Linux numbers it."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                command = read("/proc/%s/cmdline" % pid).split(b"\0")
                environment = read("/proc/%s/environ" % pid).split(b"\0")
            except OSError:
                continue
            if (command[0].endswith(b"\\Plimsek.exe") and
                    b"WINEPREFIX=" + self.wine.prefix.encode() in environment):
                found.append(int(pid))
        check(len(found) == 1, "Plimsek.exe runs as %r" % found)
        return found[0]

    def mains(self):
        return [w for w in self.wine.display.windows() if w[1] == MAIN]

    def programs(self):
        """The process ids of the Plimsek.exe main windows, as Windows sees them."""
        probe = self.wine.start(self.args.winprobe, "programs")
        check(probe.wait(20) == 0, "winprobe failed: " + self.wine.output(probe))
        return self.wine.output(probe).split()

    def one_program_showing(self, drawing, before=None):
        """Exactly one Plimsek full screen, a new one where `before` (a
        process id) ran, its frames those of `drawing`, a file of this machine."""
        full = (0, 0, self.wine.width, self.wine.height)

        def one():
            mains, programs = self.mains(), self.programs()
            return (programs[0] if len(programs) == 1 and programs[0] != before and
                    len(mains) == 1 and mains[0][2:] == full else None)
        try:
            program = wait_for("one Plimsek full screen", one, 30)
        except Failure:
            raise Failure("not one new Plimsek full screen: windows %r, processes %r, before %r"
                          % (self.mains(), self.programs(), before))
        progress = wait_for(
            "a frame of " + os.path.basename(drawing),
            lambda: (lambda p: p if p is not None and p >= 3 else None)(
                self.frames.progress_shown(self.frames.shot()[0], drawing)), 20, 0.2)
        return program, progress


def body(args):
    with WineSession(args.prefix) as wine:
        session = Session(wine, args)
        part = write(os.path.join(wine.folder, "drawings", "part.dxf"), read(args.drawing))
        expected = os.path.join(wine.folder, "expected.dxf")
        subprocess.run([args.convert, "--quiet", part, expected], check=True)

        status, boxes = session.show(part)
        check((status, boxes) == (0, []), "part.dxf: status %d, boxes %r" % (status, boxes))
        first = session.remembered()
        check(first and first.lower().endswith(r"\appdata\local\plimsek\drawings\part.dxf"),
              "FileName is %r" % first)
        kept = session.unix_path(first)
        check(read(kept) == read(expected), "the kept drawing is not the Linux conversion")
        check(session.kept() == ["part.dxf"], "the drawings folder holds %r" % session.kept())
        window, progress = session.one_program_showing(kept)
        print("converted into %s and shown full screen, at entry %d" % (first, progress))

        # With its information dialog open, as a key opens it.
        wine.press_in(session.mains()[0][0], "a")
        wait_for("the information dialog", lambda: dialog_window(wine.display))
        status, boxes = session.show(part)
        check((status, boxes) == (0, []), "again: status %d, boxes %r" % (status, boxes))
        window, _ = session.one_program_showing(kept, before=window)
        check(session.remembered() == first, "again: FileName is %r" % session.remembered())
        check(session.kept() == ["part.dxf"], "again: the folder holds %r" % session.kept())
        print("the same file again: the running copy ended, the kept copy used")

        other = write(os.path.join(wine.folder, "elsewhere", "part.dxf"), TRIANGLE)
        status, boxes = session.show(other)
        check((status, boxes) == (0, []), "another part.dxf: status %d, boxes %r" % (status, boxes))
        second = session.remembered()
        check(second == first[:-len("part.dxf")] + "part (2).dxf", "FileName is %r" % second)
        check(session.kept() == ["part (2).dxf", "part.dxf"], "the folder holds %r" % session.kept())
        check(read(kept) == read(expected), "the first part.dxf was changed")
        window, _ = session.one_program_showing(session.unix_path(second), before=window)
        print("another drawing of the name: part (2).dxf, after the running copy's own write")

        square = os.path.join(wine.folder, "drawings", "square.dxf")
        shutil.copy(args.square, square)
        status, boxes = session.show(square)
        check((status, boxes) == (0, []), "square.dxf: status %d, boxes %r" % (status, boxes))
        check(session.remembered() == wine.windows_path(square),
              "as it stands: FileName is %r" % session.remembered())
        check(len(session.kept()) == 2, "as it stands: the folder holds %r" % session.kept())
        window, _ = session.one_program_showing(square, before=window)
        print("a drawing that shows as it stands: used where it is")

        broken = write(os.path.join(wine.folder, "drawings", "broken.dxf"), DWG)
        status, boxes = session.show(broken, boxes=["box"])
        check(status == 1, "a broken file: status %d" % status)
        check(len(boxes) == 1 and boxes[0].startswith(wine.windows_path(broken) + " ") and
              "DWG" in boxes[0], "a broken file: the box said %r" % boxes)
        check(session.remembered() == wine.windows_path(square), "a broken file changed FileName")
        check(len(session.kept()) == 2, "a broken file: the folder holds %r" % session.kept())
        check(session.programs() == [window], "a broken file ended Plimsek")
        print("a broken file: %r, status 1, nothing changed" % boxes[0])

        # Explorer runs the verb once per file of a selection, all at once:
        # each ends the copy before it, and one Plimsek runs after them all.
        # One of them named beyond ASCII, as UTF-16 names go through the conversion.
        cyrillic = write(os.path.join(wine.folder, "drawings", "Деталь 1.dxf"), read(args.drawing))
        helpers = [wine.start(session.helper, wine.windows_path(f))
                   for f in (part, cyrillic, other)]
        for helper in helpers:
            check(helper.wait(60) == 0, "a helper of a selection failed:\n" + wine.output(helper))
        check(session.kept() == ["part (2).dxf", "part.dxf", "Деталь 1.dxf"],
              "a selection: the folder holds %r" % session.kept())
        last = session.remembered()
        check(last in (first, second, first[:-len("part.dxf")] + "Деталь 1.dxf"),
              "a selection left %r" % last)
        window, _ = session.one_program_showing(session.unix_path(last), before=window)
        time.sleep(2)  # a copy started late would show by now
        check(session.programs() == [window], "a selection left Plimsek %r running, not %r"
              % (session.programs(), [window]))
        print("three files at once: one Plimsek after them, showing %s" % last)

        # A Plimsek that does not answer (stopped, so it cannot) is told in the
        # box after the wait, and nothing is changed.
        stopped = session.linux_pid()
        os.kill(stopped, signal.SIGSTOP)
        try:
            began = time.monotonic()
            status, boxes = session.show(part, boxes=["box"])
            waited = time.monotonic() - began
        finally:
            os.kill(stopped, signal.SIGCONT)
        check(status == 1, "a Plimsek that does not end: status %d" % status)
        check(boxes == ["Plimsek is already running and did not end within 10 seconds; "
                        "the drawing was not changed."], "the box said %r" % boxes)
        check(waited >= 10, "told after %.1f s, not 10" % waited)
        check(session.remembered() == last, "a Plimsek that does not end: FileName changed")
        # Let run on, it ends as it was asked to, keeping its own drawing.
        wait_for("the stopped Plimsek to end once let run on", lambda: not session.programs())
        check(session.remembered() == last, "its end wrote another FileName")
        print("a Plimsek that does not end: %r after %.1f s, nothing changed" % (boxes[0], waited))


def main():
    parser = argparse.ArgumentParser()
    for option in ("--prefix", "--built", "--winprobe", "--convert", "--inspect", "--probe",
                   "--drawing", "--square"):
        parser.add_argument(option, required=True, type=os.path.abspath)
    args = parser.parse_args()
    test_main(lambda: body(args), args.convert, args.inspect, args.probe)


if __name__ == "__main__":
    main()
