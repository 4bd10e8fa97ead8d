# SPDX-License-Identifier: MIT
"""The placements the manual page gives as examples are those of the table in docs/viewer.md,
which the end-to-end placement test checks against the program: the same screen, window manager,
source and percentage, the same corner for each window. Usage: MANUAL_PAGE VIEWER_MD"""

import re
import subprocess
import sys

MINUS = "[-\u2212]"
NUMBER = MINUS + r"?\d+"


def number(text):
    return int(re.sub(MINUS, "-", text))


def rendered(page):
    text = subprocess.run(["mandoc", "-Tutf8", page], check=True, capture_output=True,
                          text=True).stdout
    # Bold and underline are drawn by overstriking; lines are filled.
    return " ".join(re.sub(".\b", "", text).split())


def page_examples(text):
    """{(screen, window manager, source, percent): (Original's corner, Bresenham's)}"""
    intro = re.search(r"For example, at (\d+) % with the window manager (\w+)", text)
    if not intro:
        sys.exit("the manual page gives no placement example")
    percent, manager = int(intro.group(1)), intro.group(2)
    examples = {}
    for match in re.finditer(rf"a (\d+)×(\d+) source on a (\d+)×(\d+) screen: “Original” at "
                             rf"({NUMBER}), ({NUMBER}) and “Bresenham” at ({NUMBER}), ({NUMBER})",
                             text):
        source, screen = match.group(1, 2), match.group(3, 4)
        corners = tuple(map(number, match.group(5, 6, 7, 8)))
        key = (tuple(map(int, screen)), manager, tuple(map(int, source)), percent)
        examples[key] = (corners[:2], corners[2:])
    if not examples:
        sys.exit("the manual page's placement example names no window's corner")
    return examples


def table(markdown):
    """The same mapping, from the table that follows "Measured from the X server"."""
    intro = re.search(r"Measured from the X server.*? at (\d+) %", markdown)
    if not intro:
        sys.exit("docs/viewer.md has no table of measured placements")
    percent = int(intro.group(1))
    rows = []
    for line in markdown[intro.end():].split("\n"):
        if line.startswith("|"):
            rows.append(line)
        elif rows:
            break
    cells = [[cell.strip() for cell in row.strip("|").split("|")] for row in rows]
    sources = [tuple(map(int, re.search(r"(\d+) × (\d+)", heading).groups()))
               for heading in cells[0][1:]]
    by_row = {}
    for row in cells[2:]:
        screen, _, manager = row[0].partition(", ")
        screen = tuple(map(int, re.match(r"(\d+) × (\d+)", screen).groups()))
        manager = "openbox" if manager == "openbox" else "none"
        by_row[screen, manager] = dict(zip(sources, row[1:]))

    def corners(screen, manager, source):
        cell = by_row[screen, manager][source]
        same_as = re.search(r"as on (\d+) × (\d+)", cell)
        if same_as:
            return corners(tuple(map(int, same_as.groups())), manager, source)
        windows = [re.search(rf'"{title}" ({NUMBER}), ({NUMBER})', cell)
                   for title in ("Original", "Bresenham")]
        return tuple((number(w.group(1)), number(w.group(2))) for w in windows)

    return {(screen, manager, source, percent): corners(screen, manager, source)
            for (screen, manager), row in by_row.items() for source in row}


def main(page, viewer_md):
    examples = page_examples(rendered(page))
    with open(viewer_md, encoding="utf-8") as markdown:
        measured = table(markdown.read())
    wrong = [f"{key}: the manual page says {corners}, docs/viewer.md {measured.get(key)}"
             for key, corners in examples.items() if measured.get(key) != corners]
    if wrong:
        sys.exit("\n".join(wrong))
    print(f"{len(examples)} placements of the manual page are docs/viewer.md's")


main(*sys.argv[1:])
