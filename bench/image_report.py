#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The image cases of one JSON run of scaling_bench (bench/image_bench.cpp): 2, 3 and 4
interleaved channels and one channel with padded rows. Markdown tables of ours ÷ the fastest peer
(named) per case, at 100 % ours ÷ a memcpy of the target, the cases ours loses, and the times; and
whether the run met the goals of [image] in goals.toml.

    python3 bench/image_report.py RUN.json [--table TABLE.md] [--machine NAME]

"Ours" is scaleImage in the variant the library starts on (the first registered), and the other
variants measured beside it; ratios are medians of the per-repetition ratios (report.ratio).
"""
import argparse
import json
import sys
from collections import OrderedDict

from report import GOALS, fmt, load_goals, medians, ratio, repetitions, verdict, write_table

KINDS = OrderedDict([("image2", "2 channels"), ("image3", "3 channels"), ("image4", "4 channels"),
                     ("strided1", "1 channel, rows padded by 64 bytes")])
CV_PEERS = ["cv::resize:nearest", "cv::resize:nearest-exact", "cv::resize:linear",
            "cv::resize:area"]
YUV_PEERS = ["libyuv:none", "libyuv:linear", "libyuv:bilinear", "libyuv:box"]
# The padded plane is set against libyuv's ScalePlane with the same strides only.
PEERS = {"image2": CV_PEERS + YUV_PEERS, "image3": CV_PEERS, "image4": CV_PEERS + YUV_PEERS,
         "strided1": YUV_PEERS}
LIBYUV_NAME = {"image2": "UVScale", "image4": "ARGBScale", "strided1": "ScalePlane"}


class Images:
    """cases[kind][(size, percent)] maps a contender to its full case name."""

    def __init__(self, run):
        self.times, self.reps = medians(run), repetitions(run)
        self.cases = OrderedDict()
        self.variants = []
        for name in self.times:
            kind, contender, size, percent = name.split("/")[:4]
            if kind not in KINDS:
                continue
            self.cases.setdefault(kind, OrderedDict()).setdefault(
                (size, int(percent)), OrderedDict())[contender] = name
            if contender.startswith("scaleImage:") and contender not in self.variants:
                self.variants.append(contender)

    def ratio(self, row, ours, theirs):
        return ratio(self.reps, self.times, row[ours], [row[t] for t in theirs if t in row])

    def fastest(self, kind, row):
        return min((c for c in PEERS[kind] if c in row), key=lambda c: self.times[row[c]])

    def variant_ratios(self, kind, row, theirs):
        return [self.ratio(row, v, theirs) for v in self.variants if v in row]


def short(kind, contender):
    if contender.startswith("libyuv:"):
        return f"{LIBYUV_NAME.get(kind, 'libyuv')} {contender[len('libyuv:'):]}"
    return contender.replace("cv::resize:", "cv ").replace("scaleImage:", "").replace(
        "scalePlane:", "plane ")


def cell(ratios, goal, peer=None):
    text = " / ".join(f"**{r:.2f}**" if r > goal else f"{r:.2f}" for r in ratios)
    return f"{text} ({peer})" if peer else text


def matrix(images, kind, goals):
    """Percentages down, sources across: ours ÷ the fastest peer, named; at 100 % ours ÷ a memcpy
    too."""
    rows = images.cases[kind]
    sizes = list(OrderedDict.fromkeys(size for size, _ in rows))
    percents = sorted({p for _, p in rows})
    goal, copy_goal = goals["fastest_peer"], goals["copy_memcpy"]
    lines = ["| % | " + " | ".join(sizes) + " |", "|---|" + "---|" * len(sizes)]
    for p in percents:
        cells = []
        for size in sizes:
            row = rows.get((size, p))
            if row is None:
                cells.append("")
                continue
            peer = images.fastest(kind, row)
            text = cell(images.variant_ratios(kind, row, [peer]), goal, short(kind, peer))
            if p == 100 and "memcpy" in row:
                text += "; ÷ memcpy " + cell(images.variant_ratios(kind, row, ["memcpy"]),
                                             copy_goal)
            cells.append(text)
        lines.append(f"| {p} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def gap_free_matrix(images):
    """The padded plane: scaleImage on padded rows ÷ scalePlane on gap-free ones, per variant."""
    rows = images.cases.get("strided1")
    if not rows:
        return ""
    sizes = list(OrderedDict.fromkeys(size for size, _ in rows))
    percents = sorted({p for _, p in rows})
    lines = ["| % | " + " | ".join(sizes) + " |", "|---|" + "---|" * len(sizes)]
    for p in percents:
        cells = []
        for size in sizes:
            row = rows.get((size, p), {})
            pairs = [(v, v.replace("scaleImage:", "scalePlane:")) for v in images.variants]
            cells.append(" / ".join(f"{images.ratio(row, v, [plane]):.2f}"
                                    for v, plane in pairs if v in row and plane in row))
        lines.append(f"| {p} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def losses(images, goal):
    """Every case in which a variant of ours is slower than the fastest peer, worst first."""
    out = []
    for kind, rows in images.cases.items():
        for (size, p), row in rows.items():
            peer = images.fastest(kind, row)
            for v in images.variants:
                if v in row:
                    r = images.ratio(row, v, [peer])
                    if r > goal:
                        out.append((r, kind, size, p, v, peer, row))
    out.sort(key=lambda loss: -loss[0])
    lines = ["| channels | source | % | variant | ours ÷ fastest peer | fastest peer | ours ms | "
             "peer ms |", "|---|---|---|---|---|---|---|---|"]
    for r, kind, size, p, v, peer, row in out:
        lines.append(f"| {KINDS[kind]} | {size} | {p} | {short(kind, v)} | {r:.2f} | "
                     f"{short(kind, peer)} | {fmt(images.times[row[v]])} | "
                     f"{fmt(images.times[row[peer]])} |")
    return out, "\n".join(lines)


def times_table(images, kind):
    rows = images.cases[kind]
    contenders = list(OrderedDict.fromkeys(c for row in rows.values() for c in row))
    lines = ["| source | % | " + " | ".join(short(kind, c) for c in contenders) + " |",
             "|---|---|" + "---|" * len(contenders)]
    for (size, p), row in rows.items():
        lines.append(f"| {size} | {p} | " + " | ".join(
            fmt(images.times[row[c]]) if c in row else "" for c in contenders) + " |")
    return "\n".join(lines)


def goal_lines(images, goals, lost):
    g = goals["image"]
    ours = images.variants[0] if images.variants else None
    total = sum(len(rows) for rows in images.cases.values())
    mine = [loss for loss in lost if loss[4] == ours]
    out = [f"- Every case at most {g['fastest_peer']}× the fastest peer ({short('', ours)}): "
           f"{verdict(len(mine), 0)} ({total - len(mine)} of {total} cases; {len(mine)} over)"]
    copies = []
    for kind, rows in images.cases.items():
        for (size, p), row in rows.items():
            if p == 100 and "memcpy" in row and ours in row:
                copies.append((images.ratio(row, ours, ["memcpy"]), f"{KINDS[kind]} {size}"))
    if copies:
        worst = max(copies)
        out.append(f"- At 100 % at most {g['copy_memcpy']}× a memcpy of the target: "
                   f"{verdict(worst[0], g['copy_memcpy'])} (worst {worst[0]:.2f}×, {worst[1]})")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("run")
    parser.add_argument("--table", help="write the Markdown tables here (default: stdout)")
    parser.add_argument("--machine", help="the processor, as /proc/cpuinfo names it")
    parser.add_argument("--goals", default=GOALS, help="the goals (default: bench/goals.toml)")
    args = parser.parse_args()
    with open(args.run) as f:
        run = json.load(f)
    images = Images(run)
    if not images.cases:
        sys.exit("image_report: no image cases in the run")
    goals = load_goals(args.goals)
    context = run.get("context", {})
    counts = sorted({len(images.reps[name]) for rows in images.cases.values()
                     for row in rows.values() for name in row.values() if name in images.reps})
    variants = " / ".join(short("", v) for v in images.variants)
    lost, loss_table = losses(images, goals["image"]["fastest_peer"])
    parts = [
        f"Measured {context.get('date', '')} on {args.machine or context.get('host_name', '?')} "
        f"({context.get('num_cpus', '?')} CPUs, one thread used; load average "
        f"{', '.join(f'{x:.1f}' for x in context.get('load_avg', []))} at the start); times in "
        f"ms, medians of {counts[0]} to {counts[-1]} repetitions taken in random turn with every "
        "other case; ratios are medians of the ratios per repetition. Ours is scaleImage, "
        f"variants {variants} (the first is the one the library starts on here).",
        "Goals:", goal_lines(images, goals, lost)]
    for kind, title in KINDS.items():
        if kind in images.cases:
            parts += [f"{title}: ours ÷ the fastest peer ({variants}; over "
                      f"{goals['image']['fastest_peer']} in bold), the peer named; at 100 % also "
                      f"ours ÷ a memcpy of the target (goal {goals['image']['copy_memcpy']}):",
                      matrix(images, kind, goals["image"])]
    if "strided1" in images.cases:
        parts += [f"1 channel, padded rows: scaleImage on them ÷ scalePlane on gap-free planes of "
                  f"the same pixels ({variants}):", gap_free_matrix(images)]
    parts += [f"Cases where ours is slower than the fastest peer ({len(lost)}), worst first:",
              loss_table if lost else "none"]
    for kind, title in KINDS.items():
        if kind in images.cases:
            parts += [f"{title} (times in ms):", times_table(images, kind)]
    write_table("\n\n".join(parts) + "\n", args.table)


if __name__ == "__main__":
    main()
