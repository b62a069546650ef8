#!/usr/bin/env python3
"""plimsek-convert.exe under wine converts as the Linux build does: for every
converter fixture the same bytes in the output file, the same report on
standard error (CR LF read as LF) and the same --pieces. Then the cases
around the output file, each in a folder of its own that is planted alike on
both systems and must end up alike: Cyrillic and Chinese names, a file
replaced whole (its hidden attribute kept), a folder refused, a link written
through, NUL, standard output, the drawing itself under other names,
failures that leave the old file and no temporary, one of them Windows' own:
a file another program holds open is not replaced. Messages redirected are UTF-8; on a
console (a pseudo-terminal, which wine makes a console of) they show as
written.

Every run goes to one wineserver kept alive for the session, so a run takes
a tenth of a second rather than wine's start-up."""

import argparse
import errno
import glob
import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import (WINESERVER, Failure, WineSession, check, test_main,  # noqa: E402
                          wait_for)

OLD = b"the old file, longer than any drawing written over it\r\n" * 2000
BAD = b"not a drawing\n"
FILE_ATTRIBUTE_HIDDEN = 0x2


def main():
    parser = argparse.ArgumentParser()
    for option in ("--prefix", "--exe", "--host-convert", "--fixtures"):
        parser.add_argument(option, required=True, type=os.path.abspath)
    args = parser.parse_args()

    def body():
        fixtures = sorted(glob.glob(os.path.join(args.fixtures, "*", "*.dxf")))
        check(fixtures, "no fixtures in " + args.fixtures)
        with WineSession(args.prefix) as wine, tempfile.TemporaryDirectory() as linux_top:
            converter = Converter(wine, args.exe, args.host_convert, linux_top)
            for fixture in fixtures:
                converter.compare_fixture(fixture)
            # Named, not the first found: its report's lines fit the console's
            # 80 columns, which would break a longer line in two.
            drawing = read(os.path.join(args.fixtures, "kinds", "kinds-blocks.dxf"))
            cube = read(os.path.join(args.fixtures, "wireframes", "cube.dxf"))
            lettering = read(os.path.join(args.fixtures, "text", "lettering.dxf"))
            for case in cases(drawing, cube, lettering):
                converter.compare_case(*case)
            converter.held_open(drawing)
            converter.console(drawing)
        print("plimsek-convert.exe converts as the Linux build does: %d fixtures, %d cases"
              % (len(fixtures), len(cases(b"", b"", b""))))

    test_main(body, args.host_convert)


