#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The placement and pitch sweeps of one scaling_bench JSON run as Markdown tables.

    python3 bench/placement_report.py RUN.json --table TABLE.md

placement/<contender>/<size>/<offset>: a plane at 100 %, the target `offset` bytes past the source
modulo 4096; every offset against the best of its contender. pitch/<contender>/<source>/<width>:
500 % in height with rows of `width` bytes; nanoseconds per output sample, the rows just past 4096
against the neighbours clear of it (4136 and 4160).
"""
import argparse
import json
from collections import OrderedDict

from report import GOALS, in_registration_order, load_goals, verdict

UNIT_TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
NEIGHBOURS = (4136, 4160)


def medians(run):
    """{name: benchmark entry}, the median aggregates where there are any."""
    benchmarks = run["benchmarks"]
    has_aggregates = any(b.get("run_type") == "aggregate" for b in benchmarks)
    entries = OrderedDict()
    for b in in_registration_order(benchmarks):
        if has_aggregates and (b.get("run_type") != "aggregate" or
                               b.get("aggregate_name") != "median"):
            continue
        if b.get("error_occurred"):
            continue
        entries[b["run_name"] if has_aggregates else b["name"]] = b
    return entries


def collect(entries, kind):
    """rows[(size, last)][contender] = entry, for names kind/contender/size/last."""
    rows, contenders = OrderedDict(), []
    for name, entry in entries.items():
        parts = name.split("/")
        if len(parts) != 4 or parts[0] != kind:
            continue
        _, contender, size, last = parts
        rows.setdefault((size, int(last)), OrderedDict())[contender] = entry
        if contender not in contenders:
            contenders.append(contender)
    return rows, contenders


def microseconds(entry):
    return entry["real_time"] * UNIT_TO_US[entry.get("time_unit", "ns")]


def ns_per_sample(entry):
    return 1e9 / entry["items_per_second"]


def short(contender):
    return contender.replace("scalePlane:", "")


def placement_lines(entries, goal):
    rows, contenders = collect(entries, "placement")
    if not rows:
        return []
    lines = ["Plane at 100 %, target placed `offset` bytes past the source modulo 4096 (µs):", "",
             "| plane | offset | " + " | ".join(short(c) for c in contenders) + " |",
             "|---|---|" + "---|" * len(contenders)]
    for (size, offset), row in rows.items():
        cells = [f"{microseconds(row[c]):.2f}" if c in row else "" for c in contenders]
        lines.append(f"| {size} | {offset} | " + " | ".join(cells) + " |")
    lines += ["", f"Slowest placement against the best, per plane (goal ≤ {goal}; memcpy for "
              "comparison):", ""]
    for size in OrderedDict((size, None) for size, _ in rows):
        ratios, worst = [], 0.0
        for c in contenders:
            times = [microseconds(row[c]) for (s, _), row in rows.items() if s == size and c in row]
            if times:
                ratios.append(f"{short(c)} {max(times) / min(times):.2f}×")
                if c != "memcpy":
                    worst = max(worst, max(times) / min(times))
        lines.append(f"- {size}: {verdict(worst, goal)}; " + ", ".join(ratios))
    return lines + [""]


def pitch_lines(entries, goal):
    rows, contenders = collect(entries, "pitch")
    if not rows:
        return []
    lines = ["500 % in height, rows of `width` bytes (ns per output sample):", "",
             "| source | width | width mod 4096 | " + " | ".join(short(c) for c in contenders) +
             " |", "|---|---|---|" + "---|" * len(contenders)]
    for (size, width), row in rows.items():
        cells = [f"{ns_per_sample(row[c]):.4f}" if c in row else "" for c in contenders]
        lines.append(f"| {size} | {width} | {width % 4096} | " + " | ".join(cells) + " |")
    lines += ["", f"Rows just past 4096 against the slower of {NEIGHBOURS[0]} and {NEIGHBOURS[1]}"
              f" (goal ≤ {goal}):", ""]
    for c in contenders:
        by_width = {width: ns_per_sample(row[c]) for (_, width), row in rows.items() if c in row}
        neighbour = max(by_width.get(w, 0.0) for w in NEIGHBOURS)
        worst = max(t for w, t in by_width.items() if w not in NEIGHBOURS)
        lines.append(f"- {short(c)}: slowest {worst / neighbour:.2f}×, "
                     f"{verdict(worst / neighbour, goal)}")
    return lines + [""]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("run")
    parser.add_argument("--table", required=True)
    parser.add_argument("--goals", default=GOALS, help="the goals (default: bench/goals.toml)")
    args = parser.parse_args()
    goals = load_goals(args.goals)["placement"]
    with open(args.run) as f:
        entries = medians(json.load(f))
    text = "\n".join(placement_lines(entries, goals["spread"]) +
                     pitch_lines(entries, goals["pitch"]))
    with open(args.table, "w") as out:
        out.write(text)
    print(text, end="")


if __name__ == "__main__":
    main()
