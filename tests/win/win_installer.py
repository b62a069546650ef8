#!/usr/bin/env python3
"""Plimsek-setup.exe under wine, silently, as an administrator runs it: /S
installs Plimsek.exe with its drawing and help document into Program Files,
the Start-menu entry, and Plimsek.scr into the system folder, where the Screen
Saver settings find it by its name; the uninstall entry is what Add/Remove
Programs lists; the installed screen saver shows the installed default
drawing. Open with -> Plimsek is registered for .dxf without taking the type
over: the ProgID Plimsek.Drawing, .dxf's OpenWithProgids and the Applications
entry, and its command, run as Explorer runs it on a drawing, converts it and
starts the installed Plimsek full screen showing it. The uninstaller, run
silently as its entry says, takes every file, folder and key away again, but
for the user's converted drawings. Installed again, it goes to the folder of the
install before (the key that records it read in the view it was written).

The installer is a 32-bit program: in a 64-bit prefix it must write the
64-bit places (Program Files, System32 and the registry as 64-bit programs
see them), which the files and keys checked here are.

While Plimsek.exe runs from the installed folder, neither a silent upgrade nor
a silent uninstall may touch anything: each ends with status 2, every file as
it was, byte for byte; once the program has ended the upgrade goes through.
Interactively, the setup asks to close a running Plimsek (Retry, Cancel), and
the Finish page's "Run Plimsek" starts the installed program through Explorer,
as the user signed in; under wine, which runs nothing elevated, only that the
setup does not start it itself can be seen.
"""

import argparse
import filecmp
import glob
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import (WineSession, Failure, check, wait_for, test_main,  # noqa: E402
                          REG_DWORD, REG_SZ, SKIPPED)
from xsession import Frames  # noqa: E402

HKLM = "HKEY_LOCAL_MACHINE"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Plimsek"
INSTALL_KEY = r"Software\Velmar\Plimsek"
FOLDER = r"C:\Program Files\Plimsek"
UNINSTALLER = FOLDER + r"\Uninstall.exe"

# Where each file goes, under drive_c, and the built file it is.
FILES = {
    ("Program Files", "Plimsek", "Plimsek.exe"): "Plimsek.exe",
    ("Program Files", "Plimsek", "1.dxf"): "1.dxf",
    ("Program Files", "Plimsek", "vudezuvuzev.rtf"): "vudezuvuzev.rtf",
    ("windows", "system32", "Plimsek.scr"): "Plimsek.scr",
}
# Open with's helper and the converter, where the converter is built.
OPEN_WITH_FILES = {
    ("Program Files", "Plimsek", "plimsek-show.exe"): "show",
    ("Program Files", "Plimsek", "plimsek-convert.exe"): "convert",
}
SHOW_COMMAND = '"%s\\plimsek-show.exe" "%%1"' % FOLDER
CLASSES = r"Software\Classes"
OPEN_WITH_KEYS = {
    r"Plimsek.Drawing": {"": (REG_SZ, "DXF drawing")},
    r"Plimsek.Drawing\DefaultIcon": {"": (REG_SZ, FOLDER + r"\Plimsek.exe,0")},
    r"Plimsek.Drawing\shell\open\command": {"": (REG_SZ, SHOW_COMMAND)},
    r".dxf\OpenWithProgids": {"Plimsek.Drawing": (REG_SZ, "")},
    r"Applications\plimsek-show.exe": {"FriendlyAppName": (REG_SZ, "Plimsek")},
    r"Applications\plimsek-show.exe\SupportedTypes": {".dxf": (REG_SZ, "")},
    r"Applications\plimsek-show.exe\shell\open\command": {"": (REG_SZ, SHOW_COMMAND)},
}
# What the user made with Open with: the uninstaller leaves it.
USERS_DRAWINGS = re.compile(r"^users/[^/]+/AppData/Local/Plimsek(/|$)")
SHORTCUT = ("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Plimsek.lnk")

UNINSTALL_VALUES = {
    "DisplayName": (REG_SZ, "Plimsek"),
    "DisplayVersion": (REG_SZ, "0.1.0"),
    "Publisher": (REG_SZ, "Velmar"),
    "DisplayIcon": (REG_SZ, FOLDER + r"\Plimsek.exe"),
    "InstallLocation": (REG_SZ, FOLDER),
    "UninstallString": (REG_SZ, '"%s"' % UNINSTALLER),
    "QuietUninstallString": (REG_SZ, '"%s" /S' % UNINSTALLER),
    "NoModify": (REG_DWORD, 1),
    "NoRepair": (REG_DWORD, 1),
}