def cases(drawing, cube, lettering):
    """(what, files planted as {name: bytes | ("link", target) | ("folder",)},
    arguments, Windows arguments where they differ, its status and message
    where they differ). Every case's folder must end up as the Linux one does."""
    plain = {"in.dxf": drawing}
    return [
        ("Cyrillic names", {"Чертёж.dxf": drawing}, ["Чертёж.dxf", "вывод.dxf"],
         None, None),
        ("Chinese names", {"图纸.dxf": drawing}, ["图纸.dxf", "输出.dxf"], None, None),
        ("an output replaced whole", dict(plain, **{"out.dxf": OLD}), ["in.dxf", "out.dxf"],
         None, None),
        ("a hidden output, kept hidden", dict(plain, **{"hidden.dxf": OLD}),
         ["in.dxf", "hidden.dxf"], None, None),
        ("a folder for the output", dict(plain, **{"drawings": ("folder",)}),
         ["in.dxf", "drawings"], None, (1, "cannot write drawings: it is a folder")),
        ("an output through a link",
         dict(plain, **{"target.dxf": OLD, "sub": ("folder",),
                        "sub/link.dxf": ("link", "../target.dxf")}),
         ["in.dxf", "sub/link.dxf"], ["in.dxf", "sub\\link.dxf"], None),
        ("a link that leads to the drawing", dict(plain, **{"alias.dxf": ("link", "in.dxf")}),
         ["in.dxf", "alias.dxf"], None, None),
        ("NUL", plain, ["in.dxf", "/dev/null"], ["in.dxf", "NUL"], None),
        ("the drawing under a second name", dict(plain, **{"also.dxf": ("hard link", "in.dxf")}),
         ["in.dxf", "also.dxf"], None, None),
        ("the drawing in capitals", plain, ["in.dxf", "in.dxf"], ["in.dxf", "IN.DXF"],
         (1, "IN.DXF is the drawing being converted: write to another file")),
        ("a bad drawing, the old output kept", {"bad.dxf": BAD, "out.dxf": OLD},
         ["bad.dxf", "out.dxf"], None, None),
        ("a missing drawing, the old output kept", {"вывод.dxf": OLD},
         ["нет.dxf", "вывод.dxf"], None, None),
        ("a folder for the drawing", {"drawings": ("folder",), "out.dxf": OLD},
         ["drawings", "out.dxf"], None, None),
        ("a missing folder", plain, ["in.dxf", "nowhere/out.dxf"],
         ["in.dxf", "nowhere\\out.dxf"], (1, "cannot write nowhere\\out.dxf: Path not found")),
        ("standard output", plain, ["in.dxf", "-"], None, None),
        ("a Cyrillic unknown option", plain, ["--чертёж", "in.dxf"], None, None),
        ("a cube of 3D faces, isometric", {"cube.dxf": cube},
         ["--view", "iso", "cube.dxf", "out.dxf"], None, None),
        ("text in single-stroke lettering", {"lettering.dxf": lettering},
         ["--text", "lettering.dxf", "out.dxf"], None, None),
        ("a Cyrillic layout the drawing lacks", plain, ["--layout", "Лист", "in.dxf", "out.dxf"],
         None, None),
        ("--show", plain, ["--show", "in.dxf"], None,
         (2, "--show is not built for this system\n"
         "usage: plimsek-convert [--quiet] [--text] [--view VIEW] [--layout NAME] IN.dxf OUT.dxf\n"
         "       plimsek-convert [--text] [--view VIEW] [--layout NAME] --pieces IN.dxf\n"
         "       plimsek-convert [--quiet] --show FILE...")),
    ]


