#!/usr/bin/env python3
"""The Windows program's information dialog under wine, used from outside as a
person uses it: real key presses and clicks through XTEST (xdotool), the
screen read back from the X server, the system's own file chooser, and the
shell's requests caught by a stand-in program. dialog_session.exe shows the
real dialog over a stand-in main window and answers what it sees.

Two parts, each in a wine session of its own, so that they run side by side:
  look  the layout at 96 and 120 dpi, captions, fonts, the picture, the bevel
        and the links as drawn, the same layout again when the dialog is told
        its screen's density changed, and Help opening the document in wine's
        viewer;
  use   focus and tab order, Enter, Space and Escape, each button and link,
        the close box, and the file chooser.
"""

import argparse
import json
import os
import queue
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import WineSession, Failure, check, test_main, wait_for  # noqa: E402

TITLE = "Хранитель экрана <Quillory>"
BUTTONS = ["Button1", "Button2", "Button3", "ButtonPlimsek"]
ROOM = 4  # seconds an answer of the session may take


class Session:
    """dialog_session.exe in a wine session, at a screen density of `dpi`."""

    def __init__(self, wine, exe, dpi):
        self.wine = wine
        if dpi != 96:
            wine.reg_add(r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                         "/d", str(dpi))
        self.process = subprocess.Popen([wine.loader, exe], env=wine.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True, encoding="utf-8")
        wine.processes.append(self.process)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.wait("ready", 30)

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def wait(self, word, timeout=ROOM):
        """The next line that starts with `word`, its rest; lines before it are
        kept in `self.skipped`."""
        deadline = time.monotonic() + timeout
        self.skipped = []
        while True:
            try:
                line = self.lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                raise Failure("the session did not say %r in %g s (it said %r)"
                              % (word, timeout, self.skipped))
            check(line is not None, "the session ended (it said %r)" % self.skipped)
            if line == word or line.startswith(word + " "):
                return line[len(word) + 1:]
            self.skipped.append(line)

    def send(self, request):
        self.process.stdin.write(request + "\n")
        self.process.stdin.flush()

    def ask(self, request, timeout=ROOM):
        self.send(request)
        answer = self.wait(request.split()[0], timeout)
        if answer.startswith("{"):
            return json.loads(answer)
        return None if answer == "null" else answer

    def show(self):
        self.send("show")
        self.wait("shown", 10)  # once the dialog's loop runs
        layout = self.layout()
        # Nothing reaches the dialog before the window system has given it the keyboard.
        wait_for("the dialog's keyboard focus", lambda: self.focus() != "none", 10)
        return layout

    def closed(self, timeout=ROOM):
        return json.loads(self.wait("closed", timeout))

    def layout(self):
        return self.ask("layout")

    def focus(self):
        return self.ask("focus")

    def state(self):
        return self.ask("state")

    def key(self, *keys):
        self.wine.display.run("xdotool", "key", "--delay", "40", *keys)

    def click(self, x, y):
        self.wine.display.run("xdotool", "mousemove", str(x), str(y), "click", "1")

    def click_on(self, layout, name, dx=4, dy=4):
        left, top = layout["dialog"]["client"][:2]
        box = layout[name]["box"]
        self.click(left + box[0] + dx, top + box[1] + dy)

    def focus_moves_to(self, wanted, timeout=3):
        """The focus once it is on `wanted`, or where it stays. A key pressed
        just before may come after the request: the window system's input
        waits behind the messages that are already posted."""
        seen = None

        def arrived():
            nonlocal seen
            seen = self.focus()
            return seen == wanted
        try:
            wait_for("the focus on " + wanted, arrived, timeout, 0.05)
        except Failure:
            pass
        return seen

    def focus_on(self, button):
        """Tabs round to `button`."""
        at = self.focus()
        for _ in BUTTONS:
            if at == button:
                return
            i = BUTTONS.index(at) if at in BUTTONS else -1
            self.key("Tab")
            at = self.focus_moves_to(BUTTONS[(i + 1) % len(BUTTONS)])
        check(at == button, "Tab never reached " + button)


