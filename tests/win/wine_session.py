"""Windows programs under wine on a private X display, for the Windows tests.

Wine's first start in a prefix takes seconds and leaves it in states that
tests trip on, so a prefix is set up once per run (`prepare`) and every
session runs in a copy of its own, made in a blink by hard links to the
modules wine never writes. So the sessions can run side by side, each with
its own wineserver, registry and Xvfb.

A prefix is 64-bit (win64, run by wine64; with wine32 there too it also runs
32-bit programs, as 64-bit Windows does) or 32-bit (win32, run by wine32's
loader, as 32-bit Windows runs only 32-bit programs). Which one a session runs
in follows from the prepared prefix: wine records it in the registry files.

What the set-up does, each for a reason found the hard way:
- X11 Driver "Managed"="N": with no window manager, a managed window takes
  two seconds to close;
- WineDbg "ShowCrashDialog"=0: a crash would wait for a click and block the run;
- Tahoma in windows/Fonts: wine's edit control crashes on Cyrillic text with
  the font it falls back to;
- `wineserver -w` after wineboot: else the first program gets a stray Escape.

The registry is read from the prefix's user.reg once the session's wineserver
is gone, or from regedit's export while it runs (`reg query` prints "???" for
Cyrillic); values of any type and content are planted through regedit.

    python3 wine_session.py prepare PREFIX [win64|win32]   # the run's set-up, once
    python3 wine_session.py run PREFIX EXE                 # a test program of its own, in a session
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
# Each architecture's loader: Debian's wine64 and wine32 put them in WINE_DIR,
# off the PATH unless the package `wine` is there too.
LOADERS = {"win64": shutil.which("wine64") or os.path.join(WINE_DIR, "wine64"),
           "win32": os.path.join(WINE_DIR, "wine")}
WINE = LOADERS["win64"]
# The server that belongs to the 64-bit loader, which need not be on the PATH;
# it serves 32-bit prefixes too.
WINESERVER = os.path.join(os.path.dirname(os.path.realpath(WINE)), "wineserver")
FONTS = "/usr/share/wine/fonts"
READY = ".plimsek-ready"

# No Mono and no Gecko: a prefix would otherwise offer to download them. No
# menu builder: it would copy every shortcut made (the installer's) into the
# desktop menus of the user running the tests, outside the prefix.
BASE_ENV = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d"}

PREFIX_SETTINGS = r"""REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
"""

# What wine only reads: shared between the set-up prefix and its copies.
SHARED_SUFFIXES = {".dll", ".exe", ".nls", ".drv", ".sys", ".ocx", ".tlb", ".acm", ".cpl",
                   ".ds", ".ax", ".com", ".msstyles", ".ttf", ".fon"}


def missing(arch=None):
    """Why the Windows tests (those of a prefix of `arch`) cannot run here, or None."""
    if arch is not None and not os.path.exists(LOADERS[arch]):
        return "needs " + ("wine64" if arch == "win64" else "wine32")
    if not any(os.path.exists(loader) for loader in LOADERS.values()):
        return "needs wine64 or wine32"
    if not os.path.exists(os.path.join(FONTS, "tahoma.ttf")):
        return "needs fonts-wine"
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            return "needs " + tool
    return None


def wine_env(prefix, base=None):
    return dict(base or os.environ, WINEPREFIX=os.path.abspath(prefix), **BASE_ENV)


def arch_of(prefix):
    """win64 or win32, as wine recorded the prefix's architecture."""
    with open(os.path.join(prefix, "system.reg"), encoding="ascii", errors="replace") as f:
        found = re.search(r"^#arch=(win32|win64)$", f.read(4096), re.MULTILINE)
    check(found, "wine recorded no architecture in " + prefix)
    return found[1]


def runs_32_bit(prefix):
    """Whether the prefix runs 32-bit programs: every win32 one, and a win64
    one that wine32 was there for when it was made (it has SysWOW64)."""
    return (arch_of(prefix) == "win32" or
            os.path.isdir(os.path.join(prefix, "drive_c", "windows", "syswow64")))