def drive_c(wine):
    """Every file and folder of the session's drive C:, as paths under it,
    but for the temporary folders."""
    top = os.path.join(wine.prefix, "drive_c")
    found = set()
    for folder, folders, files in os.walk(top):
        relative = os.path.relpath(folder, top)
        if re.search(r"(^|/)(Temp|temp)(/|$)", relative):
            continue
        found.update(os.path.normpath(os.path.join(relative, name)) for name in folders + files)
    return found


def run(wine, *command, timeout=60):
    program = wine.start(*command)
    try:
        status = program.wait(timeout)
    except subprocess.TimeoutExpired:
        raise Failure("%s took over %d s" % (command[0], timeout))
    check(status == 0, "%s ended with status %d:\n%s" % (command[0], status, wine.output(program)))
    return wine.output(program)


def listed(wine):
    """The programs Add/Remove Programs lists, as wine's own lists them."""
    return [line.split("|||")[-1] for line in run(wine, "uninstaller", "--list").splitlines()]


def installed(args, wine, frames, open_with=True):
    c = os.path.join(wine.prefix, "drive_c")
    for place, built in FILES.items():
        path = os.path.join(c, *place)
        check(os.path.isfile(path), "%s is not installed" % "\\".join(place))
        check(filecmp.cmp(path, os.path.join(args.built, built), shallow=False),
              "%s is not the built %s" % ("\\".join(place), built))
    target = run(wine, args.winprobe, "shortcut", "C:\\" + "\\".join(SHORTCUT)).strip()
    check(target == FOLDER + r"\Plimsek.exe", "the Start-menu entry starts %r" % target)
    check(run(wine, args.winprobe, "savers").splitlines() == ["Plimsek.scr Plimsek"],
          "the Screen Saver settings do not list Plimsek alone")

    entry = wine.export(UNINSTALL_KEY, HKLM) or {}
    for name, value in UNINSTALL_VALUES.items():
        check(entry.get(name) == value, "the uninstall entry's %s is %r, not %r"
              % (name, entry.get(name), value))
    # In KiB, what this computer got: one build's files, not the installer's two.
    folder = os.path.join(c, "Program Files", "Plimsek")
    on_disk = (sum(os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder)) +
               os.path.getsize(os.path.join(c, "windows", "system32", "Plimsek.scr"))) // 1024
    size = entry.get("EstimatedSize", (0, 0))
    check(size[0] == REG_DWORD and abs(size[1] - on_disk) <= 4,
          "the entry's estimated size is %r, not about %d KiB" % (size, on_disk))
    check(listed(wine) == ["Plimsek"], "Add/Remove Programs lists %r" % listed(wine))
    check(wine.export(INSTALL_KEY, HKLM) == {"InstallDir": (REG_SZ, FOLDER)},
          "the installed folder is recorded as %r" % wine.export(INSTALL_KEY, HKLM))

    # The screen saver, from the system folder, finds the default drawing in Program Files.
    saver = wine.start(r"C:\windows\system32\Plimsek.scr", "/s", debug="warn+seh")
    default = os.path.join(args.built, "1.dxf")
    wait_for("the installed saver drawing the default drawing", lambda: saver.poll() is None and
             frames.progress_shown(frames.shot()[0], default) not in (None, 0), 20, 0.2)
    wine.display.key("space")
    check(saver.wait(10) == 0, "the installed screen saver failed")
    check("OutputDebugString" not in wine.output(saver), "the installed screen saver said:\n" +
          wine.output(saver))
    # Last: the drawing it makes Plimsek's would be the screen saver's too,
    # so the setting goes again for the checks of a later install.
    if args.show and open_with:
        opens_with_plimsek(args, wine, frames)
        wine.plant(r"Software\Velmar\Plimsek", None)


def opens_with_plimsek(args, wine, frames):
    c = os.path.join(wine.prefix, "drive_c")
    for place, built in OPEN_WITH_FILES.items():
        path = os.path.join(c, *place)
        check(os.path.isfile(path) and filecmp.cmp(path, getattr(args, built), shallow=False),
              "%s is not installed as built" % "\\".join(place))
    for key, values in OPEN_WITH_KEYS.items():
        found = wine.export(CLASSES + "\\" + key, HKLM)
        check(found == values, "%s holds %r, not %r" % (key, found, values))
    # .dxf is not taken over: no default program, no ProgID of its own made ours.
    dxf = wine.export(CLASSES + r"\.dxf", HKLM) or {}
    check("" not in dxf, ".dxf's own program was set: %r" % dxf)

    # As Explorer runs the verb: the registered command, %1 the drawing's name.
    drawing = os.path.join(wine.folder, "part.dxf")
    shutil.copy(args.drawing, drawing)
    command = re.fullmatch(r'"([^"]+)" "%1"', SHOW_COMMAND)
    run(wine, command[1], wine.windows_path(drawing))
    kept = glob.glob(os.path.join(c, "users", "*", "AppData", "Local", "Plimsek", "drawings",
                                  "part.dxf"))
    check(len(kept) == 1, "Open with kept no part.dxf in the user's drawings folder")
    wait_for("the installed Plimsek full screen", lambda: (wine.display.window("Tandrel") or ())[2:]
             == (0, 0, wine.width, wine.height), 30)
    wait_for("the converted drawing shown",
             lambda: (frames.progress_shown(frames.shot()[0], kept[0]) or 0) >= 3, 20, 0.2)
    wine.display.key("Escape")
    wait_for("Plimsek to end", lambda: wine.display.window("Tandrel") is None)
    print("Open with -> Plimsek registered; its command shows a drawing converted")