class Screen:
    """The X server's picture of the screen, as the user sees it."""

    def __init__(self, display):
        ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=display.env,
                             capture_output=True, timeout=30, check=True).stdout
        magic, width, height, depth = ppm.split(maxsplit=4)[:4]
        check(magic == b"P6" and depth == b"255", "import gave no plain PPM")
        self.width, self.height = int(width), int(height)
        self.data = ppm[len(ppm) - self.width * self.height * 3:]

    def __call__(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.data[at:at + 3])

    def area(self, left, top, width, height):
        return [[self(x, y) for x in range(left, left + width)] for y in range(top, top + height)]


def settled_screen(display, box):
    """The screen once `box` (left, top, width, height) has stopped changing:
    wine draws text through the X server a little after the window shows."""
    last = None

    def same_twice():
        nonlocal last
        screen = Screen(display)
        now = screen.area(*box)
        done = now == last
        last = now
        return screen if done else None
    return wait_for("the dialog drawn", same_twice, 10, 0.2)


def bmp_pixels(path):
    """The rows of a 4-bit BMP, top first, as (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    check(bits == 4 and height > 0, "the picture is not a 4-bit bottom-up BMP")
    palette = [(data[54 + 4 * i + 2], data[54 + 4 * i + 1], data[54 + 4 * i]) for i in range(16)]
    stride = (width * 4 + 31) // 32 * 4
    rows = []
    for y in range(height):
        row = data[offset + (height - 1 - y) * stride:]
        rows.append([palette[(row[x // 2] >> (0 if x % 2 else 4)) & 15] for x in range(width)])
    return rows


# The layout the dialog must have: at 120 dpi as designed, at 96 dpi each edge
# scaled by 16/20 and rounded on its own (so widths can differ by a pixel).
LAYOUTS = [
    {"dpi": 120, "line": 20,
     "buttons": [[360, 168, 105, 33], [248, 168, 89, 33], [136, 168, 89, 33], [24, 168, 89, 33]],
     "corners": {"Label1": [224, 128], "Label2": [336, 40], "Label5": [280, 80],
                 "ProgramIcon": [10, 48]},
     "attributionWidth": 232,
     "bevel": [16, 113, 449, 7],
     "fonts": {"Label1": ["Arial", -15, 700, 0, 204], "Label2": ["Arial", -17, 700, 1, 204],
               "LabelTitle": ["Arial", -23, 700, 0, 204],
               "Label5": ["MS Sans Serif", -17, 400, 1, 1],
               "Button1": ["Arial", -15, 700, 0, 204],
               "dialog": ["MS Sans Serif", -18, 700, 0, 1]},
     "outer": [70, 70, 495, 231]},
    {"dpi": 96, "line": 16,
     "buttons": [[288, 134, 84, 27], [198, 134, 72, 27], [109, 134, 71, 27], [19, 134, 71, 27]],
     "corners": {"Label1": [179, 102], "Label2": [269, 32], "Label5": [224, 64],
                 "ProgramIcon": [8, 38]},
     "attributionWidth": 186,
     "bevel": [13, 90, 359, 6],
     "fonts": {"Label1": ["Arial", -12, 700, 0, 204], "Label2": ["Arial", -14, 700, 1, 204],
               "LabelTitle": ["Arial", -18, 700, 0, 204],
               "Label5": ["MS Sans Serif", -14, 400, 1, 1],
               "Button1": ["Arial", -12, 700, 0, 204],
               "dialog": ["MS Sans Serif", -14, 700, 0, 1]},
     "outer": [70, 70, 402, 191]},
]

CAPTIONS = {"Button1": "OK", "Button2": "Help", "Button3": "Закрыть", "ButtonPlimsek": "Plimsek",
            "LabelTitle": TITLE, "Label2": "pk@velmar.test", "Label5": "velmar.test/plimsek"}


def check_layout(got, want):
    dpi = want["dpi"]
    dialog = got["dialog"]

    def same(what, seen, expected):
        check(seen == expected, "%d dpi: %s is %r, not %r" % (dpi, what, seen, expected))
    same("the screen's density", dialog["dpi"], want.get("screen", dpi))
    same("the line height", dialog["line"], want["line"])
    for name, box in zip(BUTTONS, want["buttons"]):
        same(name, got[name]["box"], box)
        same(name + "'s font", got[name]["font"], want["fonts"]["Button1"])
        same(name + " shown", got[name]["visible"], True)
    for name, corner in want["corners"].items():
        same(name + "'s corner", got[name]["box"][:2], corner)
    same("the bevel", got["Bevel1"]["box"], want["bevel"])
    same("the picture's size", got["ProgramIcon"]["box"][2:], [88, 46])  # never scaled
    for name, font in want["fonts"].items():
        same(name + "'s font", (dialog if name == "dialog" else got[name])["font"], font)
    for name, caption in CAPTIONS.items():
        same(name + "'s caption", got[name]["text"], caption)
    same("the outer place and size", dialog["outer"], want["outer"])
    client_width = dialog["client"][2]
    same("the title's place", got["LabelTitle"]["box"][:3], [0, 0, client_width])
    # Each label fits its text from its corner: one line, within its designed width.
    for name in ("Label1", "Label2", "Label5", "LabelTitle"):
        box, height = got[name]["box"], -got[name]["font"][1]
        check(height <= box[3] < 2 * height,
              "%d dpi: %s is %d high for one line of %d" % (dpi, name, box[3], height))
        check(box[0] + box[2] <= client_width, "%d dpi: %s runs off the dialog" % (dpi, name))
    # The attribution line wraps within its width; the address, one word, cannot.
    check(0 < got["Label1"]["box"][2] <= want["attributionWidth"],
          "%d dpi: the attribution line is %d wide" % (dpi, got["Label1"]["box"][2]))
    same("the caption", dialog["caption"], "")
    same("resizable", dialog["sizable"], False)
    same("the close box", dialog["closebox"], True)
    same("an icon", dialog["icon"], False)
    same("owned by the main window", dialog["owner"], True)


def check_looks(session, layout, picture):
    """What the X server shows of the dialog: face, bevel, picture, blue links."""
    dialog = layout["dialog"]
    left, top, width, height = dialog["client"]
    screen = settled_screen(session.wine.display, dialog["client"])
    colors = {k: tuple(v) for k, v in dialog["colors"].items()}
    at = lambda x, y: screen(left + x, top + y)  # noqa: E731
    check(at(5, height - 5) == colors["face"], "the dialog is not in the button face colour")

    bevel = layout["Bevel1"]["box"]
    for dy, colour in [(0, "shadow"), (1, "highlight"), (2, "face")]:
        for dx in (0, bevel[2] // 2, bevel[2] - 1):
            seen = at(bevel[0] + dx, bevel[1] + dy)
            check(seen == colors[colour], "the bevel's row %d at %d is %r, not the %s colour %r"
                  % (dy, dx, seen, colour, colors[colour]))

    icon = layout["ProgramIcon"]["box"]
    shown = screen.area(left + icon[0], top + icon[1], 88, 46)
    wrong = sum(a != b for row, want in zip(shown, picture) for a, b in zip(row, want))
    check(wrong == 0, "%d of the picture's pixels are not as in the BMP" % wrong)

    def pixels(name):
        box = layout[name]["box"]
        return [p for row in screen.area(left + box[0], top + box[1], box[2], box[3]) for p in row]
    for name, blue in [("Label2", True), ("Label5", True), ("Label1", False),
                       ("LabelTitle", False), ("Button1", False)]:
        found = pixels(name)
        check(((0, 0, 255) in found) == blue,
              "%s is %sdrawn in pure blue" % (name, "not " if blue else ""))
    for name in ("LabelTitle", "Label1", "Button3"):
        check(colors["text"] in pixels(name), name + "'s text is not drawn")


def look(args, picture):
    for want in LAYOUTS:
        with WineSession(args.prefix) as wine:
            session = Session(wine, args.session, want["dpi"])
            layout = session.show()
            check_layout(layout, want)
            check_looks(session, layout, picture)
            check(session.focus() == "Button1", "the first showing's focus is not on OK")
            # Moved to a monitor of the other density, at the place the system
            # suggests, and back: laid out as if made there.
            other = next(w for w in LAYOUTS if w is not want)
            for density, corner in ((other, [100, 90]), (want, [70, 70])):
                session.ask("dpi %d %d %d" % (density["dpi"], corner[0], corner[1]))
                moved = session.layout()
                check_layout(moved, dict(density, screen=want["dpi"],
                                         outer=corner + density["outer"][2:]))
            check_looks(session, moved, picture)
            if want["dpi"] == 96:
                # The shell's own viewer for the document (wine's WordPad); the dialog stays.
                session.ask("help " + wine.windows_path(args.help_document))
                session.click_on(layout, "Button2")
                name = os.path.basename(args.help_document)
                wait_for("the help document in a viewer", lambda: any(
                    name in w[1] for w in wine.display.windows()), 15)
                check(session.state()["shown"], "Help closed the dialog")
    print("The dialog is laid out and drawn as designed at 96 and 120 dpi")


def recorded(folder):
    path = os.path.join(folder, "opened.txt")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


# Focus moves: from, keys, to. Tab and Right and Down go on, Shift+Tab, Left
# and Up go back, wrapping at both ends.
FOCUS_MOVES = [
    ("Button1", "Tab", "Button2"),
    ("ButtonPlimsek", "Tab", "Button1"),
    ("Button1", "shift+Tab", "ButtonPlimsek"),
    ("Button3", "shift+Tab", "Button2"),
    ("Button2", "Right", "Button3"),
    ("Button3", "Down", "ButtonPlimsek"),
    ("ButtonPlimsek", "Down", "Button1"),
    ("Button1", "Left", "ButtonPlimsek"),
    ("Button2", "Up", "Button1"),
]

# Keys that press nothing: no button is the cancel button, and no caption has
# an access key. Each with the button that has the focus.
IGNORED_KEYS = [("Button2", "Escape"), ("Button1", "h"), ("Button1", "alt+h"),
                ("Button1", "alt+z"), ("Button3", "p")]

# Closing the dialog: the focused button, how, and whether it asks to quit.
# Each showing starts where the last one left the focus, and a key pressed at
# once presses that button (Закрыть after the Alt+F4 before it).
CLOSINGS = [
    ("Button1", ["Return"], False),         # OK
    ("Button1", ["space"], False),
    ("Button3", ["alt+F4"], False),         # the system's close, as OK
    ("Button3", ["KP_Enter"], True),        # Закрыть
    ("Button2", "close box", False),
]


def use(args):
    with WineSession(args.prefix) as wine:
        folder = tempfile.mkdtemp(prefix="dialog-", dir=wine.folder)
        recorder = os.path.join(folder, "open_recorder.exe")
        shutil.copy(args.recorder, recorder)
        # The links and the document go to the recorder, not to a browser.
        command = '"%s" "%%1"' % wine.windows_path(recorder)
        for kind in ("mailto", "https", "rtffile"):
            wine.reg_add(r"HKCR\%s\shell\open\command" % kind, "/ve", "/d", command)
        # The document beside the program, in a folder whose name has a space.
        program = os.path.join(folder, "Program Files", "Plimsek")
        os.makedirs(program)
        shutil.copy(args.help_document, program)
        session = Session(wine, args.session, 120)
        use_keys(session, folder, wine.windows_path(os.path.join(program, "vudezuvuzev.rtf")))
        use_chooser(session, wine, folder)
    print("The dialog's keys, buttons, links and chooser behave as designed")


def use_keys(session, folder, document):
    before = session.state()
    check(not before["pointer"], "the stand-in main window did not hide the pointer")
    layout = session.show()
    check(session.focus() == "Button1", "the first showing's focus is not on OK")
    during = session.state()
    check(during["pointer"], "the pointer is hidden over the dialog")
    check(not during["mainEnabled"] and during["dialogEnabled"],
          "the main window is not disabled behind the dialog")
    wait_for("the animation's ticks", lambda: session.state()["ticks"] > during["ticks"] + 2)

    for start, key, end in FOCUS_MOVES:
        session.focus_on(start)
        session.key(key)
        seen = session.focus_moves_to(end)
        check(seen == end, "%s on %s moved the focus to %s, not %s" % (key, start, seen, end))

    # The links are reached with the mouse only, and open through the shell;
    # the attribution line, clicked first, opens nothing.
    session.focus_on("Button3")
    session.click_on(layout, "Label1")
    for name, wanted in [("Label2", "mailto:pk@velmar.test"),
                         ("Label5", "https://velmar.test/plimsek")]:
        count = len(recorded(folder))
        session.click_on(layout, name)
        wait_for("the request for " + wanted, lambda: len(recorded(folder)) > count)
        check(recorded(folder)[count:] == ['"%s" show=5' % wanted],
              "the shell was asked %r" % recorded(folder)[count:])
        focus = session.focus()
        check(focus == "Button3", "clicking %s moved the focus to %s" % (name, focus))

    # Help: the document through the shell; a document that is missing is told.
    session.ask("help " + document)
    session.focus_on("Button2")
    count = len(recorded(folder))
    session.key("space")
    wait_for("the request for the help document", lambda: len(recorded(folder)) > count)
    check(recorded(folder)[-1] == '"%s" show=5' % document,
          "Help asked the shell %r" % recorded(folder)[-1])
    check(session.state()["shown"], "Help closed the dialog")
    session.ask(r"help C:\nowhere\vudezuvuzev.rtf")
    session.key("Return")
    told = session.wait("error")
    check(told == r"C:\nowhere\vudezuvuzev.rtf could not be opened: no such file",
          "Help told " + told)
    # A link that nothing opens is told too.
    session.wine.reg_add(r"HKCR\mailto\shell\open\command", "/ve", "/d",
                         r'"C:\nowhere\mail.exe" "%1"')
    session.click_on(layout, "Label2")
    told = session.wait("error")
    check(told.startswith("mailto:pk@velmar.test could not be opened: "), "the link told " + told)

    # Each ignored key is followed by a Tab: once the Tab has moved the focus
    # on, the key before it has been taken too.
    opened = len(recorded(folder))
    for focused, key in IGNORED_KEYS:
        session.focus_on(focused)
        session.key(key, "Tab")
        following = BUTTONS[(BUTTONS.index(focused) + 1) % len(BUTTONS)]
        seen = session.focus_moves_to(following)
        check(seen == following, "after %s on %s the focus is on %s" % (key, focused, seen))
        state = session.state()
        check(state["shown"] and not state["quit"] and not state["reload"],
              "%s on %s did something: %r" % (key, focused, state))
    check(len(recorded(folder)) == opened, "a key that presses nothing opened something")

    # Every way of closing; the next showing has the focus where it was left.
    for focused, how, quits in CLOSINGS:
        session.focus_on(focused)
        if how == "close box":
            session.click(*layout["dialog"]["closeBox"])
        else:
            session.key(*how)
        state = session.closed()
        check(state["quit"] == quits, "%s on %s: quit is %s" % (how, focused, state["quit"]))
        check(not state["reload"] and not state["pointer"] and state["mainEnabled"],
              "%s on %s left %r" % (how, focused, state))
        session.ask("reset")
        layout = session.show()
        check(session.focus() == focused, "after %s on %s the focus is on %s"
              % (how, focused, session.focus()))


# The chooser: the remembered drawing ("{}" is a folder that exists), what is
# typed (None: confirmed as shown, "Escape": cancelled), what the chooser
# shows at first (its folder, its name box), and the drawing taken.
CHOOSINGS = [
    ("{}\\first.dxf", "second.dxf", "files", "first.dxf", "{}\\second.dxf"),
    ("{}\\first.dxf", "not-there.dxf", "files", "first.dxf", "{}\\not-there.dxf"),
    ("{}\\first.dxf", None, "files", "first.dxf", "{}\\first.dxf"),
    ("{}\\чертежи\\дом.dxf", None, "чертежи", "дом.dxf", "{}\\чертежи\\дом.dxf"),
    # Shown whole, so that confirming it unchanged keeps it.
    ("{}\\gone\\deeper\\1.dxf", None, None, "{}\\gone\\deeper\\1.dxf", "{}\\gone\\deeper\\1.dxf"),
    ("{}\\first.dxf", "Escape", "files", "first.dxf", None),
]


def chooser_controls(chooser):
    return {(c[0], c[1]): (c[2], c[3]) for c in chooser["controls"] if c}


def use_chooser(session, wine, folder):
    files = os.path.join(folder, "files")
    os.makedirs(os.path.join(files, "чертежи"))
    for name in ("first.dxf", "second.dxf", os.path.join("чертежи", "дом.dxf")):
        open(os.path.join(files, name), "w").close()
    where = wine.windows_path(files)
    for preset, typed, shown_folder, shown_name, taken in CHOOSINGS:
        preset = preset.replace("{}", where)
        session.ask("drawing " + preset)
        session.focus_on("ButtonPlimsek")
        session.key("Return")
        chooser = wait_for("the chooser", lambda: session.ask("chooser"), 10)
        controls = chooser_controls(chooser)
        row = "the chooser for %s" % preset
        check(chooser["title"] == "Open" and chooser["sizable"], row + " is not the system's")
        check(controls.get((1136, "ComboBox")) == ("dxf", True), row + " has another filter")
        check(controls.get((1040, "Button"), ("", True))[1] is False,
              row + " shows the read-only box")
        if shown_folder:
            check(controls.get((1137, "ComboBox"), ("",))[0] == shown_folder,
                  row + " opened in %r" % (controls.get((1137, "ComboBox")),))
        name = controls.get((1148, "Edit"), ("",))[0]
        check(name == shown_name.replace("{}", where), row + " shows the name %r" % name)
        state = session.state()
        check(not state["dialogEnabled"] and not state["mainEnabled"],
              row + " leaves a window enabled")
        wait_for("ticks behind the chooser", lambda: session.state()["ticks"] > state["ticks"] + 2)

        if typed == "Escape":
            session.key("Escape")
            wait_for("the chooser gone", lambda: session.ask("chooser") is None)
            state = session.state()
            check(state["shown"] and not state["reload"] and state["drawing"] == preset,
                  "cancelling the chooser changed %r" % state)
            check(session.focus_moves_to("ButtonPlimsek") == "ButtonPlimsek",
                  "the focus did not come back to Plimsek")
            continue
        if typed:
            session.key("ctrl+a")
            session.wine.display.run("xdotool", "type", "--delay", "15", typed)
        session.key("Return")
        state = session.closed()
        expected = taken.replace("{}", where)
        check(state["reload"] and state["drawing"] == expected,
              "%s: the dialog took %r, reload %s" % (row, state["drawing"], state["reload"]))
        session.ask("reset")
        session.show()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=["look", "use"])
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--session", required=True)
    parser.add_argument("--recorder", required=True)
    parser.add_argument("--help-document", required=True)
    parser.add_argument("--picture", required=True)
    args = parser.parse_args()
    if args.part == "look":
        test_main(lambda: look(args, bmp_pixels(args.picture)), args.session)
    else:
        test_main(lambda: use(args), args.session, args.recorder)


if __name__ == "__main__":
    main()
