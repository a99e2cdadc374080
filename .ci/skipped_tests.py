#!/usr/bin/env python3
"""skipped_tests.py JUNIT... - prints each test CTest skipped, with the reasons in its output.

Reasons are QTest's "SKIP   :" lines, a shell test's "SKIP:" line and GoogleTest's skipped
cases with their messages; a test without any shows CTest's own reason.
"""
import re
import sys
import xml.etree.ElementTree as ET

GTEST_SKIPPED = re.compile(r"^\[  SKIPPED \] (\S+) \(")
GTEST_SKIP_AT = re.compile(r": Skipped$")


def reasons(output):
    found, message = [], None
    for line in output.splitlines():
        if line.startswith("SKIP"):
            found.append(line)
        elif GTEST_SKIP_AT.search(line):
            message = []
        elif (case := GTEST_SKIPPED.match(line)) and message is not None:
            found.append(f"[  SKIPPED ] {case.group(1)}: {' '.join(message).strip()}")
            message = None
        elif message is not None:
            message.append(line)
    return found


def main(paths):
    print("Skipped tests:")
    count = 0
    for path in paths:
        for case in ET.parse(path).getroot().iter("testcase"):
            skipped = case.find("skipped")
            if skipped is None:
                continue
            count += 1
            print(f"  {path}: {case.get('name')}")
            for line in reasons(case.findtext("system-out") or "") or [skipped.get("message", "")]:
                print(f"    {line}")
    if count == 0:
        print("  none")


if __name__ == "__main__":
    main(sys.argv[1:])
