#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The 16-bit cases of one JSON run of scaling_bench (bench/sample16_bench.cpp): one plane, 2 and 4
interleaved channels. Markdown tables of ours ÷ the fastest peer (named) per case, and the cases
ours loses, worst first.

    python3 bench/sample16_report.py RUN.json [--table TABLE.md] [--machine NAME] [--before OLD.json]
With --before, each case reads "old → new" (the same ratio of an earlier run, its peer as then).

A peer that wrote nothing (libyuv's UVScale_16 declines most sizes) is not in the run's times and
so is no peer of that case; ratios are medians of the per-repetition ratios (report.ratio).
"""
import argparse
import json
from collections import OrderedDict

from report import medians, ratio, repetitions

KINDS = OrderedDict([("sample16c1", "1 channel (plane)"), ("sample16c2", "2 channels"),
                     ("sample16c4", "4 channels")])
LIBYUV_NAME = {"sample16c1": "ScalePlane_16", "sample16c2": "UVScale_16"}
OURS = ("scalePlane", "scaleImage")


def short(kind, contender):
    if contender.startswith("libyuv:"):
        return f"{LIBYUV_NAME[kind]} {contender[len('libyuv:'):]}"
    return contender.replace("cv::resize:", "cv ")


def collect(run):
    times, reps = medians(run), repetitions(run)
    cases = OrderedDict()
    for name in times:
        kind, contender, size, percent = name.split("/")[:4]
        if kind in KINDS:
            cases.setdefault(kind, OrderedDict()).setdefault(
                (size, int(percent)), OrderedDict())[contender] = name
    results = OrderedDict()
    for kind, rows in cases.items():
        for point, row in rows.items():
            ours = next((c for c in OURS if c in row), None)
            peers = [c for c in row if c not in OURS]
            if ours is None or not peers:
                continue
            peer = min(peers, key=lambda c: times[row[c]])
            results[(kind, point)] = (ratio(reps, times, row[ours], [row[peer]]), short(kind, peer),
                                      times[row[ours]], times[row[peer]])
    return results


def matrix(results, kind, before=None):
    points = [p for k, p in results if k == kind]
    sizes = list(OrderedDict.fromkeys(size for size, _ in points))
    percents = sorted({p for _, p in points})
    lines = ["| % | " + " | ".join(sizes) + " |", "|---|" + "---|" * len(sizes)]
    for p in percents:
        cells = []
        for size in sizes:
            entry = results.get((kind, (size, p)))
            if entry is None:
                cells.append("")
                continue
            r, peer = entry[0], entry[1]
            cell = (f"**{r:.2f}**" if r > 1.0 else f"{r:.2f}") + f" ({peer})"
            old = (before or {}).get((kind, (size, p)))
            if old is not None:
                cell = f"{old[0]:.2f} → " + cell
            cells.append(cell)
        lines.append(f"| {p} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("run")
    parser.add_argument("--table")
    parser.add_argument("--machine", default="")
    parser.add_argument("--before")
    args = parser.parse_args()
    with open(args.run) as f:
        run = json.load(f)
    results = collect(run)
    before = None
    if args.before:
        with open(args.before) as f:
            before = collect(json.load(f))
    context = run.get("context", {})
    out = [f"Measured {context.get('date', '?')} on {args.machine or context.get('host_name', '?')} "
           f"({context.get('num_cpus', '?')} CPUs, one thread used; load average "
           f"{', '.join(f'{x:.1f}' for x in context.get('load_avg', []))} at the start); "
           "ratios are medians of the per-repetition ratios of ours ÷ the fastest peer (named), "
           "over 1.0 in bold" + (" (the earlier run's → this one's)" if before else "") + ".", ""]
    for kind, title in KINDS.items():
        if any(k == kind for k, _ in results):
            out += [f"{title}:", "", matrix(results, kind, before), ""]
    over = sorted(((v[0], k, p, v[1], v[2], v[3]) for (k, p), v in results.items() if v[0] > 1.0),
                  reverse=True)
    out += [f"Cases over 1.0 ({len(over)} of {len(results)}), worst first; times in ms:", "",
            "| case | ours ÷ fastest peer | peer | ours | peer's |", "|---|---|---|---|---|"]
    for r, kind, (size, p), peer, mine, theirs in over:
        out.append(f"| {KINDS[kind]} {size} {p} % | {r:.2f} | {peer} | {mine / 1000:.3g} | "
                   f"{theirs / 1000:.3g} |")
    text = "\n".join(out) + "\n"
    if args.table:
        with open(args.table, "w") as f:
            f.write(text)
    print(text, end="")


if __name__ == "__main__":
    main()
