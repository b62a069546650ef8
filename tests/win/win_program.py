#!/usr/bin/env python3
"""Plimsek.exe under wine as a person uses it, on a display of its own, in
three parts, each in a wine session of its own so that they run side by side:

  first   nothing remembered: the default drawing full screen at the paced
          rate, the pointer hidden; Tab does nothing; a resize snaps back to
          full screen; another key opens the dialog over the running
          animation, where Escape does nothing; Escape ends the program with
          status 0 and the drawing's name written as FileName;
  dialog  a drawing that is not there chosen in the dialog: the reload fails
          in an error box and the animation goes on behind it; Ctrl+Tab, Alt,
          F10 and Shift open the dialog, with the pointer shown over it and
          hidden again after; the name that failed is written;
  frames  a small drawing remembered: every frame on the screen is
          plimsek-inspect's picture of the same drawing at one position,
          pixel for pixel, the positions growing by three entries a slow tick
          and starting over, the frame at the end of a cycle the whole
          drawing; the session's end stops it, the name written.
"""

import argparse
import os
import queue
import re
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import (WineSession, Failure, check, wait_for, test_main, text_data,  # noqa: E402
                          REG_EXPAND_SZ, REG_SZ)
from xsession import Frames  # noqa: E402

MAIN = "Tandrel"  # the main window's caption, as xdotool finds it
KEY = r"Software\Velmar\Plimsek"


def start(wine, program):
    process = wine.start(program, debug="+msgbox")
    wait_for("the main window", lambda: wine.display.window(MAIN) or process.poll() is not None)
    check(process.poll() is None, "the program ended at start:\n" + wine.output(process))
    return process


def ended(process, what, timeout=10):
    try:
        status = process.wait(timeout)
    except Exception:
        raise Failure("the program did not end " + what)
    check(status == 0, "the program ended %s with status %d" % (what, status))


def shown_at(frames, drawing, minimum=0, timeout=10, skipped=None):
    """Waits for a screenshot that shows a frame of the drawing at the minimum
    position or later (outside the skipped rectangle); that position and the
    screenshot's time."""
    def attempt():
        path, taken = frames.shot()
        progress = frames.progress_shown(path, drawing, skipped)
        return (progress, taken) if progress is not None and progress >= minimum else None
    return wait_for("a frame of " + os.path.basename(drawing), attempt, timeout, 0.2)


class ShotsInTurn:
    """Screenshots taken one after another on a thread of their own until
    stopped, handed out in turn as (path, begun, done)."""

    def __init__(self, frames):
        self.frames = frames
        self.taken = queue.Queue()
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stopping.is_set():
            path, begun = self.frames.shot()
            self.taken.put((path, begun, time.monotonic()))

    def next(self):
        return self.taken.get(timeout=30)

    def stop(self):
        self.stopping.set()
        self.thread.join(30)


def dialog_window(display):
    """The information dialog, which has no caption text: the window at (70, 70),
    as (X window ID, (x, y, width, height))."""
    for wid in display.run("xdotool", "search", "--onlyvisible", "--name", "").split():
        geometry = display.run("xdotool", "getwindowgeometry", wid, check_status=False)
        where = re.search(r"Position: (-?\d+),(-?\d+)", geometry)
        size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
        if where and size and (int(where[1]), int(where[2])) == (70, 70):
            return wid, (70, 70, int(size[1]), int(size[2]))
    return None


def dialog_of(display):
    found = dialog_window(display)
    return found and found[1]


