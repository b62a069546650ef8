#!/usr/bin/env python3
"""plimsek-inspect.exe under wine prints what the Linux build prints: the
summaries, the tables and the messages for the drawing fixtures and a missing
file, and ends with the same status. Its CR LF line ends (the C runtime's text
mode) are read as LF.

Where the two systems give a file's open a different error, each tells its
own: the messages follow the system's error code, Windows' for the Windows
build, errno's for the Linux build. Those names are checked on their own."""

import argparse
import glob
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import WineSession, check, test_main  # noqa: E402

# A relative name, what the Linux build says of it and what the Windows build says.
PLATFORM_TEXTS = [
    ("bad<name>.dxf", "File not found.", "I/O error 123."),  # ERROR_INVALID_NAME
    (".", "File access denied.", "File access denied."),  # a folder, refused alike
    ("NUL", "File not found.", "File access denied."),  # Windows' null device, refused
]


def main():
    parser = argparse.ArgumentParser()
    for option in ("--prefix", "--exe", "--host-inspect", "--fixtures"):
        parser.add_argument(option, required=True, type=os.path.abspath)
    args = parser.parse_args()

    def body():
        # Relative names, as a user types them, the same on both systems.
        top = os.path.dirname(os.path.abspath(args.fixtures))
        files = sorted(os.path.relpath(f, top) for f in glob.glob(args.fixtures + "/*.dxf"))
        files.append(os.path.join(os.path.basename(args.fixtures), "missing.dxf"))
        with WineSession(args.prefix) as wine:
            for what, options in (("the summary", []), ("the tables", ["--table"])):
                linux = subprocess.run([args.host_inspect, *options, *files], cwd=top,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                process = wine.start(args.exe, *options, *files, cwd=top)
                status = process.wait(60)
                printed = wine.output(process).replace("\r", "")
                expected = linux.stdout.decode()
                check((printed, status) == (expected, linux.returncode),
                      "the Windows build prints otherwise for %s (status %d, not %d):\n%s"
                      % (what, status, linux.returncode, first_difference(expected, printed)))
            for name, on_linux, on_windows in PLATFORM_TEXTS:
                linux = subprocess.run([args.host_inspect, name], cwd=args.fixtures,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                process = wine.start(args.exe, name, cwd=args.fixtures)
                status = process.wait(60)
                printed = wine.output(process).replace("\r", "")
                for system, text, said, ended in (("Linux", on_linux, linux.stdout.decode(),
                                                   linux.returncode),
                                                  ("Windows", on_windows, printed, status)):
                    check("not loaded: " + text in said and ended == 1,
                          "the %s build says of %s (status %d):\n%s" % (system, name, ended, said))
        print("The Windows build prints the same as the Linux build for %d drawings, and each"
              " its own system's message for %d names" % (len(files) - 1, len(PLATFORM_TEXTS)))

    test_main(body, args.host_inspect)


def first_difference(expected, printed):
    for number, (a, b) in enumerate(zip(expected.splitlines(), printed.splitlines()), 1):
        if a != b:
            return "line %d: %r, not %r" % (number, b, a)
    return "%d lines, not %d" % (len(printed.splitlines()), len(expected.splitlines()))


if __name__ == "__main__":
    main()
