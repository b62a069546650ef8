#!/usr/bin/env python3
"""The Debian package as a person gets it: built by scripts/package (with
dpkg-buildpackage), checked by lintian, installed with apt-get, the installed
program started on a display of its own (its default drawing full screen,
Escape ends it with the setting written) and the installed display mode under
MATE's screen saver, then removed with nothing of it left behind. It changes
the system, so it runs only as root.
"""

import argparse
import fcntl
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import (XDisplay, Frames, Failure, check, wait_for, program_env, remembered,
                      scratch)  # noqa: E402
from mate_saver import shows_under_mate  # noqa: E402

SKIP = 77
PACKAGE = "plimsek"
PROGRAM_DIR = "/usr/libexec/plimsek"
DATA_DIR = "/usr/share/plimsek"
DATA_FILES = ("1.dxf", "vudezuvuzev.rtf")
# What lintian -I -E --pedantic may still say, and why the package leaves it.
ACCEPTED_TAGS = {
    # Closing a bug is for a package that enters Debian's archive through an
    # "intent to package" bug; this one is built from its own tree, and there
    # is no such bug to close.
    "initial-upload-closes-no-bugs",
}
APT = ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-y", "-q",
       "-o", "DPkg::Lock::Timeout=300"]


def run(*args, **kwargs):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, **kwargs).stdout


def installed():
    status = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status}", PACKAGE],
                            capture_output=True, text=True).stdout
    return status == "installed"


def build_package(script, folder):
    """The package and its debug symbols, with the .changes file that lists them.
    Built in a fixed time zone, locale and umask, so that CI can take it as
    the first of the two builds scripts/check-reproducible compares: it keeps
    them in $PLIMSEK_PACKAGE_DIST when that names a folder."""
    dist = os.environ.get("PLIMSEK_PACKAGE_DIST") or os.path.join(folder, "dist")
    env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")
    built = subprocess.run([script, dist], check=True, capture_output=True, text=True, env=env,
                           preexec_fn=lambda: os.umask(0o022)).stdout.split()
    debs = sorted(f for f in built if f.endswith(".deb"))
    names = [os.path.basename(f).split("_")[0] for f in debs]
    check(names == [PACKAGE + "-dbgsym", PACKAGE], "scripts/package made %r" % built)
    changes = [f for f in built if f.endswith(".changes")]
    check(len(changes) == 1, "scripts/package made %r" % built)
    return debs, changes[0]


def lint(changes):
    """lintian at its strictest, in full; any tag but the accepted ones fails."""
    found = subprocess.run(["lintian", "-I", "-E", "--pedantic", "--tag-display-limit", "0",
                            changes], capture_output=True, text=True)
    print("lintian -I -E --pedantic:\n" + (found.stdout or "(nothing)\n"), end="")
    tags = re.findall(r"^[EWIPXC]: \S+: (\S+)", found.stdout, re.M)
    check(found.returncode == 0 or tags, "lintian failed: " + found.stderr)
    check(set(tags) <= ACCEPTED_TAGS, "lintian: " + ", ".join(sorted(set(tags) - ACCEPTED_TAGS)))


def validate(deb, folder):
    tree = os.path.join(folder, "tree")
    run("dpkg-deb", "-x", deb, tree)
    entries = [os.path.join(where, name)
               for where, _, names in os.walk(os.path.join(tree, "usr/share/applications"))
               for name in names if name.endswith(".desktop")]
    check(os.path.join(tree, "usr/share/applications/screensavers/plimsek-saver.desktop")
          in entries, "the package has no entry for MATE's screen saver")
    run("desktop-file-validate", *entries)
    metainfo = os.path.join(tree, "usr/share/metainfo")
    for name in os.listdir(metainfo):
        run("appstreamcli", "validate", "--no-net", os.path.join(metainfo, name))


def data_beside_program():
    """The data in the architecture-independent folder, reached from the program's."""
    check(os.path.realpath("/usr/bin/plimsek") == PROGRAM_DIR + "/Plimsek",
          "/usr/bin/plimsek leads to %s" % os.path.realpath("/usr/bin/plimsek"))
    for name in DATA_FILES:
        link = os.path.join(PROGRAM_DIR, name)
        check(os.path.islink(link) and os.path.realpath(link) == os.path.join(DATA_DIR, name)
              and os.path.isfile(link), "%s does not lead to %s/%s" % (link, DATA_DIR, name))


