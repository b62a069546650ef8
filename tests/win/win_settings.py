#!/usr/bin/env python3
"""How Plimsek.exe reads the remembered drawing from the registry, one planted
value after another: what it then writes back at Escape, and the error boxes
it shows on the way, whose texts wine's message-box trace tells. Then the
boxes' caption, the executable's name up to its first full stop, the rest
after the first character in lower case, from copies of the program under
other names.

The read asks for "Filename" without regard to case and takes plain and
expandable text as stored, up to the first NUL; a value without data gives an
empty name; any other type with data is an error, after which the name stays
empty. A missing key or value gives 1.dxf beside the program. The pointer is
hidden once the name is read; after a failed read it stays shown.

A drawing that cannot be opened is told by Windows' own error code: a file
another program holds open sharing nothing is 32, a name Windows refuses 123.
"""

import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import (WineSession, check, wait_for, test_main, text_data,  # noqa: E402
                          REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ)

MAIN = "Tandrel"
BOX = "Plimsek"  # the error box's caption: the executable's name
KEY = r"Software\Velmar\Plimsek"
WRONG_TYPE = "Invalid data type for 'Filename'"  # ends in a quote: no full stop added


def cases(wine, program, drawing):
    folder = wine.folder
    default = wine.windows_path(os.path.join(os.path.dirname(program), "1.dxf"))
    plain = wine.windows_path(drawing)
    cyrillic = copy(drawing, folder, "Чертёж.dxf")
    percent = copy(drawing, folder, "%WINDIR%.dxf")  # expanded, it would be C:\windows.dxf
    gone = wine.windows_path(os.path.join(folder, "gone.dxf"))
    lone = wine.windows_path(os.path.join(folder, "a\ud800b.dxf"))
    no_folder = wine.windows_path(os.path.join(folder, "gone", "1.dxf"))
    held = copy(drawing, folder, "held.dxf")
    a_folder = wine.windows_path(os.path.dirname(drawing))
    no_name = "No drawing file name."
    sz = lambda text: (REG_SZ, text_data(text))  # noqa: E731
    # name, planted values (None: no key), FileName written at Escape, boxes
    # shown, and a file another program holds open meanwhile
    return [
        ("no key", None, default, []),
        ("a section without the value", {"Other": sz(plain)}, default, []),
        ("text", {"FileName": sz(plain)}, plain, []),
        ("the name in capitals", {"FILENAME": sz(plain)}, plain, []),
        ("Cyrillic text", {"FileName": sz(cyrillic)}, cyrillic, []),
        ("expandable text, nothing expanded",
         {"FileName": (REG_EXPAND_SZ, text_data(percent))}, percent, []),
        ("text cut at its first NUL",
         {"FileName": (REG_SZ, text_data(plain + "\0junk"))}, plain, []),
        ("text without its NUL", {"FileName": (REG_SZ, plain.encode("utf-16-le"))}, plain, []),
        ("empty text", {"FileName": sz("")}, "", [no_name]),
        ("binary without data", {"FileName": (REG_BINARY, b"")}, "", [no_name]),
        ("a number without data", {"FileName": (REG_DWORD, b"")}, "", [no_name]),
        ("binary with data", {"FileName": (REG_BINARY, b"\x01")}, "", [WRONG_TYPE]),
        ("a number", {"FileName": (REG_DWORD, b"\x01\0\0\0")}, "", [WRONG_TYPE]),
        ("a list of texts", {"FileName": (REG_MULTI_SZ, text_data(plain + "\0"))}, "",
         [WRONG_TYPE]),
        ("a lone surrogate, as Windows names may hold", {"FileName": sz(lone)}, lone,
         ["File not found."]),
        ("a remembered drawing gone", {"FileName": sz(gone)}, gone, ["File not found."]),
        ("its folder gone", {"FileName": sz(no_folder)}, no_folder, ["Invalid filename."]),
        ("a drawing held open sharing nothing", {"FileName": sz(held)}, held,
         ["I/O error 32."], held),
        ("a name Windows refuses", {"FileName": sz(r"C:\bad<name>.dxf")}, r"C:\bad<name>.dxf",
         ["I/O error 123."]),
        ("a folder", {"FileName": sz(a_folder)}, a_folder, ["File access denied."]),
    ]


