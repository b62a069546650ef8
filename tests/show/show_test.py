#!/usr/bin/env python3
"""plimsek-convert --show FILE as a file manager runs it, in homes of its own.

Most cases run the built tools in the installed layout, copied into a scratch
folder (bin/plimsek-convert, bin/plimsek a link into lib/plimsek/, where
plimsek-show sits beside the program), with a stand-in for the program that
writes down how it was started. The stand-in's place is the real program's,
so the way the tools find it is the way they find the real one. The error box
and the real program are then checked on displays of their own: the box
closed with a key press, and the program showing the converted drawing full
screen, compared with plimsek-inspect's frames of it.
"""

import argparse
import os
import pty
import shutil
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import (XDisplay, Frames, Failure, check, wait_for, program_env, remembered,
                      scratch)  # noqa: E402

STAND_IN = """#!/bin/sh
# Plimsek's stand-in: how it was started, with how many arguments.
printf '%s\\n%s\\n' "$0" "$#" > "$HOME/started"
"""

TRIANGLE = "\n".join(["0", "SECTION", "2", "ENTITIES",
                      "0", "LINE", "8", "0", "10", "0", "20", "0", "11", "300", "21", "0",
                      "0", "LINE", "8", "0", "10", "300", "20", "0", "11", "0", "21", "300",
                      "0", "LINE", "8", "0", "10", "0", "20", "300", "11", "0", "21", "0",
                      "0", "ENDSEC", "0", "EOF", ""])
ONLY_TEXT = "\n".join(["0", "SECTION", "2", "ENTITIES",
                       "0", "TEXT", "8", "0", "10", "0", "20", "0", "40", "5", "1", "Plate",
                       "0", "ENDSEC", "0", "EOF", ""])
DWG = b"AC1015" + bytes(200)
# Four lines in blocks nested to place 10 million of them: a conversion that
# takes a moment, long enough to be interrupted.
SQUARE_LINES = "".join("0\nLINE\n8\n0\n10\n%d\n20\n%d\n11\n%d\n21\n%d\n" % line
                       for line in ((0, 0, 1, 0), (1, 0, 1, 1), (1, 1, 0, 1), (0, 1, 0, 0)))
NESTED = ("0\nSECTION\n2\nBLOCKS\n"
          "0\nBLOCK\n2\nA\n10\n0\n20\n0\n" + SQUARE_LINES + "0\nENDBLK\n"
          "0\nBLOCK\n2\nB\n10\n0\n20\n0\n"
          "0\nINSERT\n8\n0\n2\nA\n70\n40\n71\n40\n44\n1e-9\n45\n1e-9\n0\nENDBLK\n"
          "0\nBLOCK\n2\nC\n10\n0\n20\n0\n"
          "0\nINSERT\n8\n0\n2\nB\n70\n40\n71\n40\n44\n1e-9\n45\n1e-9\n0\nENDBLK\n"
          "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nC\n0\nENDSEC\n0\nEOF\n")


class Tree:
    """The installed layout with the stand-in program."""

    def __init__(self, folder, convert, helper):
        # Real names all through: the tools find each other by them.
        folder = os.path.realpath(folder)
        self.bin = os.path.join(folder, "tree", "bin")
        self.lib = os.path.join(folder, "tree", "lib", "plimsek")
        os.makedirs(self.bin)
        os.makedirs(self.lib)
        self.convert = os.path.join(self.bin, "plimsek-convert")
        shutil.copy2(convert, self.convert)
        shutil.copy2(helper, os.path.join(self.lib, "plimsek-show"))
        self.program = os.path.join(self.lib, "Plimsek")
        with open(self.program, "w") as f:
            f.write(STAND_IN)
        os.chmod(self.program, 0o755)
        os.symlink("../lib/plimsek/Plimsek", os.path.join(self.bin, "plimsek"))


