"""The installed display mode under MATE's screen saver, as a MATE user gets
it: a user of its own (created here, as the test runs as root), its own D-Bus
session (dbus-run-session) and X server. MATE's screen saver finds display
modes through the menu of applications/screensavers/ and runs only those in
the folders it knows (/usr/libexec/xscreensaver among them), so it needs the
installed package: a staged install elsewhere would never be run.

Plimsek is chosen as a user chooses it (gsettings: mode single, its theme);
activation must show the default drawing, frame for frame as plimsek-inspect
draws it, and deactivation must end the display mode.
"""

import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile

from xsession import XDisplay, Frames, Failure, check, wait_for  # noqa: E402

THEME = "screensavers-plimsek-saver"
SAVER = "/usr/libexec/xscreensaver/plimsek-saver"


def processes_of(uid):
    """(pid, command line) of every process the user runs."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.stat("/proc/" + entry).st_uid != uid:
                continue
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue  # gone meanwhile
        found.append((int(entry), command))
    return found


class User:
    """A user of the test's own, removed with its home and processes at the end."""

    def __init__(self):
        self.name = "plimsek-mate-%d" % os.getpid()

    def __enter__(self):
        subprocess.run(["useradd", "--create-home", "--user-group", "--shell", "/bin/sh",
                        self.name], check=True, capture_output=True)
        entry = pwd.getpwnam(self.name)
        self.uid, self.gid, self.home = entry.pw_uid, entry.pw_gid, entry.pw_dir
        self.runtime = tempfile.mkdtemp(prefix="plimsek-mate-run-")
        os.chown(self.runtime, self.uid, self.gid)
        os.chmod(self.runtime, 0o700)
        return self

    def __exit__(self, *exc):
        # Only processes this test started run as this user.
        for pid, _ in processes_of(self.uid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        wait_for("the test user's processes to end", lambda: not processes_of(self.uid), 10)
        subprocess.run(["userdel", "--remove", self.name], capture_output=True)
        shutil.rmtree(self.runtime, ignore_errors=True)

    def env(self, display, bus=None):
        env = {"HOME": self.home, "USER": self.name, "LOGNAME": self.name,
               "PATH": "/usr/local/bin:/usr/bin:/bin", "DISPLAY": display.env["DISPLAY"],
               "XDG_RUNTIME_DIR": self.runtime, "XDG_CURRENT_DESKTOP": "MATE",
               "LANG": "C.UTF-8"}
        if bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus
        return env

    def popen(self, args, env, **kwargs):
        return subprocess.Popen(args, env=env, user=self.uid, group=self.gid, extra_groups=[],
                                cwd=self.home, **kwargs)

    def run(self, args, env):
        done = subprocess.run(args, env=env, user=self.uid, group=self.gid, extra_groups=[],
                              cwd=self.home, capture_output=True, text=True, timeout=20)
        if done.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(args), done.stderr.strip()))
        return done.stdout


def saver_running(uid):
    return [pid for pid, command in processes_of(uid) if command.startswith(SAVER + " ")]


def shows_under_mate(inspect, probe, drawing):
    check(shutil.which("mate-screensaver"), "mate-screensaver is not installed "
          "(scripts/setup --test installs it)")
    with User() as user, XDisplay(640, 480) as display, \
            tempfile.TemporaryDirectory(prefix="plimsek-mate-") as folder:
        # The session lasts as long as the shell it runs, which only tells its address.
        session = user.popen(["dbus-run-session", "--", "sh", "-c",
                              'echo "$DBUS_SESSION_BUS_ADDRESS"; exec sleep 600'],
                             user.env(display), stdout=subprocess.PIPE, text=True,
                             stderr=subprocess.DEVNULL)  # the bus's log of its services
        screensaver = None
        try:
            bus = session.stdout.readline().strip()
            check(bus, "dbus-run-session gave no address")
            env = user.env(display, bus)
            for key, value in (("mode", "single"), ("themes", "['%s']" % THEME),
                               ("lock-enabled", "false"), ("idle-activation-enabled", "false")):
                user.run(["gsettings", "set", "org.mate.screensaver", key, value], env)

            log_path = os.path.join(folder, "mate-screensaver.log")
            with open(log_path, "w") as log:
                os.chmod(log_path, 0o666)
                screensaver = user.popen(["mate-screensaver", "--no-daemon", "--debug"], env,
                                         stdout=log, stderr=subprocess.STDOUT)

            def log():
                with open(log_path, errors="replace") as f:
                    return f.read()

            def answers():
                return subprocess.run(["mate-screensaver-command", "--query"], env=env,
                                      user=user.uid, group=user.gid, extra_groups=[],
                                      capture_output=True).returncode == 0
            wait_for("mate-screensaver on the session bus", answers, 20, 0.2)

            user.run(["mate-screensaver-command", "--activate"], env)
            # Its theme list is the menu the preferences show; the job names the
            # command it found there for Plimsek's entry.
            command = wait_for("mate-screensaver to choose a display mode", lambda: re.search(
                r"Setting command for job: '([^']*)'", log()), 20, 0.2)[1]
            check(command == SAVER + " --root",
                  "mate-screensaver chose %r for %s:\n%s" % (command, THEME, log()))
            pid = wait_for("the display mode to start", lambda: saver_running(user.uid), 20)[0]
            print("mate-screensaver lists Plimsek and runs %s (pid %d)" % (command, pid))

            frames = Frames(display, inspect, probe, folder)

            def drawn():
                shot, _ = frames.shot()
                progress = frames.progress_shown(shot, drawing)
                return progress if progress and progress >= 3 else None
            progress = wait_for("the drawing under mate-screensaver", drawn, 30, 0.3)
            print("activated, it shows %s full screen, at entry %d" % (drawing, progress))

            user.run(["mate-screensaver-command", "--deactivate"], env)
            wait_for("the display mode to end on deactivation",
                     lambda: not saver_running(user.uid), 10, 0.1)
            print("deactivated, the display mode has ended")
        except Failure as failure:
            if screensaver is not None:
                raise Failure("%s\nmate-screensaver's log:\n%s" % (failure, log())) from None
            raise
        finally:
            for process in (screensaver, session):
                if process is not None and process.poll() is None:
                    process.terminate()
                    try:
                        process.wait(10)
                    except subprocess.TimeoutExpired:
                        process.kill()
                        process.wait()
