#!/usr/bin/env python3
"""The built program as a person uses it, on a display of its own.

First run: the default drawing full screen at the paced rate, pointer hidden;
a key opens the dialog and the animation goes on behind it; Escape there does
nothing; the picture button, a path typed into the chooser and Return switch
the drawing without resetting the position; "Закрыть" ends the program and the
choice is written. Second run: the chosen drawing. Third run, the chosen
drawing gone: the error box, and the program runs on until Escape ends it with
status 0 and the setting written.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import (XDisplay, Frames, Failure, check, wait_for, program_env, remembered,
                      scratch)  # noqa: E402

MAIN = "Tandrel"  # the main window's title, as xdotool finds it


RUNNING = []


def start(program, env, display, first=MAIN):
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL)
    RUNNING.append(process)
    wait_for(first, lambda: display.window(first) or process.poll() is not None)
    check(process.poll() is None, "the program ended at start")
    return process


def ended(process, what, timeout=10):
    try:
        status = process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end " + what)
    check(status == 0, "the program ended %s with status %d" % (what, status))


def dialog_of(display):
    """The information dialog: the program's small window at (70, 70)."""
    return next((w for w in display.windows() if w[1] != MAIN and (w[2], w[3]) == (70, 70)),
                None)


def shown_at(frames, drawing, skipped=None, timeout=10, minimum=0):
    """Waits for a screenshot that shows a frame of the drawing at the minimum
    position or later; that position and the screenshot's time."""
    def attempt():
        path, taken = frames.shot()
        progress = frames.progress_shown(path, drawing, skipped)
        return (progress, taken) if progress is not None and progress >= minimum else None
    return wait_for("a frame of " + os.path.basename(drawing), attempt, timeout, 0.2)


def first_run(args, display, frames, env, home, default, other):
    check(remembered(home) is None, "a setting before the first run")
    process = start(args.program, env, display)
    wait_for("full screen", lambda: display.window(MAIN)[2:] == (0, 0, 800, 600))
    check(frames.pointer() == "hidden", "the pointer shows over the drawing")

    # The paced rate: 3 entries a tick, a tick every 150 ms while 100 or more
    # remain. Each screenshot may be up to a tick from its frame; over 4 s that
    # still tells 20 a second from the 15 of the design interval or the 10 of
    # the slow pace.
    p1, t1 = shown_at(frames, default, minimum=3)
    time.sleep(4.0)
    p2, t2 = shown_at(frames, default)
    rate = (p2 - p1) / (t2 - t1)
    print("default drawing shown at %d, then %d: %.1f entries a second" % (p1, p2, rate))
    check(17 <= rate <= 23, "not 20 entries a second: %.1f" % rate)

    display.key("a")
    dialog = wait_for("the information dialog", lambda: dialog_of(display))
    check(frames.pointer() == "shown", "no pointer over the dialog")
    behind = dialog[2:]
    p3, _ = shown_at(frames, default, behind)
    time.sleep(1.0)
    p4, _ = shown_at(frames, default, behind)
    print("behind the dialog: %d, then %d" % (p3, p4))
    check(p4 > p3 >= p2, "the animation stopped behind the dialog")

    display.key("Escape")
    time.sleep(0.8)
    check(dialog_of(display) is not None and process.poll() is None,
          "Escape in the dialog did something")

    # OK has the focus; the picture button is the fourth in tab order.
    display.key("Tab", "Tab", "Tab", "space")
    chooser = wait_for("the file chooser",
                       lambda: next((w for w in display.windows()
                                     if w[1] != MAIN and w[0] != dialog[0]), None))
    print("chooser:", chooser[1])
    display.key("ctrl+a")
    display.type(other)
    before, _ = shown_at(frames, default, chooser[2:])
    display.key("Return")
    wait_for("the dialog to close", lambda: dialog_of(display) is None)
    progress, _ = shown_at(frames, other)
    print("chosen drawing shown at %d (old one was at %d)" % (progress, before))
    check(progress >= before, "the reload reset the animation position")
    check(frames.pointer() == "hidden", "the pointer shows again after the dialog")

    # The focus stays on the picture button; "Закрыть" is the one before it.
    display.key("a")
    wait_for("the information dialog again", lambda: dialog_of(display))
    display.key("shift+Tab", "space")
    ended(process, "after Закрыть")
    check(remembered(home) == other, "setting after Закрыть: %r" % remembered(home))


def second_run(args, display, frames, env, home, other):
    process = start(args.program, env, display)
    progress, _ = shown_at(frames, other, minimum=3)
    print("next start shows the chosen drawing, at %d" % progress)
    display.key("Escape")
    ended(process, "on Escape")
    check(remembered(home) == other, "setting after Escape: %r" % remembered(home))


def missing_run(args, display, frames, env, home, other):
    os.remove(other)
    # The main window's creation shows the error box before the window itself.
    process = start(args.program, env, display, first="Plimsek")
    box = display.window("Plimsek")
    print("error box:", box)
    display.key("Return")
    wait_for("the error box to close", lambda: display.window("Plimsek") is None)
    wait_for("the main window after the error box", lambda: display.window(MAIN))
    time.sleep(0.5)
    check(process.poll() is None and display.window(MAIN) is not None,
          "the program did not run on after the error box")
    path, _ = frames.shot()
    check(frames.compare(path, path)[1] == 0, "something is drawn without a drawing")
    display.key("Escape")
    ended(process, "on Escape after the error")
    check(remembered(home) == other, "setting after a missing drawing: %r" % remembered(home))


def main():
    parser = argparse.ArgumentParser()
    for option in ("--program", "--inspect", "--probe", "--other-drawing"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    default = os.path.join(os.path.dirname(os.path.realpath(args.program)), "1.dxf")
    started = time.monotonic()
    with scratch() as folder, XDisplay() as display:
        home = os.path.join(folder, "home")
        os.makedirs(home)
        # A copy, so that the third run can find it gone.
        other = os.path.join(folder, "chosen.dxf")
        shutil.copyfile(args.other_drawing, other)
        env = program_env(display, home)
        frames = Frames(display, args.inspect, args.probe, folder)
        try:
            first_run(args, display, frames, env, home, default, other)
            second_run(args, display, frames, env, home, other)
            missing_run(args, display, frames, env, home, other)
        except Failure as failure:
            kept = os.environ.get("PLIMSEK_E2E_KEEP")
            if kept:
                shutil.copytree(folder, kept, dirs_exist_ok=True)
            print("FAIL:", failure)
            return 1
        finally:
            for process in RUNNING:
                if process.poll() is None:
                    process.kill()
                    process.wait()
    print("passed in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