def shows_default_drawing(probe):
    program = "/usr/bin/plimsek"
    default = os.path.join(PROGRAM_DIR, "1.dxf")
    with scratch() as folder, XDisplay(640, 480) as display:
        home = os.path.join(folder, "home")
        os.makedirs(home)
        env = program_env(display, home)
        frames = Frames(display, "/usr/bin/plimsek-inspect", probe, folder)
        process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL)
        try:
            wait_for("the installed program's window",
                     lambda: (display.window("Tandrel") or (None,) * 6)[2:] == (0, 0, 640, 480))

            def drawn():
                shot, _ = frames.shot()
                progress = frames.progress_shown(shot, default)
                return progress if progress and progress >= 3 else None
            progress = wait_for("the default drawing", drawn, 20, 0.2)
            print("the installed program shows %s full screen, at entry %d" % (default, progress))
            display.key("Escape")
            status = process.wait(10)
            check(status == 0, "Escape ended it with status %d" % status)
            check(remembered(home) == default, "setting written: %r" % remembered(home))
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()


def owned_by_another_package(path):
    return subprocess.run(["dpkg-query", "-S", path], capture_output=True).returncode == 0


def nothing_left(files):
    """Every file of the package gone, and every folder of it too unless another
    package still has it."""
    left = []
    for path in files:
        if os.path.islink(path) or os.path.isfile(path):
            left.append(path)
        elif os.path.isdir(path) and not owned_by_another_package(path):
            left.append(path + "/")
    check(not left, "left after purge: %s" % ", ".join(left))