def prepare(prefix, arch="win64"):
    """Makes `prefix` ready for copies, once: later calls return at once. A
    64-bit prefix made before wine32 was installed is made again, with its
    32-bit half."""
    prefix = os.path.abspath(prefix)
    os.makedirs(os.path.dirname(prefix), exist_ok=True)
    with open(prefix + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if (os.path.exists(os.path.join(prefix, READY)) and arch_of(prefix) == arch and
                (runs_32_bit(prefix) or not os.path.exists(LOADERS["win32"]))):
            return
        shutil.rmtree(prefix, ignore_errors=True)
        server_dir = tempfile.mkdtemp(prefix="plimsek-wine-")
        env = dict(wine_env(prefix), WINEARCH=arch, TMPDIR=server_dir)
        env.pop("DISPLAY", None)  # no window of wineboot's may show anywhere
        began = time.monotonic()
        wine = LOADERS[arch]
        run([wine, "wineboot", "--init"], env, 300)
        settings = os.path.join(prefix, "drive_c", "plimsek-prefix.reg")
        with open(settings, "w", newline="\r\n") as f:
            f.write(PREFIX_SETTINGS)
        run([wine, "regedit", "/s", settings], env, 60)
        os.remove(settings)
        fonts = os.path.join(prefix, "drive_c", "windows", "Fonts")
        os.makedirs(fonts, exist_ok=True)
        for font in ("tahoma.ttf", "tahomabd.ttf"):
            shutil.copy(os.path.join(FONTS, font), fonts)
        run([WINESERVER, "-w"], env, 60)
        shutil.rmtree(server_dir, ignore_errors=True)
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
            wine.registry(r"Software\Velmar\Plimsek")
    """

    def __init__(self, prefix, width=1024, height=768):
        self.template = os.path.abspath(prefix)
        self.width, self.height = width, height
        self.arch = None
        self.loader = None  # the wine loader of the prefix's architecture
        self.folder = None
        self.server_dir = None
        self.prefix = None
        self.display = None
        self.env = None
        self.processes = []

    def __enter__(self):
        check(os.path.exists(os.path.join(self.template, READY)),
              "the wine prefix %s is not prepared" % self.template)
        self.arch = arch_of(self.template)
        self.loader = LOADERS[self.arch]
        check(os.path.exists(self.loader), "the %s prefix %s needs %s"
              % (self.arch, self.template, self.loader))
        # Beside the prepared prefix, so the copy can link to its files.
        self.folder = tempfile.mkdtemp(prefix="session-", dir=os.path.dirname(self.template))
        self.prefix = os.path.join(self.folder, "prefix")
        copy_prefix(self.template, self.prefix)
        self.display = XDisplay(self.width, self.height).__enter__()
        # Debian's wine finds a prefix's server by the prefix's inode in
        # TMPDIR's wine-* folders, which outlive their server; a new prefix
        # given the inode of one removed would find that folder, or lose it
        # to a server on its way out. A folder of the session's own for them,
        # short, as it holds the server's socket.
        self.server_dir = tempfile.mkdtemp(prefix="plimsek-wine-")
        self.env = dict(wine_env(self.prefix, self.display.env), TMPDIR=self.server_dir)
        return self

    def __exit__(self, *exc):
        try:
            self.stop()
        finally:
            self.display.__exit__(*exc)
            shutil.rmtree(self.folder, ignore_errors=True)
            if self.server_dir is not None:
                shutil.rmtree(self.server_dir, ignore_errors=True)

    def start(self, exe, *args, debug=None, cwd=None):
        """Starts a Windows program; `debug` names wine's trace channels
        ("+msgbox" tells each message box's text). What it prints goes to a
        file of the session, so no pipe can fill up and stop it."""
        env = dict(self.env, WINEDEBUG="-all," + debug) if debug else self.env
        log = os.path.join(self.folder, "output-%d.txt" % len(self.processes))
        with open(log, "wb") as output:
            process = subprocess.Popen([self.loader, exe, *args], env=env, cwd=cwd,
                                       stdin=subprocess.DEVNULL, stdout=output,
                                       stderr=subprocess.STDOUT)
        process.log = log
        self.processes.append(process)
        return process

    @staticmethod
    def output(process):
        with open(process.log, encoding="utf-8", errors="replace") as f:
            return f.read()

    @classmethod
    def box_texts(cls, process):
        """The texts of the message boxes a program started with debug="+msgbox" has shown."""
        return [unescape_trace(found) for found in
                re.findall(r'trace:msgbox:MSGBOX_OnInit L"((?:[^"\\]|\\.)*)"',
                           cls.output(process))]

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

    def focused(self):
        return self.display.run("xdotool", "getwindowfocus", check_status=False).strip()

    def press_in(self, window, key):
        """Presses `key` once `window` (an X window id) has the keyboard.
        Where wine leaves the focus elsewhere (a window it activates late,
        on a busy machine), the window is given it, as a click would: a
        second press could reach the window behind."""
        try:
            wait_for("the keyboard on " + window, lambda: self.focused() == window, 3)
        except Failure:
            self.display.run("xdotool", "windowfocus", window, check_status=False)
            wait_for("the keyboard on " + window, lambda: self.focused() == window, 5)
        self.display.key(key)

    def windows_path(self, path):
        """Where a file of this machine is for the programs: drive Z: is /."""
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def registry(self, key):
        """The values of HKEY_CURRENT_USER\\<key> as {name: (type, data)}, or
        None when the key does not exist. Call after stop()."""
        return read_user_reg(os.path.join(self.prefix, "user.reg")).get(key.lower())

    def plant(self, key, values):
        """Replaces HKEY_CURRENT_USER\\<key> with `values`, {name: (type, bytes)},
        through regedit as a user's .reg file would; None leaves the key out."""
        lines = ["Windows Registry Editor Version 5.00", "", "[-HKEY_CURRENT_USER\\%s]" % key]
        if values is not None:
            lines += ["", "[HKEY_CURRENT_USER\\%s]" % key]
            for name, (kind, data) in values.items():
                lines.append('"%s"=hex(%x):%s' % (name.replace("\\", "\\\\").replace('"', '\\"'),
                                                 kind, ",".join("%02x" % b for b in data)))
        self.regedit("/s", "\r\n".join(lines) + "\r\n")

    def export(self, key, root="HKEY_CURRENT_USER"):
        """The values of <root>\\<key> as registry() gives them, exported by
        regedit while programs run (no need to stop first)."""
        path = self.regedit("/e", None, root + "\\" + key)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            text = f.read().decode("utf-16", "surrogatepass")
        os.remove(path)
        return next((parse_values(lines) for _, lines in sections(text)), None)

    def reg_add(self, key, *args):
        """`reg add KEY ARGS /f`, tried again a few times: on a machine busy
        with other wine sessions reg at times ends with 1 and nothing said,
        while the session's wineserver is still starting."""
        for attempt in range(5):
            done = subprocess.run([self.loader, "reg", "add", key, *args, "/f"], env=self.env,
                                  capture_output=True, timeout=30)
            if done.returncode == 0:
                return
            time.sleep(1)
        raise Failure("reg add %s ended with %d: %s" % (key, done.returncode,
                                                        (done.stdout + done.stderr).decode(
                                                            "utf-8", "replace").strip()))

    def regedit(self, switch, text, *args):
        """Runs regedit on a .reg file of the session: `text` written to it
        first (import), or its path given for regedit to write (export)."""
        path = os.path.join(self.folder, "values.reg")
        if text is not None:
            # In this format hex(1) and hex(2) data are UTF-16, as stored.
            with open(path, "w", encoding="utf-16", newline="") as f:
                f.write(text)
        elif os.path.exists(path):
            os.remove(path)
        process = self.start("regedit", switch, self.windows_path(path), *args)
        try:
            check(process.wait(30) == 0, "regedit %s failed: %s" % (switch, self.output(process)))
        except subprocess.TimeoutExpired:
            raise Failure("regedit %s took over 30 s" % switch)
        return path


# Registry value types, as winnt.h numbers them.
REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ = 0, 1, 2, 3, 4, 7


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


def unescape_trace(text):
    """A wide string as wine's traces quote it: a backslash and four hex
    digits for each character outside printable ASCII."""
    simple = {"n": "\n", "r": "\r", "t": "\t"}
    return re.sub(r"\\([0-9a-f]{4}|.)",
                  lambda m: chr(int(m[1], 16)) if len(m[1]) == 4 else simple.get(m[1], m[1]),
                  text)


def sections(text):
    """(key as written, lines of its values) for each key of a registry file,
    wine's own (user.reg) or regedit's."""
    current, body = None, []
    for line in text.replace("\r\n", "\n").replace("\\\n", "").splitlines():
        header = re.match(r"^\[(.*)\]( \d+)?$", line)
        if header:
            if current is not None:
                yield current, body
            current, body = header[1], []
        elif current is not None:
            body.append(line)
    if current is not None:
        yield current, body


def read_user_reg(path):
    """{key in lower case: {name: (type, data)}} of wine's user.reg."""
    with open(path, encoding="ascii", errors="surrogateescape") as f:
        text = f.read()
    return {unescape(key).lower(): parse_values(lines) for key, lines in sections(text)}


def parse_values(lines):
    """{name: (type, data)}: text types as str, dwords as int, the rest as bytes."""
    values = {}
    for line in lines:
        found = re.match(r'^(@|"((?:[^"\\]|\\.)*)")=(.*)$', line)
        if found:
            values["" if found[1] == "@" else unescape(found[2])] = parse_value(found[3])
    return values


def parse_value(text):
    found = re.match(r'^(?:str\(([0-9a-f]+)\):)?"(.*)"$', text)
    if found:
        return int(found[1] or "1", 16), unescape(found[2])
    if text.startswith("dword:"):
        return REG_DWORD, int(text[6:], 16)
    found = re.match(r"^hex(?:\(([0-9a-f]+)\))?:(.*)$", text)
    check(found, "a registry value of an unknown form: " + text)
    kind = int(found[1] or "3", 16)
    data = bytes(int(b, 16) for b in found[2].replace(" ", "").split(",") if b)
    if kind in (REG_SZ, REG_EXPAND_SZ) and len(data) % 2 == 0:
        text = data.decode("utf-16-le", "surrogatepass")
        return kind, text[:-1] if text.endswith("\0") else text
    return kind, data


def text_data(text):
    """A string as the registry stores it: UTF-16 with its terminating NUL,
    lone surrogates too."""
    return (text + "\0").encode("utf-16-le", "surrogatepass")


SKIPPED = 77  # what ctest is told to count as a skip


def test_main(body, *needed):
    """Runs a test's body: a Failure is told and fails the test; a test whose
    tools are missing here skips, saying which."""
    reason = missing() or next(("needs %s (scripts/build)" % path for path in needed
                                if not os.path.exists(path)), None)
    if reason:
        print("Skipping: " + reason)
        sys.exit(SKIPPED)
    try:
        body()
    except Failure as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)


if __name__ == "__main__":
    if len(sys.argv) in (3, 4) and sys.argv[1] == "prepare" and sys.argv[3:] in ([], ["win64"],
                                                                                  ["win32"]):
        arch = (sys.argv[3:] or ["win64"])[0]
        reason = missing(arch)
        if reason:
            print("Skipping the wine prefix: " + reason)
            sys.exit(SKIPPED)
        try:
            prepare(sys.argv[2], arch)
        except Failure as failure:
            print("FAILED: %s" % failure)
            sys.exit(1)
        with open(os.path.join(sys.argv[2], READY)) as f:
            print("wine prefix ready in " + f.read().strip())
        sys.exit(0)
    if len(sys.argv) == 4 and sys.argv[1] == "run":
        def run_program():
            with WineSession(sys.argv[2]) as wine:
                program = wine.start(sys.argv[3])
                try:
                    status = program.wait(60)
                except subprocess.TimeoutExpired:
                    raise Failure("%s took over 60 s" % sys.argv[3])
                print(wine.output(program), end="")
                check(status == 0, "%s ended with status %d" % (sys.argv[3], status))
        test_main(run_program, sys.argv[3])
        sys.exit(0)
    print("usage: wine_session.py prepare PREFIX [win64|win32] | run PREFIX EXE", file=sys.stderr)
    sys.exit(2)