def snapshot(wine):
    """Every installed file and its bytes."""
    c = os.path.join(wine.prefix, "drive_c")
    found = {}
    for place in FILES:
        with open(os.path.join(c, *place), "rb") as f:
            found[place] = f.read()
    return found


# What may run from the installed files: the program, found by its window, and
# the screen saver's settings, found only by its file in use. The command, the
# caption of its window, and the key that ends it.
RUNNING = [
    ("Plimsek.exe", [FOLDER + r"\Plimsek.exe"], "Tandrel", "Escape"),
    ("the screen saver's settings", [r"C:\windows\system32\Plimsek.scr", "/c"], "Plimsek",
     "Escape"),
]


def held_back_while_running(args, wine, frames):
    """A silent upgrade and a silent uninstall with Plimsek running."""
    c = os.path.join(wine.prefix, "drive_c")
    # Files the upgrade would put back as built, were it to go on.
    for place in [p for p in FILES if not p[-1].endswith((".exe", ".scr"))]:
        with open(os.path.join(c, *place), "ab") as f:
            f.write(b"\r\n999\r\nchanged since installed\r\n")
    before = snapshot(wine)
    for running, command, caption, key in RUNNING:
        program = wine.start(*command)
        window = wait_for(running + " shown", lambda: program.poll() is not None or
                          wine.display.window(caption), 20)
        check(program.poll() is None, running + " ended at start")
        # The uninstaller in place (_?=, unquoted, last), as the copy of itself
        # it otherwise runs from hides its status.
        for what, attempt in (("upgrade", [args.setup, "/S"]),
                              ("uninstall", [args.winprobe, "run",
                                             '"%s" /S _?=%s' % (UNINSTALLER, FOLDER)])):
            status = wine.start(*attempt).wait(60)
            check(status == 2, "a silent %s with %s running ended with status %d"
                  % (what, running, status))
            check(snapshot(wine) == before, "a silent %s with %s running changed files"
                  % (what, running))
            check(os.path.isfile(os.path.join(c, "Program Files", "Plimsek", "Uninstall.exe")) and
                  listed(wine) == ["Plimsek"],
                  "a silent %s with %s running took its entry" % (what, running))
        wine.press_in(window[0], key)
        check(program.wait(10) == 0, "%s did not end on %s" % (running, key))
    run(wine, args.setup, "/S")
    installed(args, wine, frames, open_with=False)


SETUP_CAPTION = "Plimsek Setup "  # NSIS's, blank and all
BOX_CAPTION = "Plimsek Setup"  # its message boxes'


def setup_page(args, wine, page):
    """The setup's window once Return does `page` on it, as its default button
    (ID 1) says."""
    window = wait_for("the setup's window", lambda: wine.display.window(SETUP_CAPTION), 30)
    wait_for("the setup's page with " + page, lambda: "\n1 Button 1 &%s\n" % page in run(
        wine, args.winprobe, "dialog", SETUP_CAPTION), 30, 0.5)
    return window


def asked_to_close(wine, setup):
    """The box a setup shows when it finds Plimsek running, as an X window id."""
    box = wait_for("the box asking to close Plimsek", lambda: setup.poll() is not None or
                   wine.display.window(BOX_CAPTION), 20)
    check(setup.poll() is None, "the setup ended without asking to close Plimsek")
    return box[0]