class Converter:
    def __init__(self, wine, exe, host, linux_top):
        self.wine, self.exe, self.host = wine, exe, host
        self.linux_top = linux_top
        self.windows_top = os.path.join(wine.prefix, "drive_c", "cases")
        os.makedirs(self.windows_top)
        self.cases = 0
        # Alive until the session ends, so no run waits for wine to start.
        subprocess.Popen([WINESERVER, "-p"], env=wine.env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def linux(self, args, cwd):
        # A home and session of its own, without a display: the Linux build
        # runs --show for real, and must not start a Plimsek on the tester's
        # screen nor change the tester's own setting and drawings.
        home = os.path.join(self.linux_top, "home")
        os.makedirs(home, mode=0o700, exist_ok=True)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"), XDG_RUNTIME_DIR=home)
        done = subprocess.run([self.host, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        return done.returncode, done.stdout, done.stderr

    def windows(self, args, cwd):
        """Status, standard output and standard error, each to a file: a pipe
        would be held open by the wine services the first run starts."""
        out = os.path.join(self.wine.folder, "stdout")
        err = os.path.join(self.wine.folder, "stderr")
        with open(out, "wb") as o, open(err, "wb") as e:
            try:
                status = subprocess.run([self.wine.loader, self.exe, *args], env=self.wine.env, cwd=cwd,
                                        stdin=subprocess.DEVNULL, stdout=o, stderr=e,
                                        timeout=60).returncode
            except subprocess.TimeoutExpired:
                raise Failure("plimsek-convert.exe %s took over 60 s" % " ".join(args))
        return status, read(out), read(err)

    def compare_fixture(self, fixture):
        # Named from the fixtures' folder, as a user types a name, alike on both.
        top = os.path.dirname(os.path.dirname(fixture))
        name = os.path.relpath(fixture, top)
        linux_out = os.path.join(self.linux_top, os.path.basename(fixture))
        windows_out = os.path.join(self.windows_top, os.path.basename(fixture))
        linux = self.linux([name, linux_out], top)
        windows = self.windows([name, self.wine.windows_path(windows_out)], top)
        check((windows[0], lines(windows[2])) == (linux[0], linux[2]),
              "%s: plimsek-convert.exe ends with %d and says %r, not %d and %r"
              % (name, windows[0], windows[2], linux[0], linux[2]))
        check(read(windows_out) == read(linux_out),
              "%s: plimsek-convert.exe writes other bytes than the Linux build" % name)
        linux = self.linux(["--pieces", name], top)
        windows = self.windows(["--pieces", name], top)
        check(windows[0] == linux[0] and same_pieces(lines(windows[1]), linux[1]),
              "%s: plimsek-convert.exe --pieces prints otherwise" % name)

    def compare_case(self, what, planted, args, windows_args, windows_result):
        self.cases += 1
        folders = []
        for top in (self.linux_top, self.windows_top):
            folder = os.path.join(top, "case-%d" % self.cases)
            os.makedirs(folder)
            plant(folder, planted)
            folders.append(folder)
        linux_folder, windows_folder = folders
        linux = self.linux(args, linux_folder)
        windows = self.windows(windows_args or args, windows_folder)
        message = lines(windows[2])
        status, expected = linux[0], linux[2]
        if windows_result is not None:
            status = windows_result[0]
            expected = ("plimsek-convert: %s\n" % windows_result[1]).encode()
        check((windows[0], message) == (status, expected),
              "%s: plimsek-convert.exe ends with %d and says %r, not %d and %r"
              % (what, windows[0], message, status, expected))
        check(windows[1] == linux[1], "%s: standard output differs" % what)
        linux_state, windows_state = snapshot(linux_folder), snapshot(windows_folder)
        check(windows_state == linux_state,
              "%s: the folder ends up otherwise: %s, not %s"
              % (what, describe(windows_state), describe(linux_state)))
        # Wine's view of the attributes, where the file system keeps them.
        for name, content in windows_state.items():
            shown = hidden(windows_folder, name) if isinstance(content, bytes) else None
            check(shown in (None, name.startswith("hidden")),
                  "%s: %s is %shidden" % (what, name, "" if shown else "not "))

    def held_open(self, drawing):
        """Windows does not replace a file another program holds open (Linux
        does): the move fails, and the temporary written must go again. The
        holder is cmd, its error output opened to append to the file."""
        folder = os.path.join(self.windows_top, "held")
        os.makedirs(folder)
        planted = {"in.dxf": drawing, "out.dxf": OLD}
        plant(folder, planted)
        out = os.path.realpath(os.path.join(folder, "out.dxf"))
        holder = subprocess.Popen([self.wine.loader, "cmd", "/c", "pause > NUL 2>> out.dxf"],
                                  env=self.wine.env, cwd=folder, stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for("cmd to hold out.dxf open", lambda: held(out), 30)
            status, _, message = self.windows(["in.dxf", "out.dxf"], folder)
        finally:
            holder.stdin.close()  # pause ends
            holder.wait(30)
        expected = b"plimsek-convert: cannot write out.dxf: Access denied\n"
        check((status, lines(message)) == (1, expected),
              "an output held open: plimsek-convert.exe ends with %d and says %r, not 1 and %r"
              % (status, message, expected))
        check(snapshot(folder) == planted,
              "an output held open: the folder ends up otherwise: %s"
              % describe(snapshot(folder)))

    def console(self, drawing):
        """A message on a console: wine makes one of a terminal, and prints
        what it is given in UTF-16 in the terminal's UTF-8."""
        folder = os.path.join(self.windows_top, "console")
        os.makedirs(folder)
        plant(folder, {"Чертёж.dxf": drawing})
        leader, follower = pty.openpty()
        env = dict(self.wine.env, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        process = subprocess.Popen([self.wine.loader, self.exe, "Чертёж.dxf", "输出.dxf"], env=env,
                                   cwd=folder, stdin=follower, stdout=follower, stderr=follower)
        os.close(follower)
        shown = b""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            ready, _, _ = select.select([leader], [], [], 1)
            if not ready:
                if process.poll() is not None:
                    break
                continue
            try:
                chunk = os.read(leader, 4096)
            except OSError:  # the terminal's last holder is gone
                break
            if not chunk:
                break
            shown += chunk
        os.close(leader)
        try:
            status = process.wait(30)
        except subprocess.TimeoutExpired:
            process.kill()
            raise Failure("plimsek-convert.exe on a console took over 60 s")
        text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown).replace(b"\r", b"")
        linux_out = os.path.join(self.linux_top, "console.dxf")
        expected = self.linux(["Чертёж.dxf", linux_out], folder)[2]
        check((status, text) == (0, expected),
              "on a console plimsek-convert.exe ends with %d and shows %r, not %r"
              % (status, text, expected))
        check(read(os.path.join(folder, "输出.dxf")) == read(linux_out),
              "on a console plimsek-convert.exe writes other bytes than the Linux build")


def same_pieces(printed, expected):
    """The same pieces to the last digits but two: MinGW's sine and cosine
    (the x87 ones) are a few units in the last place off next to multiples
    of pi, where the true value is tiny, so 4.9e-16 may come out 4.8984e-16.
    Measured against the drawing's size, as that is what the error scales with."""
    printed, expected = printed.decode().split("\n"), expected.decode().split("\n")
    if len(printed) != len(expected):
        return False
    numbers = [float(n) for line in expected for n in line.split()]
    size = max([1.0] + [abs(n) for n in numbers])
    for a, b in zip(printed, expected):
        if len(a.split()) != len(b.split()):
            return False
        if any(abs(float(x) - float(y)) > 1e-12 * size for x, y in zip(a.split(), b.split())):
            return False
    return True


def plant(folder, planted):
    for name, content in planted.items():
        path = os.path.join(folder, name)
        if isinstance(content, bytes):
            with open(path, "wb") as f:
                f.write(content)
            if name.startswith("hidden"):
                set_hidden(path)
        elif content[0] == "folder":
            os.makedirs(path)
        elif content[0] == "link":
            os.symlink(content[1], path)
        else:
            os.link(os.path.join(folder, content[1]), path)


def held(path):
    """Whether a process has the file open (the wineserver does for a Windows program)."""
    for process in os.listdir("/proc"):
        try:
            for fd in os.listdir("/proc/%s/fd" % process):
                if os.readlink("/proc/%s/fd/%s" % (process, fd)) == path:
                    return True
        except OSError:  # gone, or not a process
            continue
    return False


def snapshot(folder):
    """What the folder holds: {name: bytes, or ("link", target), or ("folder",)}."""
    state = {}
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(root, name)
            key = os.path.relpath(path, folder)
            if os.path.islink(path):
                state[key] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                state[key] = ("folder",)
            else:
                state[key] = read(path)
    return state


def describe(state):
    return ", ".join("%s (%s)" % (name, "%d bytes" % len(what) if isinstance(what, bytes)
                                  else " ".join(what))
                     for name, what in sorted(state.items()))


# Wine keeps a file's DOS attributes in an extended attribute, where the file
# system has them.
def set_hidden(path):
    try:
        os.setxattr(path, "user.DOSATTRIB", b"0x%x" % FILE_ATTRIBUTE_HIDDEN)
    except OSError:
        pass


def hidden(folder, name):
    """Whether wine sees the file as hidden; None where the file system keeps no attributes."""
    try:
        value = os.getxattr(os.path.join(folder, name), "user.DOSATTRIB")
    except OSError as error:
        return False if error.errno == errno.ENODATA else None
    return bool(int(value.split(b"\0")[0], 16) & FILE_ATTRIBUTE_HIDDEN)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def lines(text):
    return text.replace(b"\r\n", b"\n")


if __name__ == "__main__":
    main()
