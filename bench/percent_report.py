#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The every-percentage sweep and the cases the issue of far reductions is judged by, from one JSON
run of scaling_bench: a chart of ours ÷ the fastest peer at every percentage of 1920 x 1080, one
line per channel count, the 1.0 line drawn (percent<channels>/ cases); Markdown tables of ours ÷
the fastest peer (named) for the reductions whose step is not whole in the plane and image sweeps
(3, 7, 13, 17, 42, 87 %), the thumbnails, the small images, the height-only halving, and rows
stored bottom-up against top-down with libyuv's own cost beside it; and a list of every case over
the goal of [percent] in goals.toml, worst first.

    python3 bench/percent_report.py RUN.json [RUN.json ...] [--table TABLE.md] [--chart CHART.png]
        [--machine NAME]

Several runs (of different cases) are read as one; each case's ratios are within its own run.

"Ours" is the first scalePlane or scaleImage variant of a case (the one the library starts on).
Ratios are medians of the per-repetition ratios (report.ratio) against the peer of the lowest
median; a run filtered to some of these cases gives the tables it has cases for.
"""
import argparse
import json
import os
import re
import subprocess
import tempfile
from collections import OrderedDict

from report import GOALS, fmt, load_goals, medians, ratio, repetitions, verdict, write_table

NON_WHOLE = [3, 7, 13, 17, 42, 87]
TABLE_KINDS = OrderedDict([("plane", "1 channel (plane, warm)"),
                           ("plane-cold", "1 channel (plane, cold)"),
                           ("image2", "2 channels"), ("image3", "3 channels"),
                           ("image4", "4 channels"),
                           ("strided1", "1 channel, rows padded by 64 bytes")])
LIBYUV_NAME = {1: "ScalePlane", 2: "UVScale", 4: "ARGBScale"}


def channels_of(kind):
    digits = re.search(r"(\d+)$", kind)
    return int(digits.group(1)) if digits else 1


class Cases:
    """rows[kind][(size, last)] maps a contender to its full case name, in registration order."""

    def __init__(self, run):
        self.times, self.reps = medians(run), repetitions(run)
        self.rows = OrderedDict()
        for name in self.times:
            parts = name.split("/")
            if len(parts) < 4:
                continue
            kind, contender, size, last = parts[:4]
            self.rows.setdefault(kind, OrderedDict()).setdefault(
                (size, last), OrderedDict())[contender] = name

    def ours(self, kind, row):
        # The padded plane's ours is scaleImage; its scalePlane is the gap-free reference.
        prefixes = ("scaleImage:",) if kind == "strided1" else ("scalePlane:", "scaleImage:")
        return next((c for c in row if c.startswith(prefixes)), None)

    def peers(self, kind, row):
        # The padded plane is set against libyuv's ScalePlane with the same strides only.
        prefixes = ("libyuv:",) if kind == "strided1" else ("cv::resize:", "libyuv:")
        return [c for c in row if c.startswith(prefixes)]

    def fastest(self, kind, row):
        return min(self.peers(kind, row), key=lambda c: self.times[row[c]])

    def ratio(self, row, ours, theirs):
        return ratio(self.reps, self.times, row[ours], [row[t] for t in theirs])

    def against_fastest(self, kind, row):
        """(ours ÷ the fastest peer, the peer), or None where the row lacks either."""
        ours = self.ours(kind, row)
        if ours is None or not self.peers(kind, row):
            return None
        peer = self.fastest(kind, row)
        return self.ratio(row, ours, [peer]), peer


def short(kind, contender):
    if contender.startswith("libyuv:"):
        return f"{LIBYUV_NAME.get(channels_of(kind), 'libyuv')} {contender[len('libyuv:'):]}"
    return contender.replace("cv::resize:", "cv ")


def cell(result, goal):
    if result is None:
        return ""
    r, peer = result
    return f"**{r:.2f}** ({peer})" if r > goal else f"{r:.2f} ({peer})"


def percent_series(cases):
    """{channels: [(percent, ratio, peer)]} of the percent<channels>/ cases."""
    series = OrderedDict()
    for kind, rows in cases.rows.items():
        if not kind.startswith("percent"):
            continue
        points = []
        for (size, p), row in rows.items():
            result = cases.against_fastest(kind, row)
            if result:
                points.append((int(p), result[0], short(kind, result[1])))
        series[channels_of(kind)] = sorted(points)
    return series


def percent_table(series, goal):
    counts = list(series)
    percents = sorted({p for points in series.values() for p, _, _ in points})
    by = {c: {p: (r, peer) for p, r, peer in points} for c, points in series.items()}
    lines = ["| % | " + " | ".join(f"{c} channel{'s' if c > 1 else ''}" for c in counts) + " |",
             "|---|" + "---|" * len(counts)]
    for p in percents:
        lines.append(f"| {p} | " + " | ".join(cell(by[c].get(p), goal) for c in counts) + " |")
    return "\n".join(lines)


def chart(series, path, size):
    """Ours ÷ the fastest peer against the percentage, one line per channel count, log scales;
    the 1.0 line in red: below it ours is faster."""
    ratios = [r for points in series.values() for _, r, _ in points]
    low, high = min(ratios + [1.0]) / 1.2, max(ratios + [1.0]) * 1.2
    colours = {1: "#1f77b4", 4: "#ff7f0e"}
    with tempfile.TemporaryDirectory() as work:
        plots = ["1 with lines lw 2 lc rgb '#d62728' title '1.0: as fast as the fastest peer'"]
        for channels, points in series.items():
            data = os.path.join(work, f"{channels}.dat")
            with open(data, "w") as f:
                f.writelines(f"{p} {r}\n" for p, r, _ in points)
            title = f"{channels} channel{'s' if channels > 1 else ''}"
            plots.append(f"'{data}' using 1:2 with linespoints pt 7 ps 0.5 lw 2 "
                         f"lc rgb '{colours.get(channels, 'black')}' title '{title}'")
        script = ["set terminal pngcairo enhanced size 1600,600 font ',11'",
                  f"set output '{path}'", "set logscale xy", "set grid xtics ytics mytics",
                  "set xrange [0.9:560]",
                  "set xtics (1, 2, 3, 5, 7, 10, 13, 17, 25, 33, 42, 50, 66, 75, 87, 100, 150, "
                  "200, 300, 400, 500)",
                  f"set yrange [{low}:{high}]",
                  "set ytics (0.1, 0.15, 0.2, 0.3, 0.5, 0.7, 1, 1.5, 2, 3, 5, 7, 10, 15, 20, 30)",
                  "set xlabel 'scale % (1-100 every percentage, 101-500 in steps of 7)'",
                  "set ylabel 'ours ÷ the fastest peer (time)'", "set key below",
                  f"set title 'source {size}, one thread: ours ÷ the fastest of cv::resize "
                  "(nearest, nearest-exact, linear, area) and libyuv (none, linear, bilinear, "
                  "box)'",
                  "plot " + ", ".join(plots)]
        subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True)


def non_whole_table(cases, kind, goal):
    rows = cases.rows.get(kind, {})
    points = [(s, int(p)) for s, p in rows if p.isdigit() and int(p) in NON_WHOLE]
    if not points:
        return ""
    sizes = list(OrderedDict.fromkeys(s for s, _ in points))
    lines = ["| source | " + " | ".join(f"{p} %" for p in NON_WHOLE) + " |",
             "|---|" + "---|" * len(NON_WHOLE)]
    for size in sizes:
        cells = []
        for p in NON_WHOLE:
            row = rows.get((size, str(p)))
            result = cases.against_fastest(kind, row) if row else None
            cells.append(cell(result and (result[0], short(kind, result[1])), goal))
        lines.append(f"| {size} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def sized_table(cases, prefix, goal):
    """Cases of given sizes (<prefix><channels>/): one row a case, ours and the peer in ms."""
    lines = ["| channels | source | target | ours ms | fastest peer | peer ms | ours ÷ peer |",
             "|---|---|---|---|---|---|---|"]
    found = False
    for kind, rows in cases.rows.items():
        if not re.fullmatch(prefix + r"\d", kind):
            continue
        for (size, target), row in rows.items():
            result = cases.against_fastest(kind, row)
            if not result:
                continue
            found = True
            r, peer = result
            mark = f"**{r:.2f}**" if r > goal else f"{r:.2f}"
            lines.append(f"| {channels_of(kind)} | {size} | {target} | "
                         f"{fmt(cases.times[row[cases.ours(kind, row)]])} | {short(kind, peer)} | "
                         f"{fmt(cases.times[row[peer]])} | {mark} |")
    return "\n".join(lines) if found else ""


def thumbnail_table(cases, goal):
    """Source → target down, channels across."""
    kinds = [k for k in cases.rows if re.fullmatch(r"thumbnail\d", k)]
    if not kinds:
        return ""
    points = list(OrderedDict.fromkeys(point for k in kinds for point in cases.rows[k]))
    lines = ["| source → target | " + " | ".join(f"{channels_of(k)} ch" for k in kinds) + " |",
             "|---|" + "---|" * len(kinds)]
    for size, target in points:
        cells = []
        for k in kinds:
            row = cases.rows[k].get((size, target))
            result = cases.against_fastest(k, row) if row else None
            cells.append(cell(result and (result[0], short(k, result[1])), goal))
        lines.append(f"| {size} → {target} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def bottom_up_rows(cases):
    """Per (channels, source, percent): ours top-down, bottom-up and source-bottom-up; the fastest
    libyuv filter top-down and its source-bottom-up form."""
    out = []
    for kind, rows in cases.rows.items():
        if not re.fullmatch(r"bottomup\d", kind):
            continue
        for (size, p), row in rows.items():
            ours = {c.rsplit(":", 1)[1]: c for c in row if c.startswith("scaleImage:")}
            filters = {c.rsplit(":", 1)[0] for c in row if c.startswith("libyuv:")}
            if "top-down" not in ours or not filters:
                continue
            best = min(filters, key=lambda f: cases.times[row[f + ":top-down"]])
            best_up = min(filters, key=lambda f: cases.times[row[f + ":source-bottom-up"]])
            out.append((channels_of(kind), size, int(p), row, ours, best, best_up))
    return out


def bottom_up_table(cases, rows):
    if not rows:
        return ""
    lines = ["| channels | source | % | ours top-down ms | ours bottom-up ÷ top-down | "
             "ours source-bottom-up ÷ top-down | libyuv (fastest top-down) ms | "
             "libyuv source-bottom-up ÷ top-down | ours bottom-up ÷ libyuv's fastest "
             "source-bottom-up |", "|---|---|---|---|---|---|---|---|---|"]
    for channels, size, p, row, ours, best, best_up in rows:
        td = ours["top-down"]
        kind = "bottomup" + str(channels)
        lines.append(
            f"| {channels} | {size} | {p} | {fmt(cases.times[row[td]])} | "
            f"{cases.ratio(row, ours['bottom-up'], [td]):.2f} | "
            f"{cases.ratio(row, ours['source-bottom-up'], [td]):.2f} | "
            f"{short(kind, best)} {fmt(cases.times[row[best + ':top-down']])} | "
            f"{cases.ratio(row, best + ':source-bottom-up', [best + ':top-down']):.2f} | "
            f"{cases.ratio(row, ours['bottom-up'], [best_up + ':source-bottom-up']):.2f} "
            f"({short(kind, best_up)}) |")
    return "\n".join(lines)


def height_only_table(cases, goal):
    row = cases.rows.get("vertical", {}).get(("1920x1080", "1920x540"))
    if not row:
        return ""
    r, peer = cases.against_fastest("vertical", row)
    ours = cases.ours("vertical", row)
    mark = f"**{r:.2f}**" if r > goal else f"{r:.2f}"
    return ("| source → target | ours ms | fastest peer | peer ms | ours ÷ peer |\n"
            "|---|---|---|---|---|\n"
            f"| 1920x1080 → 1920x540 | {fmt(cases.times[row[ours]])} | "
            f"{short('vertical', peer)} | {fmt(cases.times[row[peer]])} | {mark} |")


def over_goal(cases, goal):
    """Every case of these kinds in which ours loses to the fastest peer, worst first."""
    out = []
    for kind, rows in cases.rows.items():
        if not (kind.startswith(("percent", "thumbnail", "small")) or kind in TABLE_KINDS):
            continue
        for (size, last), row in rows.items():
            if kind in TABLE_KINDS and not (last.isdigit() and int(last) in NON_WHOLE):
                continue
            result = cases.against_fastest(kind, row)
            if result and result[0] > goal:
                out.append((result[0], kind, size, last, short(kind, result[1])))
    row = cases.rows.get("vertical", {}).get(("1920x1080", "1920x540"))
    if row:
        r, peer = cases.against_fastest("vertical", row)
        if r > goal:
            out.append((r, "vertical", "1920x1080", "1920x540", short("vertical", peer)))
    return sorted(out, reverse=True)


def grouped(over):
    """One line a kind and source: every case over the goal, in the order of its percentage or
    target, with its ratio and peer."""
    groups = OrderedDict()
    for r, kind, size, last, peer in sorted(
            over, key=lambda o: (o[1], sort_key(o[2]), o[2], sort_key(o[3]))):
        groups.setdefault((kind, size), []).append(f"{label(last)} {r:.2f} ({peer})")
    return "\n".join(f"- {kind} {size}: " + ", ".join(cases)
                     for (kind, size), cases in groups.items())


def label(last):
    return f"{last} %" if last.isdigit() else last


def sort_key(last):
    """Percentages by value, target sizes by width."""
    return int(last.split("x")[0]) if last.split("x")[0].isdigit() else 0


def percent_runs(points, goal):
    """The percentages over goal as runs: '17-24 (1.10-1.42)'."""
    over = [(p, r) for p, r, _ in points if r > goal]
    runs, current = [], []
    all_percents = [p for p, _, _ in points]
    for p, r in over:
        if current and all_percents.index(p) == all_percents.index(current[-1][0]) + 1:
            current.append((p, r))
        else:
            if current:
                runs.append(current)
            current = [(p, r)]
    if current:
        runs.append(current)
    text = []
    for run in runs:
        lo, hi = min(r for _, r in run), max(r for _, r in run)
        span = f"{run[0][0]}" if len(run) == 1 else f"{run[0][0]}–{run[-1][0]}"
        text.append(f"{span} ({lo:.2f})" if len(run) == 1 else f"{span} ({lo:.2f}–{hi:.2f})")
    return ", ".join(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("runs", nargs="+", metavar="RUN.json")
    parser.add_argument("--table", help="write the Markdown tables here (default: stdout)")
    parser.add_argument("--chart", help="write the every-percentage chart (PNG) here")
    parser.add_argument("--machine", help="the processor, as /proc/cpuinfo names it")
    parser.add_argument("--goals", default=GOALS, help="the goals (default: bench/goals.toml)")
    args = parser.parse_args()
    runs = []
    for path in args.runs:
        with open(path) as f:
            runs.append(json.load(f))
    cases = Cases({"benchmarks": [b for run in runs for b in run["benchmarks"]]})
    goals = load_goals(args.goals)
    goal = goals["percent"]["fastest_peer"]
    series = percent_series(cases)
    starts = "; ".join(
        f"{run.get('context', {}).get('date', '')} (load average "
        f"{', '.join(f'{x:.1f}' for x in run.get('context', {}).get('load_avg', []))} at the "
        "start)" for run in runs)
    context = runs[0].get("context", {})
    parts = [
        f"Measured {starts} on {args.machine or context.get('host_name', '?')} "
        f"({context.get('num_cpus', '?')} CPUs, one thread used); times in ms, medians of the "
        "repetitions taken in random turn with every other case of the run; ratios are medians "
        "of the ratios per repetition, ours (the variant the library starts on) ÷ the fastest "
        "peer, named."]
    goal_lines = []
    for channels, points in series.items():
        over = [p for p, r, _ in points if r > goal]
        goal_lines.append(f"- Every percentage, {channels} channel{'s' if channels > 1 else ''}: "
                          f"ours at most {goal}× the fastest peer: {verdict(len(over), 0)} "
                          f"({len(points) - len(over)} of {len(points)}; over: "
                          f"{percent_runs(points, goal) or 'none'})")
    bottom = bottom_up_rows(cases)
    for channels, size, p, row, ours, best, _ in bottom:
        mine = cases.ratio(row, ours["bottom-up"], [ours["top-down"]])
        theirs = cases.ratio(row, best + ":source-bottom-up", [best + ":top-down"])
        goal_lines.append(f"- Bottom-up, {channels} channel{'s' if channels > 1 else ''} {size} "
                          f"→ {p} %: ours bottom-up ÷ top-down at most libyuv's "
                          f"({theirs:.2f}): {verdict(mine, theirs)} ({mine:.2f})")
    if goal_lines:
        parts += ["Goals:", "\n".join(goal_lines)]
    if series:
        size = next(iter(next(iter(cases.rows[k] for k in cases.rows
                                   if k.startswith("percent")))))[0]
        parts += [f"Every percentage of {size}: ours ÷ the fastest peer (over {goal} in bold), "
                  "1–100 every percentage, 101–500 in steps of 7:", percent_table(series, goal)]
        if args.chart:
            chart(series, args.chart, size)
    for kind, title in TABLE_KINDS.items():
        table = non_whole_table(cases, kind, goal)
        if table:
            parts += [f"Reductions whose step is not whole, {title}: ours ÷ the fastest peer:",
                      table]
    for heading, table in [
            ("Thumbnails (3840x2160 → 320x180 and 1920x1080 → 160x90 whole steps of 12, the "
             "others not): ours ÷ the fastest peer:", thumbnail_table(cases, goal)),
            ("Small images:", sized_table(cases, "small", goal)),
            ("Height only, halved:", height_only_table(cases, goal)),
            ("Rows stored bottom-up (both images, negative strides) against top-down; "
             "source-bottom-up is the source alone, as libyuv takes a negative source height:",
             bottom_up_table(cases, bottom))]:
        if table:
            parts += [heading, table]
    over = over_goal(cases, goal)
    parts += [f"Cases over {goal}× the fastest peer ({len(over)}), by kind (percent<n>: the "
              "every-percentage sweep; plane, plane-cold, image<n>, strided1: the non-whole "
              "reductions; the fastest peer in brackets):", grouped(over) or "none",
              "The ten worst:", "\n".join(f"- {kind} {size} → {label(last)}: {r:.2f} ({peer})"
                                          for r, kind, size, last, peer in over[:10]) or "none"]
    write_table("\n\n".join(parts) + "\n", args.table)


if __name__ == "__main__":
    main()
