#!/usr/bin/env python3
"""Every Windows program and the installer carry a version resource, as
Explorer's Details and Add/Remove Programs read it: the product, the maker,
the version of the project and a description of each file of its own.

    win_version.py --prefix P --winprobe W --version 0.1.0 FILE=DESCRIPTION ...
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import WineSession, check, test_main  # noqa: E402


def expected(path, description, version):
    fields = {
        "fixed": version + ".0",
        "ProductName": "Plimsek",
        "CompanyName": "Velmar",
        "FileDescription": description,
        "FileVersion": version,
        "ProductVersion": version,
        "LegalCopyright": "Copyright 2026 Velmar",
    }
    if not path.endswith("-setup.exe"):  # NSIS names no original file
        fields["OriginalFilename"] = os.path.basename(path)
    return fields


def main():
    parser = argparse.ArgumentParser()
    for option in ("--prefix", "--winprobe"):
        parser.add_argument(option, required=True, type=os.path.abspath)
    parser.add_argument("--version", required=True)
    parser.add_argument("files", nargs="+", help="FILE=DESCRIPTION")
    args = parser.parse_args()
    programs = [(os.path.abspath(f.split("=", 1)[0]), f.split("=", 1)[1]) for f in args.files]

    def body():
        failures = []
        with WineSession(args.prefix) as wine:
            for path, description in programs:
                probe = wine.start(args.winprobe, "version", wine.windows_path(path))
                status = probe.wait(60)
                read = dict(line.split(" ", 1) for line in
                            wine.output(probe).replace("\r", "").splitlines() if " " in line)
                want = expected(path, description, args.version)
                wrong = {name: read.get(name) for name, value in want.items()
                         if read.get(name) != value}
                if status != 0 or wrong:
                    failures.append("%s (status %d): %r, not %r" % (
                        os.path.basename(path), status, wrong,
                        {name: want[name] for name in wrong}))
                print("%-22s %s" % (os.path.basename(path), "FAILED" if status or wrong else
                                    "%s, %s" % (read.get("fixed"), description)))
        check(not failures, "\n".join(failures))

    test_main(body, *(path for path, _ in programs))


if __name__ == "__main__":
    main()
