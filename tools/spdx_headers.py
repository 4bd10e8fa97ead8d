#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Puts an "SPDX-License-Identifier: MIT" line at the head of every source, script and CMake file
of the tree (after a shebang line, where there is one), or with --check only lists the files that
lack it and fails when there are any. Run from anywhere: it works on the tree it lies in, less
.git, the build folders the tree ignores (build/, out/, caches) and any other build tree (a
folder with a CMakeCache.txt).

    tools/spdx_headers.py            # adds the line where it is missing; says which files
    tools/spdx_headers.py --check    # status 1 and the list, when a file lacks it
"""

import argparse
import os
import sys

IDENTIFIER = "SPDX-License-Identifier: MIT"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
C_FAMILY = (".cpp", ".hpp", ".c", ".h")
HASH_COMMENTED = (".py", ".sh", ".cmake", ".cmake.in")
SKIPPED = {".git", "build", "out", ".cache", "__pycache__"}
# Where the line may lie: after a shebang, and a little slack for a file that put it lower.
HEAD_LINES = 3


def comment_for(path):
    """The comment the line takes in this file, or None for a file that is none of the kinds."""
    name = os.path.basename(path)
    if name.endswith(C_FAMILY):
        return "// "
    if name.endswith(HASH_COMMENTED) or name == "CMakeLists.txt":
        return "# "
    if "." not in name:
        with open(path, "rb") as file:
            if file.read(2) == b"#!":  # a script without an extension
                return "# "
    return None


def files():
    for folder, subfolders, names in os.walk(ROOT):
        subfolders[:] = sorted(s for s in subfolders if s not in SKIPPED and not os.path.exists(
            os.path.join(folder, s, "CMakeCache.txt")))
        for name in sorted(names):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                comment = comment_for(path)
                if comment:
                    yield path, comment


def has_identifier(lines, comment):
    return any(line.strip() == comment + IDENTIFIER for line in lines[:HEAD_LINES])


def with_identifier(lines, comment):
    at = 1 if lines and lines[0].startswith("#!") else 0
    return lines[:at] + [comment + IDENTIFIER + "\n"] + lines[at:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="list the files without the line")
    check = parser.parse_args().check
    missing = []
    for path, comment in files():
        with open(path, encoding="utf-8") as file:
            lines = file.readlines()
        if has_identifier(lines, comment):
            continue
        missing.append(os.path.relpath(path, ROOT))
        if not check:
            with open(path, "w", encoding="utf-8") as file:
                file.writelines(with_identifier(lines, comment))
    if check and missing:
        print(f"without an {IDENTIFIER} line at the head (tools/spdx_headers.py adds it):",
              *missing, sep="\n  ", file=sys.stderr)
        return 1
    for path in missing:
        print("added to", path)
    return 0


sys.exit(main())