class User:
    """A home of its own, with no display: no error box can wait for a click."""

    def __init__(self, folder, name):
        self.home = os.path.join(folder, name)
        os.makedirs(self.home)
        self.drawings = os.path.join(self.home, "data", "Plimsek", "drawings")
        # A runtime folder of its own: the lock in it names the Plimsek that
        # --show would end, and another test's Plimsek is no business of ours.
        self.env = dict(os.environ, HOME=self.home,
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_DATA_HOME=os.path.join(self.home, "data"),
                        XDG_RUNTIME_DIR=os.path.join(self.home, "run"))
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            self.env.pop(name, None)

    def show(self, convert, file, *options, cwd=None):
        files = [file] if isinstance(file, (str, bytes)) else file
        return subprocess.run([convert, *options, "--show", *files], env=self.env, cwd=cwd,
                              capture_output=True, timeout=60)

    def started(self):
        """How the stand-in was started, (path, argument count), once only."""
        path = os.path.join(self.home, "started")
        if not os.path.exists(path):
            return None
        with open(path) as f:
            program, count = f.read().split("\n")[:2]
        os.remove(path)
        return program, int(count)

    def kept(self):
        """Everything in the drawings folder, hidden files too."""
        return sorted(os.listdir(self.drawings)) if os.path.isdir(self.drawings) else []


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content.encode() if isinstance(content, str) else content)
    return path


def shown(user, tree, done, drawing):
    """The run made `drawing` Plimsek's drawing and started the program."""
    check(done.returncode == 0, "status %d: %s" % (done.returncode, done.stderr.decode()))
    check(remembered(user.home) == drawing,
          "the setting names %r, not %r" % (remembered(user.home), drawing))
    check(user.started() == (tree.program, 0),
          "the program was not started by its full path without arguments")


def converts_into_the_drawings_folder(folder, tree, args):
    user = User(folder, "converts")
    plate = os.path.join(folder, "plate.dxf")
    shutil.copyfile(args.plate, plate)
    kept = os.path.join(user.drawings, "plate.dxf")

    # A umask that lets the group write, which neither 0600 nor 0644 is.
    mask = os.umask(0o002)
    done = user.show(tree.convert, plate)
    shown(user, tree, done, kept)
    check(user.kept() == ["plate.dxf"], "the folder holds %r" % user.kept())
    # Exactly what the plain conversion makes of it.
    expected = os.path.join(folder, "expected.dxf")
    subprocess.run([args.convert, "--quiet", plate, expected], check=True)
    check(read(kept) == read(expected), "the kept drawing is not the file's conversion")
    check(("converted into " + kept).encode() in done.stderr,
          "stderr does not say where: %r" % done.stderr)
    # An ordinary document, as open as the umask lets a new file be.
    for made in kept, expected:
        mode = stat.S_IMODE(os.stat(made).st_mode)
        check(mode == 0o664, "%s has mode %o under umask 002" % (made, mode))
    os.umask(mask)

    # Shown again: the same conversion, used again.
    shown(user, tree, user.show(tree.convert, plate), kept)
    check(user.kept() == ["plate.dxf"], "showing it again made %r" % user.kept())

    # Another drawing of that name never replaces it; each is used again after.
    other = write(os.path.join(folder, "elsewhere", "plate.dxf"), TRIANGLE)
    second = os.path.join(user.drawings, "plate (2).dxf")
    shown(user, tree, user.show(tree.convert, other), second)
    check(read(kept) == read(expected), "the first plate.dxf was changed")
    shown(user, tree, user.show(tree.convert, plate), kept)
    shown(user, tree, user.show(tree.convert, other), second)
    check(user.kept() == ["plate (2).dxf", "plate.dxf"], "the folder holds %r" % user.kept())

    # The default folder, where XDG_DATA_HOME is not set.
    del user.env["XDG_DATA_HOME"]
    shown(user, tree, user.show(tree.convert, plate),
          os.path.join(user.home, ".local", "share", "Plimsek", "drawings", "plate.dxf"))
    print("converted into the drawings folder, never over another drawing of the name")