def clicked_through(args, wine):
    """The setup as a user clicks through it with Plimsek running: Install
    asks to close it; Cancel then leaves all as it was; Retry once it is
    closed installs, and Finish with "Run Plimsek" ticked, as it is, starts
    the program again."""
    before = snapshot(wine)
    program = wine.start(FOLDER + r"\Plimsek.exe")
    wait_for("the installed program full screen", lambda: program.poll() is not None or (
        wine.display.window("Tandrel") or ())[2:] == (0, 0, wine.width, wine.height), 20)
    check(program.poll() is None, "the installed program ended at start")

    setup = wine.start(args.setup, debug="+msgbox")
    wine.press_in(setup_page(args, wine, "Install")[0], "Return")
    wine.press_in(asked_to_close(wine, setup), "Escape")
    check(setup.wait(30) == 2, "Cancel did not end the setup with status 2")
    check(snapshot(wine) == before, "the setup changed files after Cancel")
    check(any("Plimsek is running" in text for text in wine.box_texts(setup)),
          "the box said %r" % wine.box_texts(setup))

    setup = wine.start(args.setup)
    page = setup_page(args, wine, "Install")
    wine.press_in(page[0], "Return")
    box = asked_to_close(wine, setup)
    # Closed as its window is closed (the key would go to the box, which has it).
    run(wine, "taskkill", "/im", "Plimsek.exe")
    check(program.wait(10) == 0, "the installed program did not end when closed")
    wine.press_in(box, "Return")  # Retry
    page = setup_page(args, wine, "Finish")
    setup_id = run(wine, args.winprobe, "process", SETUP_CAPTION).split()[0]
    wine.press_in(page[0], "Return")
    check(setup.wait(30) == 0, "the setup did not end with status 0")
    wait_for("Plimsek started by the Finish page", lambda: (
        wine.display.window("Tandrel") or ())[2:] == (0, 0, wine.width, wine.height), 20)
    # Started by Explorer, not by the elevated setup itself.
    started_by = run(wine, args.winprobe, "process", "Tandrel").split()[1]
    check(started_by != setup_id, "the setup started Plimsek itself, elevated as it is")
    wine.display.key("Escape")
    wait_for("the started Plimsek ended", lambda: wine.display.window("Tandrel") is None, 10)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--prefix", "--setup", "--built", "--winprobe", "--inspect", "--probe"):
        parser.add_argument(option, required=True, type=os.path.abspath)
    # Where the converter is built: Open with's helper, the converter, a drawing to open.
    for option in ("--show", "--convert", "--drawing"):
        parser.add_argument(option, type=os.path.abspath)
    args = parser.parse_args()

    def body():
        with WineSession(args.prefix) as wine:
            frames = Frames(wine.display, args.inspect, args.probe, wine.folder)
            before = drive_c(wine)
            run(wine, args.setup, "/S")
            installed(args, wine, frames)
            print("/S installed the program, the Start-menu entry and the screen saver")
            held_back_while_running(args, wine, frames)
            print("/S upgrades and uninstalls left all as it was while Plimsek ran, then upgraded")
            clicked_through(args, wine)
            print("Clicked through with Plimsek running: asked to close it, Cancel changed"
                  " nothing, Retry installed, Run Plimsek started it")

            # As Add/Remove Programs does: the entry's own command. The
            # uninstaller runs from a copy of itself, so the first ends at once.
            quiet = re.fullmatch(r'"([^"]+)" (.*)', UNINSTALL_VALUES["QuietUninstallString"][1])
            run(wine, quiet[1], quiet[2])
            wait_for("the uninstaller done",
                     lambda: not os.path.exists(os.path.join(wine.prefix, "drive_c",
                                                             "Program Files", "Plimsek")) and
                     wine.export(INSTALL_KEY, HKLM) is None, 30, 0.5)
            check(listed(wine) == [], "Add/Remove Programs still lists %r" % listed(wine))
            for key in OPEN_WITH_KEYS:
                check(wine.export(CLASSES + "\\" + key, HKLM) is None,
                      "the uninstaller left %s" % key)
            wine.stop()
            left = {path for path in drive_c(wine) - before if not USERS_DRAWINGS.match(path)}
            check(not left, "the uninstaller left %s" % sorted(left))
            with open(os.path.join(wine.prefix, "system.reg"), encoding="ascii",
                      errors="replace") as f:
                machine = f.read()
            for name in ("Plimsek", "Velmar"):
                check(name not in machine, "the uninstaller left %s in the registry" % name)
            print("/S uninstalled all of it: no file, folder or key left")

        with WineSession(args.prefix) as wine:
            other = r"C:\Other\Plimsek"
            run(wine, args.setup, "/S", "/D=" + other)
            run(wine, args.setup, "/S")
            c = os.path.join(wine.prefix, "drive_c")
            check(os.path.isfile(os.path.join(c, "Other", "Plimsek", "Plimsek.exe")) and
                  not os.path.exists(os.path.join(c, "Program Files", "Plimsek")),
                  "installed again, Plimsek did not go to the folder of the install before")
            check(wine.export(INSTALL_KEY, HKLM) == {"InstallDir": (REG_SZ, other)},
                  "the installed folder is recorded as %r" % wine.export(INSTALL_KEY, HKLM))
            print("/S again installed into the folder of the install before")

    if not os.path.isfile(args.setup):
        print("Skipping: needs %s, which the 64-bit build makes with makensis (nsis, "
              "scripts/setup) after the 32-bit build (scripts/build-windows)" % args.setup)
        sys.exit(SKIPPED)
    test_main(body, args.inspect, args.probe)


if __name__ == "__main__":
    main()