def first_run(args, wine, frames):
    default = os.path.join(os.path.dirname(args.program), "1.dxf")
    process = start(wine, args.program)
    wait_for("full screen",
             lambda: (wine.display.window(MAIN) or ())[2:] == (0, 0, wine.width, wine.height))
    check(frames.pointer() == "hidden", "the pointer shows over the drawing")

    # 3 entries a tick, a tick every 150 ms while 100 or more remain. Each
    # screenshot may be up to a tick from its frame; over 4 s that still tells
    # 20 a second from the 15 of the design interval or the 10 of the slow pace.
    p1, t1 = shown_at(frames, default, minimum=3)
    time.sleep(4.0)
    p2, t2 = shown_at(frames, default)
    rate = (p2 - p1) / (t2 - t1)
    print("default drawing shown at %d, then %d: %.1f entries a second" % (p1, p2, rate))
    check(17 <= rate <= 23, "not 20 entries a second: %.1f" % rate)

    wine.display.key("Tab")
    p3, _ = shown_at(frames, default, minimum=p2 + 6)
    check([w[1] for w in wine.display.windows()] == [MAIN], "Tab did more than nothing")
    check(process.poll() is None, "Tab ended the program")

    # Any change of its size puts it back, and the frame fits the screen again.
    probe = wine.start(args.winprobe, "resize", "500", "400")
    check(probe.wait(20) == 0, "winprobe failed: " + wine.output(probe))
    placed = wine.output(probe).split()
    check(placed == ["0", "0", str(wine.width), str(wine.height)],
          "a resize left the window at %s" % placed)
    p4, _ = shown_at(frames, default, minimum=p3 + 6)
    # So does a new screen mode or density, which no resize of its own announces.
    for change in ("display", "dpi"):
        probe = wine.start(args.winprobe, "monitor", change)
        check(probe.wait(20) == 0, "winprobe failed: " + wine.output(probe))
        placed = wine.output(probe).split()
        check(placed == ["0", "0", str(wine.width), str(wine.height)],
              "a new screen %s left the window at %s" % (change, placed))
    # Its own pixels on every monitor, each of its own density. Wine keeps a
    # window's awareness without its version, so version 2 shows as per monitor.
    probe = wine.start(args.winprobe, "awareness", "Velmar.Plimsek.TfrmGL")
    check(probe.wait(20) == 0, "winprobe failed: " + wine.output(probe))
    check(wine.output(probe).strip() in ("permonitorv2", "permonitor"),
          "the program is DPI-aware as %s" % wine.output(probe).strip())

    wine.display.key("a")
    window, dialog = wait_for("the information dialog", lambda: dialog_window(wine.display))
    shown_at(frames, default, minimum=p4 + 6, skipped=dialog)
    check(process.poll() is None, "a key ended the program")
    # Escape does nothing in the dialog; its OK closes it, and then Escape ends the program.
    # Both go out once the dialog has the keyboard: on a fast machine it shows before wine
    # has moved the keyboard to it.
    wine.press_in(window, "Escape")
    time.sleep(0.5)
    check(dialog_of(wine.display) is not None, "Escape closed the dialog")
    wine.press_in(window, "Return")
    wait_for("the dialog closed", lambda: dialog_of(wine.display) is None)

    wine.display.key("Escape")
    ended(process, "on Escape")
    check(wine.box_texts(process) == [], "error boxes: %s" % wine.box_texts(process))
    wine.stop()
    written = (wine.registry(KEY) or {}).get("FileName")
    check(written == (REG_SZ, wine.windows_path(default)),
          "FileName written as %r, not the default drawing" % (written,))
    print("Escape ended the first run; FileName is %s" % written[1])


def dialog_over_the_animation(args, wine, frames):
    default = os.path.join(os.path.dirname(args.program), "1.dxf")
    process = start(wine, args.program)
    wait_for("full screen",
             lambda: (wine.display.window(MAIN) or ())[2:] == (0, 0, wine.width, wine.height))
    # A drawing that is not there, typed into the chooser: the reload at the
    # next tick fails in an error box, and the animation goes on behind it.
    gone = wine.windows_path(os.path.join(wine.folder, "gone.dxf"))
    wine.display.key("a")
    window, _ = wait_for("the dialog", lambda: dialog_window(wine.display))
    wine.press_in(window, "shift+Tab")  # from OK back round to Plimsek
    wine.display.key("Return")
    chooser = wait_for("the chooser", lambda: wine.display.window("Open"))
    wine.press_in(chooser[0], "ctrl+a")
    wine.display.type(gone)
    wine.display.key("Return")
    box = wait_for("the error box", lambda: wine.display.window("Plimsek"))
    skipped = box[2:]
    p1, t1 = shown_at(frames, default, skipped=skipped)
    p2, t2 = shown_at(frames, default, minimum=p1 + 9, skipped=skipped)
    print("behind the error box the drawing went on from %d to %d in %.1f s"
          % (p1, p2, t2 - t1))
    wine.press_in(box[0], "Return")
    wait_for("the box closed", lambda: wine.display.window("Plimsek") is None)
    shown_at(frames, default, minimum=p2 + 3)

    # Keys that Windows sends as system keys, and modifiers, open it too.
    for key in ("ctrl+Tab", "alt", "F10", "shift"):
        wine.display.key(key)
        window, _ = wait_for("the dialog on " + key, lambda: dialog_window(wine.display))
        check(frames.pointer() == "shown", "no pointer over the dialog opened by " + key)
        # Whatever has the focus by now (Ctrl+Tab's Tab moves it), Alt+F4 closes it.
        wine.press_in(window, "alt+F4")
        wait_for("the dialog closed", lambda: dialog_of(wine.display) is None)
        wait_for("the pointer hidden again", lambda: frames.pointer() == "hidden", 3)
    print("Ctrl+Tab, Alt, F10 and Shift open the dialog, the pointer shown over it")

    wine.display.key("Escape")
    ended(process, "on Escape after the failed reload")
    check(wine.box_texts(process) == ["File not found."],
          "error boxes: %s" % wine.box_texts(process))
    written = wine.export(KEY).get("FileName")
    check(written == (REG_SZ, gone), "FileName written as %r, not the name that failed"
          % (written,))
    print("the name that failed is written: %s" % gone)