def used_as_it_stands(folder, tree, args):
    user = User(folder, "as-it-stands")
    square = os.path.join(folder, "square.dxf")
    shutil.copyfile(args.square, square)

    done = user.show(tree.convert, square)
    shown(user, tree, done, square)
    check(b"shows as it stands" in done.stderr, "stderr: %r" % done.stderr)
    check(user.kept() == [], "a drawing that shows as it stands was copied: %r" % user.kept())

    # As a terminal would give it: a name relative to the current folder.
    done = user.show(tree.convert, "square.dxf", "--quiet", cwd=folder)
    shown(user, tree, done, square)
    check(done.stderr == b"", "--quiet still told %r" % done.stderr)

    # A name whose bytes are no text would not come back from the setting as
    # the same name: the drawing is shown from a copy under a name that does.
    odd = os.path.join(folder.encode(), b"square-\xff.dxf")
    shutil.copyfile(args.square, odd)
    done = user.show(tree.convert, odd)
    check(done.returncode == 0, "status %d: %s" % (done.returncode, done.stderr.decode()))
    drawing = remembered(user.home)
    check(drawing and os.path.dirname(drawing) == user.drawings and os.path.isfile(drawing),
          "a name that is no text gives the setting %r" % drawing)
    print("a drawing that shows as it stands is used in place")


def several_files(folder, tree, args):
    """A file manager given several files at once: all converted, the first shown,
    and one that cannot be shown told without keeping the others from it."""
    user = User(folder, "several")
    plate = write(os.path.join(folder, "several", "plate.dxf"), read(args.plate))
    triangle = write(os.path.join(folder, "several", "triangle.dxf"), TRIANGLE)
    square = os.path.join(folder, "several", "square.dxf")
    shutil.copyfile(args.square, square)
    missing = os.path.join(folder, "several", "missing.dxf")

    done = user.show(tree.convert, [triangle, missing, plate, square])
    shown(user, tree, done, os.path.join(user.drawings, "triangle.dxf"))
    check(user.kept() == ["plate.dxf", "triangle.dxf"], "the folder holds %r" % user.kept())
    check(("plimsek-convert: %s: File not found" % missing).encode() in done.stderr,
          "stderr: %r" % done.stderr)

    # The first cannot be shown: the next one is.
    done = user.show(tree.convert, [missing, square, plate])
    shown(user, tree, done, square)

    done = user.show(tree.convert, [missing, missing + "2"])
    check(done.returncode == 1, "none to show: status %d" % done.returncode)
    check(done.stderr.count(b"File not found") == 2, "stderr: %r" % done.stderr)
    check(remembered(user.home) == square, "none to show changed the setting")
    check(user.started() is None, "none to show started the program")
    print("several files: all converted, the first that can be shown shown")


def failures(folder, tree, args):
    user = User(folder, "failures")
    cases = [
        ("a missing file", os.path.join(folder, "missing.dxf"), "File not found"),
        ("a DWG drawing", write(os.path.join(folder, "part.dwg"), DWG), "DWG"),
        ("nothing to draw", write(os.path.join(folder, "text.dxf"), ONLY_TEXT),
         "nothing to draw"),
    ]
    for what, file, message in cases:
        done = user.show(tree.convert, file)
        stderr = done.stderr.decode(errors="replace")
        check(done.returncode == 1, "%s: status %d" % (what, done.returncode))
        check(stderr.startswith("plimsek-convert: " + file) and message in stderr,
              "%s: stderr %r" % (what, stderr))
        check(remembered(user.home) is None, "%s: the setting was written" % what)
        check(user.started() is None, "%s: the program was started" % what)
        check(user.kept() == [], "%s: left %r in the drawings folder" % (what, user.kept()))

    # A tool without the program beside it, as a stray copy would be.
    alone = os.path.join(folder, "alone")
    os.makedirs(alone)
    shutil.copy2(args.convert, alone)
    done = user.show(os.path.join(alone, "plimsek-convert"), args.square)
    check(done.returncode == 1 and b"Plimsek is not installed" in done.stderr,
          "a tool alone: status %d, %r" % (done.returncode, done.stderr))
    print("failures: status 1, the message on stderr, nothing written or started")