def copy(drawing, folder, name):
    path = os.path.join(folder, name)
    shutil.copy(drawing, path)
    return "Z:" + path.replace("/", "\\")


# The executable's file name, and the caption of its error boxes.
CAPTIONS = [
    ("MY.SAVER.EXE", "My"),
    ("plimsek.exe", "plimsek"),
    ("ЧЕРТЁЖ.exe", "Чертёж"),
]


def hold(wine, winprobe, path):
    """Another program holding `path` open, sharing nothing, until the session ends."""
    holder = wine.start(winprobe, "hold", path)
    wait_for("the drawing held open",
             lambda: "held" in wine.output(holder) or holder.poll() is not None)
    check(holder.poll() is None, "winprobe could not hold the drawing: " + wine.output(holder))
    return holder


def run_case(wine, program, values, boxes, caption=BOX, probe=None):
    """Starts the program on the planted values, answers the boxes it shows
    with Return and ends it with Escape; what it wrote, the boxes' texts and
    the pointer over the full-screen window ("hidden" or "shown", with `probe`)."""
    wine.plant(KEY, values)
    process = wine.start(program, debug="+msgbox")
    for _ in boxes:
        box = wait_for("an error box captioned " + caption,
                       lambda: wine.display.window(caption) or process.poll() is not None)
        check(process.poll() is None, "the program ended at its error box")
        wine.press_in(box[0], "Return")
        wait_for("the box to close", lambda: wine.display.window(caption) is None)
    wait_for("the main window full screen",
             lambda: (wine.display.window(MAIN) or ())[2:] == (0, 0, wine.width, wine.height))
    pointer = None
    if probe:
        # Once it settles: the box's arrow may still show as the window takes its place.
        time.sleep(0.5)
        pointer = wine.display.run(probe, "cursor").strip()
    wine.display.key("Escape")
    try:
        status = process.wait(10)
    except Exception:
        status = None
    check(status == 0, "the program did not end on Escape with status 0 (%s)" % status)
    written = {name.lower(): value for name, value in (wine.export(KEY) or {}).items()}
    return written.get("filename"), wine.box_texts(process), pointer


def main():
    parser = argparse.ArgumentParser()
    for option in ("--prefix", "--program", "--drawing", "--winprobe", "--probe"):
        parser.add_argument(option, required=True, type=os.path.abspath)
    args = parser.parse_args()

    def body():
        failures = []
        with WineSession(args.prefix) as wine:
            for name, values, expected, boxes, *held in cases(wine, args.program, args.drawing):
                holder = hold(wine, args.winprobe, held[0]) if held else None
                written, shown, pointer = run_case(wine, args.program, values, boxes,
                                                   probe=args.probe)
                if holder:
                    holder.kill()
                    holder.wait()
                hidden = "shown" if WRONG_TYPE in boxes else "hidden"
                if (written, shown, pointer) != ((REG_SZ, expected), boxes, hidden):
                    failures.append("%s: wrote %r with boxes %r and the pointer %s, not %r with"
                                    " %r and %s" % (name, written, shown, pointer, expected,
                                                    boxes, hidden))
                print("%-44s %s" % (name, "FAILED" if failures and failures[-1].startswith(
                    name + ":") else "ok"))
            # Alone in a folder, each copy misses its 1.dxf: a box at once.
            for name, caption in CAPTIONS:
                copy = os.path.join(wine.folder, name)
                shutil.copy(args.program, copy)
                _, shown, _ = run_case(wine, copy, None, ["File not found."], caption)
                check(shown == ["File not found."], "%s showed %r" % (name, shown))
                print("%-44s captioned %s" % (name, caption))
        check(not failures, "\n".join(failures))

    test_main(body)


if __name__ == "__main__":
    main()
