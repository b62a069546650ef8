#!/usr/bin/env python3
"""CHANGELOG.md is where a release is written; debian/changelog, the AppStream
metainfo's <releases> and the project's version in CMakeLists.txt must list
the same releases, newest first, with the same dates.
"""

import argparse
import datetime
import email.utils
import re
import sys
import xml.etree.ElementTree as ET


def changelog_md(path):
    with open(path, encoding="utf-8") as f:
        return [(v, d) for v, d in re.findall(r"^## (\S+) \((\d{4}-\d{2}-\d{2})\)$", f.read(), re.M)]


def debian_changelog(path):
    """Each entry's upstream version (the Debian revision dropped) and its date in UTC."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    versions = re.findall(r"^\S+ \(([^)]+)\) ", text, re.M)
    dates = re.findall(r"^ -- .+?  (.+)$", text, re.M)
    if len(versions) != len(dates):
        raise SystemExit("%s: %d entries but %d trailer lines" % (path, len(versions), len(dates)))
    releases = []
    for version, date in zip(versions, dates):
        upstream = version.split(":", 1)[-1].rsplit("-", 1)[0]
        when = email.utils.parsedate_to_datetime(date)
        releases.append((upstream, when.astimezone(datetime.timezone.utc).strftime("%Y-%m-%d")))
    # One Debian revision after another of the same release is one release.
    merged = []
    for release in releases:
        if not merged or merged[-1][0] != release[0]:
            merged.append(release)
    return merged


def metainfo(path):
    root = ET.parse(path).getroot()
    return [(r.get("version"), r.get("date")) for r in root.iter("release")]


def project_version(path):
    with open(path, encoding="utf-8") as f:
        found = re.search(r"^project\(\S+ VERSION (\S+)", f.read(), re.M)
    return found.group(1) if found else None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", required=True, help="the source tree")
    args = parser.parse_args()
    top = args.source
    written = changelog_md(top + "/CHANGELOG.md")
    if not written:
        print("CHANGELOG.md lists no release as '## VERSION (YYYY-MM-DD)'")
        return 1
    failures = []
    for name, listed in (("debian/changelog", debian_changelog(top + "/debian/changelog")),
                         ("the metainfo's <releases>",
                          metainfo(top + "/packaging/test.velmar.plimsek.metainfo.xml"))):
        if listed != written:
            failures.append("%s lists %r, CHANGELOG.md %r" % (name, listed, written))
    version = project_version(top + "/CMakeLists.txt")
    if version != written[0][0]:
        failures.append("CMakeLists.txt's project version is %s, the newest release %s"
                        % (version, written[0][0]))
    for failure in failures:
        print(failure)
    if not failures:
        print("releases, newest first: %s" % ", ".join("%s (%s)" % r for r in written))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
