"""Windows programs under wine64 on a private X display, for the Windows tests.

Wine's first start in a prefix takes seconds and leaves it in states that
tests trip on, so a prefix is set up once per run (`prepare`) and every
session runs in a copy of its own, made in a blink by hard links to the
modules wine never writes. So the sessions can run side by side, each with
its own wineserver, registry and Xvfb.

What the set-up does, each for a reason found the hard way:
- X11 Driver "Managed"="N": with no window manager, a managed window takes
  two seconds to close;
- WineDbg "ShowCrashDialog"=0: a crash would wait for a click and block the run;
- Tahoma in windows/Fonts: wine's edit control crashes on Cyrillic text with
  the font it falls back to;
- `wineserver -w` after wineboot: else the first program gets a stray Escape.

The registry is read from the prefix's user.reg once the session's wineserver
is gone (`reg query` prints "???" for Cyrillic), and values are planted there
before a program starts.

    python3 wine_session.py prepare PREFIX   # the run's set-up, once
"""

import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import XDisplay, Failure, check, wait_for  # noqa: E402,F401

WINE_DIR = "/usr/lib/wine"
WINE = shutil.which("wine64") or os.path.join(WINE_DIR, "wine64")
# The server that belongs to that loader, which need not be on the PATH.
WINESERVER = os.path.join(os.path.dirname(os.path.realpath(WINE)), "wineserver")
FONTS = "/usr/share/wine/fonts"
READY = ".plimsek-ready"

# No Mono and no Gecko: a prefix would otherwise offer to download them.
BASE_ENV = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}

PREFIX_SETTINGS = r"""REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
"""

# What wine only reads: shared between the set-up prefix and its copies.
SHARED_SUFFIXES = {".dll", ".exe", ".nls", ".drv", ".sys", ".ocx", ".tlb", ".acm", ".cpl",
                   ".ds", ".ax", ".com", ".msstyles", ".ttf", ".fon"}


def missing():
    """Why the Windows tests cannot run here, or None."""
    if not os.path.exists(WINE):
        return "needs wine64"
    if not os.path.exists(os.path.join(FONTS, "tahoma.ttf")):
        return "needs fonts-wine"
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            return "needs " + tool
    return None


def wine_env(prefix, base=None):
    return dict(base or os.environ, WINEPREFIX=os.path.abspath(prefix), **BASE_ENV)