def small_drawing(args, wine, frames):
    # Planted as expandable text: the exit writes it back as plain text.
    wine.plant(KEY, {"FileName": (REG_EXPAND_SZ, text_data(wine.windows_path(args.drawing)))})
    process = start(wine, args.program)
    last = frames.entries(args.drawing) // 3 * 3
    positions = range(0, last + 1, 3)
    whole = frames.picture(args.drawing, frames.entries(args.drawing))

    # The frames are watched, not raced: screenshots come one after another
    # from a thread of their own while they are told apart here, for as long
    # as it takes to see each step of the cycle happen at least once and the
    # cycle start over twice. A busy machine misses some frames; what is seen
    # must still be the positions in their order, skipping but never going back
    # except to start over.
    steps = {p: (p + 3 if p < last else 0) for p in positions}
    watch = ShotsInTurn(frames)
    seen = []  # (position, shown no later than, shown no earlier than), as it changed
    stepped = set()
    cycles = 0  # times it started over since the first start seen
    starts = []  # (cycles before it, bounds) of each start of a cycle seen happen
    checked_whole = False
    deadline = time.monotonic() + 45.0
    try:
        previous = None
        while True:
            check(time.monotonic() < deadline,
                  "not each step and two new cycles seen in 45 s: %s, steps %s"
                  % ([p for p, _, _ in seen], sorted(stepped)))
            shot, taken, done = watch.next()
            tried = sorted(positions, key=lambda p: (p != (seen[-1][0] if seen else 3), p))
            shown = next((p for p in tried
                          if frames.compare(shot, frames.picture(args.drawing, p))[0] == 0), None)
            check(shown is not None, "a frame that is no position of %s (%s)"
                  % (args.drawing, shot))
            if shown == last and not checked_whole:
                check(frames.compare(shot, whole)[0] == 0,
                      "the cycle's last frame is not the drawing")
                checked_whole = True
            if seen and seen[-1][0] != shown:
                before = seen[-1][0]
                check(shown > before or shown in (0, 3), "%d followed %d" % (shown, before))
                if shown < before:
                    cycles += 1
                if steps[before] == shown:
                    stepped.add(before)
                # The frame changed after the shot before this one began and
                # before this one was done.
                if shown == 3 and before == 0:
                    starts.append((cycles, (previous[1], done)))
            if not seen or seen[-1][0] != shown:
                seen.append((shown, taken, done))
            previous = (shot, taken, done)
            if (checked_whole and stepped == set(positions) and len(starts) >= 2
                    and starts[-1][0] - starts[0][0] >= 2):
                break
    finally:
        watch.stop()
    print("positions shown in turn: %s" % [p for p, _, _ in seen])
    # A slow tick (300 ms) with fewer than 100 to go: between the first and the
    # last start seen, as closely as the screenshots on either side tell them.
    (first_cycles, (first_low, first_high)), (last_cycles, (last_low, last_high)) = \
        starts[0], starts[-1]
    between = last_cycles - first_cycles
    shortest = (last_low - first_high) / between
    longest = (last_high - first_low) / between
    ticks = len(positions)
    print("a cycle of %d ticks took %.2f to %.2f s, over %d cycles"
          % (ticks, shortest, longest, between))
    check(shortest - 0.15 < 0.3 * ticks < longest + 0.15,
          "not 300 ms a tick: %.2f to %.2f s a cycle" % (shortest, longest))

    wine.start("wineboot", "--end-session").wait(30)
    ended(process, "with the session")
    written = wine.export(KEY).get("FileName")
    check(written == (REG_SZ, wine.windows_path(args.drawing)),
          "the session's end did not write FileName: %r" % (written,))
    print("the session's end ended it; FileName written")


PARTS = {"first": first_run, "dialog": dialog_over_the_animation, "frames": small_drawing}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=sorted(PARTS))
    for option in ("--prefix", "--program", "--winprobe", "--inspect", "--probe", "--drawing"):
        parser.add_argument(option, required=True, type=os.path.abspath)
    args = parser.parse_args()

    def body():
        with WineSession(args.prefix) as wine:
            PARTS[args.part](args, wine, Frames(wine.display, args.inspect, args.probe,
                                                wine.folder))

    test_main(body, args.inspect, args.probe)


if __name__ == "__main__":
    main()
