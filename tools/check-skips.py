#!/usr/bin/env python3
"""Lists the tests that a ctest run skipped, from its JUnit file (ctest --output-junit).

On a CI machine (CI=true) every peer is installed, so a skip means a broken set-up: any skipped test that
tests/README.md does not name under "Tests that may skip" fails the run. Elsewhere the skipped tests are
listed, with the reason each gave, and the run is not failed.

Usage: tools/check-skips.py JUNIT.xml...
"""
import fnmatch
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def allowed_patterns():
    """The test names (shell patterns) listed in tests/README.md's section of tests that may skip."""
    with open(os.path.join(ROOT, "tests", "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    section = re.search(r"^## Tests that may skip\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    if not section:
        return []
    return re.findall(r"^- `([^`]+)`", section.group(1), re.M)


def skipped(path):
    """(name, reason) of every test the file reports as skipped or not run."""
    found = []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        mark = case.find("skipped")
        if mark is not None or case.get("status") in ("notrun", "disabled"):
            reason = (mark.get("message") if mark is not None else None) or ""
            output = case.findtext("system-out") or ""
            # What the test said: a script's "skipped: ..." line, or the line after GoogleTest's "Skipped".
            said = re.findall(r"^skipped: [^\n]*", output, re.M) or re.findall(r": Skipped\n([^\n]*)", output)
            found.append((case.get("name"), said[-1].strip() if said else reason))
    return found


def main(files):
    on_ci = os.environ.get("CI") == "true"
    patterns = allowed_patterns()
    unexpected = 0
    for path in files:
        for name, reason in skipped(path):
            allowed = any(fnmatch.fnmatchcase(name, p) for p in patterns)
            if on_ci and not allowed:
                unexpected += 1
                print(f"FAIL: skipped on a CI machine: {name}: {reason}")
            else:
                print(f"skipped: {name}: {reason}")
    if unexpected:
        print(f"{unexpected} tests skipped that tests/README.md does not allow to skip")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
