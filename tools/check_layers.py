#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that every include between the folders of scaling/src points down the layers.

The layers, top first: a file may include the installed headers (scaling/...) and files of its
own folder or of any folder below it, each named by its path from scaling/src.
"""
import pathlib
import re
import sys

LAYERS = ["entries", "dispatch", "reference", "plan", "kernels/sets", "kernels/forms", "kernels",
          "map", "walk"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(path: str) -> int:
    folder = path.rsplit("/", 1)[0] if "/" in path else ""
    return LAYERS.index(folder) if folder in LAYERS else -1


def main() -> int:
    src = pathlib.Path(__file__).resolve().parent.parent / "scaling" / "src"
    faults = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".cpp", ".hpp", ".def"):
            continue
        name = file.relative_to(src).as_posix()
        own = layer_of(name)
        if own < 0:
            faults.append(f"{name}: not in a layer ({', '.join(LAYERS)})")
            continue
        for included in INCLUDE.findall(file.read_text()):
            if included.startswith("scaling/"):
                continue  # the installed headers
            target = layer_of(included)
            if target < 0 or not (src / included).is_file():
                faults.append(f"{name}: includes {included}, which is no file of a layer")
            elif target < own:
                faults.append(f"{name}: includes {included}, a layer up ({LAYERS[target]})")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