def leaves_no_half_conversion(folder, tree, args):
    user = User(folder, "interrupted")
    plate = os.path.join(folder, "plate.dxf")
    shutil.copyfile(args.plate, plate)
    kept = os.path.join(user.drawings, "plate.dxf")

    # What conversions killed before they ended left: a minute old, removed
    # at the next start; a fresh one may be a conversion running beside it.
    fresh = ".converting-Fr35h0.dxf"
    stale = [".converting-St4le0.dxf", ".plimsek-convert-Xy12Zw"]
    for name in stale + [fresh]:
        write(os.path.join(user.drawings, name), "")
    for name in stale:
        os.utime(os.path.join(user.drawings, name), (time.time() - 120,) * 2)
    shown(user, tree, user.show(tree.convert, plate), kept)
    check(user.kept() == sorted([fresh, "plate.dxf"]), "the folder holds %r" % user.kept())
    os.remove(os.path.join(user.drawings, fresh))

    # Ended while it converts, it removes its file on the way out.
    slow = write(os.path.join(folder, "nested.dxf"), NESTED)
    for signal in (15, 2, 1):  # SIGTERM, SIGINT, SIGHUP
        process = subprocess.Popen([tree.convert, "--show", slow], env=user.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for("the conversion to start",
                     lambda: any(n.startswith(".converting-") for n in user.kept()),
                     timeout=60, interval=0.005)
            process.send_signal(signal)
            process.wait(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        check(process.returncode == -signal,
              "signal %d: status %d" % (signal, process.returncode))
        check(user.kept() == ["plate.dxf"], "signal %d left %r" % (signal, user.kept()))
    print("a conversion ended by a signal leaves no file behind; those of killed ones go")


def error_box(folder, tree, args):
    """Where nobody reads standard error, the message also comes in a box."""
    user = User(folder, "error-box")
    missing = os.path.join(folder, "missing.dxf")
    with XDisplay(640, 480) as display:
        env = dict(program_env(display, user.home), XDG_DATA_HOME=user.env["XDG_DATA_HOME"])
        process = subprocess.Popen([tree.convert, "--show", missing], env=env,
                                   stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            wait_for("the error box", lambda: display.window("Plimsek"))
            check(process.poll() is None, "ended with the box open")
            display.key("Return")
            status = process.wait(10)
            check(status == 1, "status %d after the box" % status)
            check(b"File not found" in process.stderr.read(), "no message on stderr")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()

        # From a terminal: the message there alone, no box to wait for.
        controller, terminal = pty.openpty()
        try:
            done = subprocess.run([tree.convert, "--show", missing], env=env,
                                  stdin=subprocess.DEVNULL, stderr=terminal, timeout=20)
            check(done.returncode == 1, "from a terminal: status %d" % done.returncode)
            check(b"File not found" in os.read(controller, 4096), "nothing on the terminal")
            check(display.window("Plimsek") is None, "a box from a terminal run")
        finally:
            os.close(controller)
            os.close(terminal)
    print("the error box, closed by a key, and none from a terminal")


def starts_the_program(folder, tree, args):
    """The build tree's tools and program, as Open With runs them."""
    user = User(folder, "program")
    plate = os.path.join(folder, "plate-shown.dxf")
    shutil.copyfile(args.plate, plate)
    kept = os.path.join(user.drawings, "plate-shown.dxf")
    with XDisplay(640, 480) as display:
        env = dict(program_env(display, user.home), XDG_DATA_HOME=user.env["XDG_DATA_HOME"])
        frames = Frames(display, args.inspect, args.probe, folder)
        process = subprocess.Popen([args.convert, "--show", plate], env=env,
                                   stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for("the program full screen", lambda: (display.window("Tandrel") or
                                                         (None,) * 6)[2:] == (0, 0, 640, 480))

            def drawn():
                progress = frames.progress_shown(frames.shot()[0], kept)
                return progress if progress and progress >= 3 else None
            progress = wait_for("the converted drawing", drawn, 20, 0.2)
            display.key("Escape")
            status = process.wait(10)
            check(status == 0, "Escape ended it with status %d" % status)
            check(remembered(user.home) == kept, "setting after Escape: %r" % remembered(user.home))
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
    print("the program shows the converted drawing full screen, at entry %d" % progress)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--convert", "--helper", "--inspect", "--probe", "--plate", "--square"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    started = time.monotonic()
    with scratch() as folder:
        tree = Tree(folder, args.convert, args.helper)
        try:
            for case in (converts_into_the_drawings_folder, used_as_it_stands, several_files,
                         failures, leaves_no_half_conversion, error_box, starts_the_program):
                case(folder, tree, args)
        except (Failure, subprocess.SubprocessError) as failure:
            print("FAIL:", failure)
            return 1
    print("passed in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