def prepare(prefix):
    """Makes `prefix` ready for copies, once: later calls return at once."""
    prefix = os.path.abspath(prefix)
    os.makedirs(os.path.dirname(prefix), exist_ok=True)
    with open(prefix + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(os.path.join(prefix, READY)):
            return
        shutil.rmtree(prefix, ignore_errors=True)
        env = wine_env(prefix)
        env.pop("DISPLAY", None)  # no window of wineboot's may show anywhere
        began = time.monotonic()
        run([WINE, "wineboot", "--init"], env, 300)
        settings = os.path.join(prefix, "drive_c", "plimsek-prefix.reg")
        with open(settings, "w", newline="\r\n") as f:
            f.write(PREFIX_SETTINGS)
        run([WINE, "regedit", "/s", settings], env, 60)
        os.remove(settings)
        fonts = os.path.join(prefix, "drive_c", "windows", "Fonts")
        os.makedirs(fonts, exist_ok=True)
        for font in ("tahoma.ttf", "tahomabd.ttf"):
            shutil.copy(os.path.join(FONTS, font), fonts)
        run([WINESERVER, "-w"], env, 60)
        check(os.path.exists(os.path.join(prefix, "user.reg")), "wineboot made no registry")
        with open(os.path.join(prefix, READY), "w") as f:
            f.write("%.1f s\n" % (time.monotonic() - began))


def run(args, env, timeout):
    try:
        done = subprocess.run(args, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure("%s took over %d s" % (" ".join(args[:2]), timeout))
    if done.returncode != 0:
        raise Failure("%s failed: %s" % (" ".join(args[:2]),
                                         done.stderr.decode(errors="replace")[-500:]))


def copy_prefix(template, target):
    def link_or_copy(source, destination):
        if os.path.splitext(source)[1].lower() in SHARED_SUFFIXES:
            try:
                os.link(source, destination)
                return destination
            except OSError:
                pass  # another file system: a plain copy serves
        return shutil.copy2(source, destination)
    shutil.copytree(template, target, symlinks=True, copy_function=link_or_copy,
                    ignore=shutil.ignore_patterns("wineserver", READY))


class WineSession:
    """A copy of the prepared prefix and an Xvfb of its own, gone when the block ends.

        with WineSession(prefix, 1024, 768) as wine:
            program = wine.start(exe)
            ...
            wine.stop()                     # wineserver gone, registry on disk
            wine.registry(r"Software\\Velmar\\Plimsek")
    """

    def __init__(self, prefix, width=1024, height=768):
        self.template = os.path.abspath(prefix)
        self.width, self.height = width, height
        self.folder = None
        self.prefix = None
        self.display = None
        self.env = None
        self.processes = []

    def __enter__(self):
        check(os.path.exists(os.path.join(self.template, READY)),
              "the wine prefix %s is not prepared" % self.template)
        # Beside the prepared prefix, so the copy can link to its files.
        self.folder = tempfile.mkdtemp(prefix="session-", dir=os.path.dirname(self.template))
        self.prefix = os.path.join(self.folder, "prefix")
        copy_prefix(self.template, self.prefix)
        self.display = XDisplay(self.width, self.height).__enter__()
        self.env = wine_env(self.prefix, self.display.env)
        return self

    def __exit__(self, *exc):
        try:
            self.stop()
        finally:
            self.display.__exit__(*exc)
            shutil.rmtree(self.folder, ignore_errors=True)

    def start(self, exe, *args, debug=None):
        """Starts a Windows program; `debug` names wine's trace channels (+msgbox)."""
        env = dict(self.env, WINEDEBUG=debug) if debug else self.env
        process = subprocess.Popen([WINE, exe, *args], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.processes.append(process)
        return process

    def stop(self):
        """Ends every wine process of the session; its registry is then on disk."""
        if self.prefix is None:
            return
        subprocess.run([WINESERVER, "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        subprocess.run([WINESERVER, "-w"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        for process in self.processes:
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            for stream in (process.stdout, process.stderr):
                if stream:
                    stream.close()
        self.processes = []

    def windows_path(self, path):
        """Where a file of this machine is for the programs: drive Z: is /."""
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def registry(self, key):
        """The values of HKEY_CURRENT_USER\\<key> as {name: (type, data)}, or
        None when the key does not exist. Call after stop()."""
        return read_user_reg(os.path.join(self.prefix, "user.reg")).get(key.lower())

    def plant(self, key, values):
        """Replaces HKEY_CURRENT_USER\\<key> with `values`, {name: (type, bytes)},
        before a program starts (the session's wineserver must be stopped).
        None as `values` leaves the key out."""
        path = os.path.join(self.prefix, "user.reg")
        with open(path, encoding="ascii", errors="surrogateescape") as f:
            text = f.read()
        text = remove_key(text, key)
        if values is not None:
            lines = ["", "[%s] 0" % escape(key)]
            for name, (kind, data) in values.items():
                lines.append("%s=hex(%x):%s" % ('"%s"' % escape(name) if name else "@", kind,
                                                ",".join("%02x" % b for b in data)))
            text = text.rstrip("\n") + "\n" + "\n".join(lines) + "\n"
        with open(path, "w", encoding="ascii", errors="surrogateescape") as f:
            f.write(text)


# Registry value types, as winnt.h numbers them.
REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ = 0, 1, 2, 3, 4, 7


def escape(text):
    out = []
    for c in text:
        if c in '\\"':
            out.append("\\" + c)
        elif 32 <= ord(c) < 127:
            out.append(c)
        else:
            out.append("\\x%04x" % ord(c))
    return "".join(out)


def unescape(text):
    """A quoted name or string of wine's registry files, quotes taken off."""
    simple = {"a": "\a", "b": "\b", "t": "\t", "n": "\n", "v": "\v", "f": "\f", "r": "\r",
              "e": "\x1b"}
    out, i = [], 0
    while i < len(text):
        c = text[i]
        i += 1
        if c != "\\" or i == len(text):
            out.append(c)
            continue
        c = text[i]
        i += 1
        if c == "x":
            digits = re.match(r"[0-9a-fA-F]{1,4}", text[i:])[0]
            out.append(chr(int(digits, 16)))
            i += len(digits)
        elif c in "01234567":
            digits = re.match(r"[0-7]{1,3}", text[i - 1:])[0]
            out.append(chr(int(digits, 8)))
            i += len(digits) - 1
        else:
            out.append(simple.get(c, c))
    return "".join(out)


def sections(text):
    """(key as written, lines of its values) for each key of a registry file."""
    current, body = None, []
    for line in text.replace("\\\n", "").splitlines():
        header = re.match(r"^\[(.*)\]( \d+)?$", line)
        if header:
            if current is not None:
                yield current, body
            current, body = header[1], []
        elif current is not None:
            body.append(line)
    if current is not None:
        yield current, body


def remove_key(text, key):
    wanted = key.lower()
    kept, skipping = [], False
    for line in text.splitlines(keepends=True):
        header = re.match(r"^\[(.*)\]( \d+)?$", line.rstrip("\n"))
        if header:
            skipping = unescape(header[1]).lower() == wanted
        if not skipping:
            kept.append(line)
    return "".join(kept)


def read_user_reg(path):
    """{key in lower case: {name: (type, data)}}: text types as str, dwords as
    int, everything else as bytes."""
    with open(path, encoding="ascii", errors="surrogateescape") as f:
        text = f.read()
    keys = {}
    for key, lines in sections(text):
        values = {}
        for line in lines:
            found = re.match(r'^(@|"((?:[^"\\]|\\.)*)")=(.*)$', line)
            if found:
                name = "" if found[1] == "@" else unescape(found[2])
                values[name] = parse_value(found[3])
        keys[unescape(key).lower()] = values
    return keys


def parse_value(text):
    found = re.match(r'^(?:str\(([0-9a-f]+)\):)?"(.*)"$', text)
    if found:
        return int(found[1] or "1", 16), unescape(found[2])
    if text.startswith("dword:"):
        return REG_DWORD, int(text[6:], 16)
    found = re.match(r"^hex(?:\(([0-9a-f]+)\))?:(.*)$", text)
    check(found, "a registry value wine does not write: " + text)
    data = bytes(int(b, 16) for b in found[2].replace(" ", "").split(",") if b)
    return int(found[1] or "3", 16), data


def text_data(text):
    """A string as the registry stores it: UTF-16 with its terminating NUL."""
    return (text + "\0").encode("utf-16-le")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "prepare":
        reason = missing()
        if reason:
            print("Skipping the wine prefix: " + reason)
            sys.exit(0)
        prepare(sys.argv[2])
        with open(os.path.join(sys.argv[2], READY)) as f:
            print("wine prefix ready in " + f.read().strip())
        sys.exit(0)
    print("usage: wine_session.py prepare PREFIX", file=sys.stderr)
    sys.exit(2)
