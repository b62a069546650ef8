#!/usr/bin/env python3
"""The Debian package as a person gets it: built by CPack, installed with
apt-get, the installed program started on a display of its own (its default
drawing full screen, Escape ends it with the setting written), then removed
with nothing of it left behind. It changes the system, so it runs only as root.
"""

import argparse
import fcntl
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import (XDisplay, Frames, Failure, check, wait_for, program_env, remembered,
                      scratch)  # noqa: E402

SKIP = 77
PACKAGE = "plimsek"
APT = ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-y", "-q",
       "-o", "DPkg::Lock::Timeout=300"]


def run(*args, **kwargs):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, **kwargs).stdout


def installed():
    status = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status}", PACKAGE],
                            capture_output=True, text=True).stdout
    return status == "installed"


def build_package(cpack, config, folder):
    run(cpack, "-G", "DEB", "--config", config, "-B", folder)
    debs = [f for f in os.listdir(folder) if f.startswith(PACKAGE + "_") and f.endswith(".deb")]
    check(len(debs) == 1, "cpack made %r" % debs)
    return os.path.join(folder, debs[0])


def validate(deb, folder):
    tree = os.path.join(folder, "tree")
    run("dpkg-deb", "-x", deb, tree)
    run("desktop-file-validate", os.path.join(tree, "usr/share/applications/plimsek.desktop"))
    metainfo = os.path.join(tree, "usr/share/metainfo")
    for name in os.listdir(metainfo):
        run("appstreamcli", "validate", "--no-net", os.path.join(metainfo, name))
    if shutil.which("lintian"):
        found = subprocess.run(["lintian", "--fail-on", "error,warning", deb],
                               capture_output=True, text=True)
        check(found.returncode == 0, "lintian: " + found.stdout + found.stderr)
        print("lintian: no errors or warnings")
    else:
        print("lintian is not installed: not run")


def shows_default_drawing(probe):
    program = "/usr/bin/plimsek"
    # Beside the program, wherever the build's library folder put it.
    default = os.path.join(os.path.dirname(os.path.realpath(program)), "1.dxf")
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
    for option in ("--cpack", "--config", "--probe"):
        parser.add_argument(option, required=True)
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
                deb = build_package(args.cpack, args.config, folder)
                validate(deb, folder)
                run(*APT, "install", deb)
                files = [f for f in run("dpkg", "-L", PACKAGE).splitlines() if f.startswith("/")]
                check("/usr/bin/plimsek" in files and "/usr/bin/plimsek-inspect" in files,
                      "the package does not put the programs on the PATH")
                shows_default_drawing(args.probe)
                opens_with_plimsek(args.probe)
                run(*APT, "remove", "--purge", PACKAGE)
                check(not installed(), "still installed after purge")
                nothing_left(files)
            except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
                detail = getattr(e, "stderr", "") or ""
                print("FAIL:", e, detail)
                return 1
            finally:
                if installed():
                    subprocess.run([*APT, "remove", "--purge", PACKAGE], capture_output=True)
    print("passed in %.1f s" % (time.monotonic() - started))
    return 0


def opens_with_plimsek(probe):
    """A file manager's Open With: the installed entry is offered for DXF files,
    and run on one as a desktop runs it, it converts the drawing into the
    user's drawings folder and starts Plimsek showing it."""
    entry = "/usr/share/applications/plimsek-show.desktop"
    run("desktop-file-validate", entry)
    plate = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "show", "fixtures",
                         "plate.dxf")
    with scratch() as folder, XDisplay(640, 480) as display:
        home = os.path.join(folder, "home")
        os.makedirs(home)
        env = program_env(display, home)
        drawing = os.path.join(folder, "plate.dxf")
        shutil.copyfile(plate, drawing)
        kind = run("gio", "info", "-a", "standard::content-type", drawing, env=env)
        check("image/vnd.dxf" in kind, "the file's type: %r" % kind)
        offered = run("gio", "mime", "image/vnd.dxf", env=env)
        check("plimsek-show.desktop" in offered, "not offered for DXF files: %r" % offered)
        # Plimsek outlives gio and would hold captured output open.
        subprocess.run(["gio", "launch", entry, drawing], env=env, check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("Plimsek full screen",
                 lambda: (display.window("Tandrel") or (None,) * 6)[2:] == (0, 0, 640, 480))
        kept = os.path.join(home, ".local", "share", "Plimsek", "drawings", "plate.dxf")
        frames = Frames(display, "/usr/bin/plimsek-inspect", probe, folder)
        wait_for("the converted drawing",
                 lambda: (frames.progress_shown(frames.shot()[0], kept) or 0) >= 3, 20, 0.2)
        display.key("Escape")
        wait_for("Plimsek to end", lambda: display.window("Tandrel") is None)
        check(remembered(home) == kept, "setting after Open With: %r" % remembered(home))
    print("Open With runs plimsek-convert --show: %s converted and shown" % drawing)


if __name__ == "__main__":
    sys.exit(main())