def main():
    parser = argparse.ArgumentParser()
    for option in ("--package", "--probe"):
        parser.add_argument(option, required=True)
    # A file manager's thumbnail host on the installed thumbnailer, where the
    # build has the thumbnail tests' D-Bus client.
    for option in ("--tumbler-test", "--queue", "--thumbnail-fixtures"):
        parser.add_argument(option)
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("SKIP: installs a package into the system, so it runs only as root")
        return SKIP
    started = time.monotonic()
    # Other builds on this machine may run the same test at the same time.
    with open("/tmp/plimsek-package-test.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if installed():
            print("SKIP: a plimsek package is installed already; it is not this test's to remove")
            return SKIP
        with scratch() as folder:
            try:
                debs, changes = build_package(args.package, folder)
                lint(changes)
                validate(debs[-1], folder)
                run(*APT, "install", *debs)
                files = [f for f in run("dpkg", "-L", PACKAGE, PACKAGE + "-dbgsym").splitlines()
                         if f.startswith("/") and f != "/."]
                check("/usr/bin/plimsek" in files and "/usr/bin/plimsek-inspect" in files,
                      "the package does not put the programs on the PATH")
                data_beside_program()
                shows_default_drawing(args.probe)
                opens_with_plimsek(args.probe)
                makes_thumbnails(args)
                passes_autopkgtest(args.package, debs[-1])
                version = run("/usr/libexec/xscreensaver/plimsek-saver", "--version")
                check(re.fullmatch(r"plimsek-saver \d+\.\d+\.\d+\n", version),
                      "plimsek-saver --version: %r" % version)
                shows_under_mate("/usr/bin/plimsek-inspect", args.probe,
                                 os.path.join(PROGRAM_DIR, "1.dxf"))
                run(*APT, "remove", "--purge", PACKAGE, PACKAGE + "-dbgsym")
                check(not installed(), "still installed after purge")
                nothing_left(files)
            except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
                detail = getattr(e, "stderr", "") or ""
                print("FAIL:", e, detail)
                return 1
            finally:
                if installed():
                    subprocess.run([*APT, "remove", "--purge", PACKAGE, PACKAGE + "-dbgsym"],
                                   capture_output=True)
    print("passed in %.1f s" % (time.monotonic() - started))
    return 0


def passes_autopkgtest(script, deb):
    """debian/tests, as Debian's CI runs them, on this machine: autopkgtest's
    null runner, with the package just built."""
    check(shutil.which("autopkgtest"), "autopkgtest is needed (scripts/setup --test installs it)")
    source = os.path.dirname(os.path.dirname(os.path.abspath(script)))
    found = subprocess.run(["autopkgtest", deb, source + "/", "--", "null"],
                           capture_output=True, text=True, timeout=600)
    # The tests' own output is on stdout, autopkgtest's log with the summary on stderr.
    summary = found.stderr.split("@@@@@@@@@@@@@@@@@@@@ summary")[-1].strip()
    print("autopkgtest:\n" + summary)
    check(found.returncode == 0, "autopkgtest ended with %d:\n%s%s"
          % (found.returncode, found.stdout[-3000:], found.stderr[-3000:]))


def makes_thumbnails(args):
    """The installed thumbnailer entry names the installed program by its
    full path, for the DXF type, and that program makes a PNG thumbnail; and
    tumbler, given the installed entry, makes thumbnails with it."""
    entry = "/usr/share/thumbnailers/plimsek.thumbnailer"
    with open(entry) as f:
        text = f.read()
    check("\nExec=/usr/bin/plimsek-thumbnail -s %s %i %o\n" in text and "image/vnd.dxf;" in text,
          "%s: %r" % (entry, text))
    with scratch() as folder:
        out = os.path.join(folder, "1.png")
        run("/usr/bin/plimsek-thumbnail", "-s", "128", os.path.join(PROGRAM_DIR, "1.dxf"), out)
        with open(out, "rb") as f:
            check(f.read(8) == b"\x89PNG\r\n\x1a\n", "the installed thumbnailer wrote no PNG")
        if args.tumbler_test:
            hosted = subprocess.run(
                [sys.executable, args.tumbler_test, "--queue", args.queue,
                 "--thumbnailers", os.path.dirname(entry), "--fixtures", args.thumbnail_fixtures,
                 "--picture", os.path.join(folder, "folder.png"),
                 "--drawings", os.path.join(PROGRAM_DIR, "1.dxf")],
                capture_output=True, text=True, timeout=300)
            check(hosted.returncode == 0, "tumbler on the installed thumbnailer:\n%s%s"
                  % (hosted.stdout[-3000:], hosted.stderr[-3000:]))


def opens_with_plimsek(probe):
    """A file manager's Open With: the installed entry is offered for DXF files,
    and run on one as a desktop runs it, it converts the drawing into the
    user's drawings folder and starts Plimsek showing it."""
    entry = "/usr/share/applications/plimsek-show.desktop"
    run("desktop-file-validate", entry)
    # A real parts-library drawing: lines, arcs, circles and splines in blocks.
    real = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "convert", "fixtures",
                        "real", "librecad-kin116.dxf")
    with scratch() as folder, XDisplay(640, 480) as display:
        home = os.path.join(folder, "home")
        os.makedirs(home)
        env = program_env(display, home)
        drawing = os.path.join(folder, "kin116.dxf")
        shutil.copyfile(real, drawing)
        kind = run("gio", "info", "-a", "standard::content-type", drawing, env=env)
        check("image/vnd.dxf" in kind, "the file's type: %r" % kind)
        offered = run("gio", "mime", "image/vnd.dxf", env=env)
        check("plimsek-show.desktop" in offered, "not offered for DXF files: %r" % offered)
        # Plimsek outlives gio and would hold captured output open.
        subprocess.run(["gio", "launch", entry, drawing], env=env, check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("Plimsek full screen",
                 lambda: (display.window("Tandrel") or (None,) * 6)[2:] == (0, 0, 640, 480))
        kept = os.path.join(home, ".local", "share", "Plimsek", "drawings", "kin116.dxf")
        frames = Frames(display, "/usr/bin/plimsek-inspect", probe, folder)
        wait_for("the converted drawing",
                 lambda: (frames.progress_shown(frames.shot()[0], kept) or 0) >= 3, 20, 0.2)
        display.key("Escape")
        wait_for("Plimsek to end", lambda: display.window("Tandrel") is None)
        check(remembered(home) == kept, "setting after Open With: %r" % remembered(home))
    print("Open With runs plimsek-convert --show: %s converted and shown" % drawing)


if __name__ == "__main__":
    sys.exit(main())
