#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns one JSON run of scaling_bench into Markdown tables of medians and ratios and a chart of
speed-ups against cv::resize INTER_LINEAR, and says of every goal in goals.toml whether the run
met it.

    python3 bench/report.py RUN.json --table TABLE.md --chart CHART.png [--ours VARIANT]

The planes are measured warm (plane/: the same planes every pass, in the cache) and cold
(plane-cold/: dropped from the caches before each pass); the tables give ours ÷ the fastest peer
for both, side by side.

Times are the median aggregates where a case had repetitions, else its single run. The first
scalePlane variant of each case is the one the library starts on (the best this processor runs);
"ours" is that variant, unless --ours names another. A ratio of two cases is taken per repetition,
the i-th repetition of the one against the i-th of the other (each in the order it ran), and its
median reported; where the repetitions do not pair up, it is the ratio of the medians. Against
several cases (the fastest peer) the one of the lowest median is taken.
"""
import argparse
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile
import tomllib
from collections import OrderedDict

UNIT_TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
# Line colours of the other contenders, told apart from the black lines and the red 1× line.
COLOURS = ["#1f77b4", "#ff7f0e", "#2ca02c", "#17becf", "#9467bd", "#8c564b", "#e377c2",
           "#bcbd22"]
PEERS = ["cv::resize:nearest", "cv::resize:linear", "cv::resize:area",
         "libyuv:none", "libyuv:linear", "libyuv:bilinear", "libyuv:box"]
CONTENDERS = PEERS + ["memcpy"]
GOALS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "goals.toml")


def load_goals(path=GOALS):
    with open(path, "rb") as f:
        return tomllib.load(f)


def verdict(value, goal, at_most=True):
    met = value <= goal if at_most else value >= goal
    return "met" if met else "**not met**"


def in_registration_order(benchmarks):
    """The entries in the order the cases were registered (the variants in the library's own
    order), however the run interleaved them."""
    return sorted(benchmarks, key=lambda b: (b.get("family_index", 0),
                                             b.get("per_family_instance_index", 0),
                                             b.get("repetition_index", 0)))


def microseconds(entry):
    return entry["real_time"] * UNIT_TO_US[entry.get("time_unit", "ns")]


def medians(run):
    """{name: microseconds}: the median aggregate of a case with repetitions, else its one run."""
    times, aggregated = OrderedDict(), set()
    entries = [b for b in in_registration_order(run["benchmarks"]) if not b.get("error_occurred")]
    for b in entries:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
            times[b["run_name"]] = microseconds(b)
            aggregated.add(b["run_name"])
    for b in entries:
        name = b.get("run_name", b["name"])
        if b.get("run_type", "iteration") == "iteration" and name not in aggregated:
            times.setdefault(name, microseconds(b))
    # Registration order, whichever kind of entry gave the time.
    order = OrderedDict((b.get("run_name", b["name"]), None) for b in entries)
    return OrderedDict((name, times[name]) for name in order if name in times)


def repetitions(run):
    """{name: [microseconds of each repetition, in the order they ran]}."""
    runs = OrderedDict()
    for b in in_registration_order(run["benchmarks"]):
        if b.get("run_type", "iteration") == "iteration" and not b.get("error_occurred"):
            runs.setdefault(b.get("run_name", b["name"]), []).append(microseconds(b))
    return runs


def ratio(reps, times, ours, theirs):
    """ours ÷ the fastest of theirs (names; the fastest by its median), the median of the
    per-repetition ratios."""
    fastest = min((t for t in theirs if t in times), key=lambda t: times[t])
    mine, other = reps.get(ours, []), reps.get(fastest, [])
    if len(mine) == len(other) and len(mine) > 1:
        return statistics.median(a / b for a, b in zip(mine, other))
    return times[ours] / times[fastest]


def split_name(name):
    # Cases timed in real time (the threads/ ones) carry a /real_time suffix.
    kind, contender, size, percent = name.split("/")[:4]
    return kind, contender, size, int(percent)


class Sweep:
    """The cases of one run by kind: planes[(size, percent)] (warm), cold_planes[(size, percent)],
    frames[(size, percent)] and vertical[(size, target)] each map a contender to its full case
    name."""

    def __init__(self, run, ours=None):
        self.times, self.reps = medians(run), repetitions(run)
        self.planes, self.cold_planes = OrderedDict(), OrderedDict()
        self.frames, self.vertical = OrderedDict(), OrderedDict()
        for name in self.times:
            kind, contender, size, last = name.split("/")[:4]
            if kind == "plane":
                self.planes.setdefault((size, int(last)), OrderedDict())[contender] = name
            elif kind == "plane-cold":
                self.cold_planes.setdefault((size, int(last)), OrderedDict())[contender] = name
            elif kind == "frame":
                self.frames.setdefault((size, int(last)), OrderedDict())[contender] = name
            elif kind == "vertical":
                self.vertical.setdefault((size, last), OrderedDict())[contender] = name
        self.variants = []
        for row in (list(self.planes.values()) + list(self.cold_planes.values()) +
                    list(self.vertical.values())):
            for c in row:
                if c.startswith("scalePlane:") and c not in self.variants:
                    self.variants.append(c)
        if ours is not None and "scalePlane:" + ours not in self.variants:
            raise SystemExit(f"report.py: no scalePlane:{ours} in the run "
                             f"(it has {', '.join(short(v) for v in self.variants) or 'none'})")
        self.ours = ("scalePlane:" + ours if ours is not None else
                     self.variants[0] if self.variants else None)

    def us(self, row, contender):
        return self.times[row[contender]]

    def ratio(self, row, ours, theirs):
        return ratio(self.reps, self.times, row[ours], [row[t] for t in theirs if t in row])

    def fastest_peer(self, row):
        return min((c for c in PEERS if c in row), key=lambda c: self.us(row, c))


def fmt(us):
    """Milliseconds with three significant digits."""
    return f"{us / 1000:.3g}"


def short(contender):
    return contender.replace("scalePlane:", "").replace("cv::resize:", "cv ")


def plane_table(sweep, planes):
    header = (["source", "%"] + [short(v) for v in sweep.variants] +
              [short(c) for c in CONTENDERS] +
              ["fastest peer", "ours ÷ fastest peer", "ours ÷ memcpy", "cv linear ÷ ours"])
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for (size, percent), row in planes.items():
        cells = [size, str(percent)]
        cells += [fmt(sweep.us(row, c)) if c in row else "" for c in sweep.variants + CONTENDERS]
        cells += [short(sweep.fastest_peer(row)),
                  f"{sweep.ratio(row, sweep.ours, PEERS):.2f}",
                  f"{sweep.ratio(row, sweep.ours, ['memcpy']):.2f}",
                  f"{1 / sweep.ratio(row, sweep.ours, ['cv::resize:linear']):.2f}"]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def peer_matrix(sweep, planes, goal, copy_goal):
    """Ours ÷ the fastest peer, source by percentage, at 100 % ours ÷ a memcpy; over the goal in
    bold, with the peer."""
    sizes = list(OrderedDict.fromkeys(size for size, _ in planes))
    percents = sorted({p for _, p in planes})
    lines = ["| source | " + " | ".join(f"{p} % (÷ memcpy)" if p == 100 else f"{p} %"
                                      for p in percents) + " |",
             "|---|" + "---|" * len(percents)]
    for size in sizes:
        cells = []
        for p in percents:
            row = planes.get((size, p))
            if row is None:
                cells.append("")
                continue
            if p == 100:
                r = sweep.ratio(row, sweep.ours, ["memcpy"])
                cells.append(f"**{r:.2f}**" if r > copy_goal else f"{r:.2f}")
                continue
            r = sweep.ratio(row, sweep.ours, PEERS)
            cells.append(f"**{r:.2f}** ({short(sweep.fastest_peer(row))})" if r > goal
                         else f"{r:.2f}")
        lines.append(f"| {size} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def warm_cold_table(sweep):
    """Per source and percentage, ours ÷ the fastest peer warm and cold (at 100 % ours ÷ a
    memcpy), and how much longer a cold pass takes than a warm one, ours and the fastest peer's
    (each mode's own fastest)."""
    points = [point for point in sweep.planes if point in sweep.cold_planes]
    if not points:
        return ""
    lines = ["| source | % | warm: ours ÷ fastest peer | cold: ours ÷ fastest peer "
             "| ours, cold ÷ warm | fastest peer, cold ÷ warm |", "|---|---|---|---|---|---|"]
    for point in points:
        warm, cold = sweep.planes[point], sweep.cold_planes[point]
        cells = []
        for row in (warm, cold):
            if point[1] == 100:
                cells.append(f"{sweep.ratio(row, sweep.ours, ['memcpy']):.2f} (÷ memcpy)")
            else:
                cells.append(f"{sweep.ratio(row, sweep.ours, PEERS):.2f} "
                             f"({short(sweep.fastest_peer(row))})")
        for mine, theirs in ((cold[sweep.ours], warm[sweep.ours]),
                             (cold[sweep.fastest_peer(cold)], warm[sweep.fastest_peer(warm)])):
            cells.append(f"{ratio(sweep.reps, sweep.times, mine, [theirs]):.2f}")
        lines.append(f"| {point[0]} | {point[1]} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def vertical_table(sweep):
    if not sweep.vertical:
        return ""
    contenders = [sweep.ours] + CONTENDERS
    lines = ["| source | target | " + " | ".join(short(c) for c in contenders) +
             " | fastest peer | ours ÷ fastest peer |",
             "|---|---|" + "---|" * (len(contenders) + 2)]
    for (size, target), row in sweep.vertical.items():
        cells = [fmt(sweep.us(row, c)) if c in row else "" for c in contenders]
        cells += [short(sweep.fastest_peer(row)), f"{sweep.ratio(row, sweep.ours, PEERS):.2f}"]
        lines.append(f"| {size} | {target} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


FRAME_CONTENDERS = ["scaleFrame", "split+scalePlane+merge", "split+merge-only",
                    "cv::resize:nearest", "cv::resize:nearest-threads", "cv::resize:linear"]


def frame_table(sweep):
    if not sweep.frames:
        return ""
    lines = ["| frame | % | " + " | ".join(short(c) for c in FRAME_CONTENDERS) +
             " | scaleFrame ÷ cv nearest | ÷ cv nearest, default threads | ÷ split+merge-only"
             " | cv linear ÷ scaleFrame |",
             "|---|---|" + "---|" * (len(FRAME_CONTENDERS) + 4)]
    for (size, percent), row in sweep.frames.items():
        cells = [fmt(sweep.us(row, c)) if c in row else "" for c in FRAME_CONTENDERS]
        for theirs in ["cv::resize:nearest", "cv::resize:nearest-threads", "split+merge-only"]:
            cells.append(f"{sweep.ratio(row, 'scaleFrame', [theirs]):.2f}" if theirs in row else "")
        cells.append(f"{1 / sweep.ratio(row, 'scaleFrame', ['cv::resize:linear']):.2f}")
        lines.append(f"| {size} | {percent} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def plane_goal_lines(sweep, planes, g, mode):
    """The goals every plane case of one mode (warm or cold) is held to: ours ÷ the fastest peer,
    and at 100 % (where every peer is a copy) ours ÷ a memcpy of the output."""
    out = []
    scaled = [(point, row) for point, row in planes.items() if point[1] != 100]
    over = [f"{s} {p} % ({sweep.ratio(row, sweep.ours, PEERS):.2f}×, "
            f"{short(sweep.fastest_peer(row))})"
            for (s, p), row in scaled
            if sweep.ratio(row, sweep.ours, PEERS) > g["fastest_peer"]]
    out.append(f"- Every {mode} plane case but 100 % at most {g['fastest_peer']}× the fastest "
               f"peer: {verdict(len(over), 0)} ({len(scaled) - len(over)} of {len(scaled)}; "
               f"over: {', '.join(over) if over else 'none'})")
    copies = [(sweep.ratio(row, sweep.ours, ["memcpy"]), s)
              for (s, p), row in planes.items() if p == 100]
    if copies:
        worst = max(copies)
        out.append(f"- {mode.capitalize()} at 100 % at most {g['copy_memcpy']}× a memcpy of the "
                   f"output: {verdict(worst[0], g['copy_memcpy'])} (at most {worst[0]:.2f}×, "
                   f"{worst[1]}; " + ", ".join(f"{s} {r:.2f}×" for r, s in copies) + ")")
    return out


def goal_lines(sweep, goals):
    g, out = goals["plane"], []
    if sweep.planes:
        out += plane_goal_lines(sweep, sweep.planes, g, "warm")
        head = sweep.planes.get(("1920x1080", 150))
        if head:
            faster = 1 / sweep.ratio(head, sweep.ours, ["cv::resize:linear"])
            copy = sweep.ratio(head, sweep.ours, ["memcpy"])
            out.append(f"- 1920x1080 → 150 % at least {g['head_faster_than_linear']}× faster "
                       f"than cv::resize linear: {verdict(faster, g['head_faster_than_linear'], False)}"
                       f" ({faster:.2f}×); at most {g['head_memcpy']}× a memcpy: "
                       f"{verdict(copy, g['head_memcpy'])} ({copy:.2f}×)")
    if sweep.cold_planes:
        out += plane_goal_lines(sweep, sweep.cold_planes, goals["plane_cold"], "cold")
    if sweep.vertical:
        goal = goals["vertical"]["fastest_peer"]
        # The case of another target width beside them is not scaled in height alone.
        rows = [((s, t), row) for (s, t), row in sweep.vertical.items()
                if s.split("x")[0] == t.split("x")[0]]
        over = [f"{s} → {t} ({sweep.ratio(row, sweep.ours, PEERS):.2f}×, "
                f"{short(sweep.fastest_peer(row))})"
                for (s, t), row in rows if sweep.ratio(row, sweep.ours, PEERS) > goal]
        out.append(f"- Height only, every case at most {goal}× the fastest peer: "
                   f"{verdict(len(over), 0)} ({len(rows) - len(over)} of {len(rows)}; "
                   f"over: {', '.join(over) if over else 'none'})")
    narrow = sweep.vertical.get(("1920x1080", "1920x1620"))
    wide = sweep.vertical.get(("1920x1080", "1924x1620"))
    if narrow and wide:
        r = ratio(sweep.reps, sweep.times, narrow[sweep.ours], [wide[sweep.ours]])
        goal = goals["vertical"]["wider"]
        out.append(f"- Height only, 1920x1080 → 1920x1620 at most {goal}× 1924x1620: "
                   f"{verdict(r, goal)} ({r:.2f}×)")
    if sweep.frames:
        goal = goals["frame"]["cv_nearest"]
        ratios = [(sweep.ratio(row, "scaleFrame", ["cv::resize:nearest"]), s, p)
                  for (s, p), row in sweep.frames.items()]
        over = [f"{s} {p} % ({r:.2f}×)" for r, s, p in ratios if r > goal]
        out.append(f"- scaleFrame at most {goal}× cv::resize nearest on the frame, every frame "
                   f"case: {verdict(len(over), 0)} (worst {max(ratios)[0]:.2f}×; over: "
                   f"{', '.join(over) if over else 'none'})")
        head = sweep.frames.get(("1920x1080", 150))
        if head:
            goal = goals["frame"]["head_faster_than_linear"]
            faster = 1 / sweep.ratio(head, "scaleFrame", ["cv::resize:linear"])
            out.append(f"- scaleFrame 1920x1080 → 150 % at least {goal}× faster than "
                       f"cv::resize linear on the frame: {verdict(faster, goal, False)} "
                       f"({faster:.2f}×)")
    return "\n".join(out)


def chart(sweep, path):
    """Speed-up against cv::resize INTER_LINEAR per scale percentage on the warm planes, one panel
    per source size.

    Above 1 a contender is faster than linear, below it slower; the absolute times are in the
    tables."""
    planes = OrderedDict((point, OrderedDict((c, sweep.times[name]) for c, name in row.items()))
                         for point, row in sweep.planes.items())
    sizes = list(OrderedDict.fromkeys(size for size, _ in planes))
    percents = sorted(OrderedDict.fromkeys(p for _, p in planes))
    reference = "cv::resize:linear"
    series = ([sweep.ours, "scalePlane:plain"] + [c for c in CONTENDERS if c != reference])
    # The percentages evenly spaced: 100 and 101 would be one point on a scale of values.
    xtics = ", ".join(f"'{p}' {i}" for i, p in enumerate(percents))
    # One y range, in whole decades, for every panel, so that the panels compare at a glance.
    ratios = [row[reference] / row[c] for row in planes.values() for c in series
              if c in row and reference in row]
    low = 10 ** math.floor(math.log10(min(ratios)))
    high = 10 ** math.ceil(math.log10(max(ratios)))
    with tempfile.TemporaryDirectory() as work:
        script = ["set terminal pngcairo enhanced size 2400,650 font ',10'",
                  f"set output '{path}'", "set multiplot layout 1," + str(len(sizes)),
                  "set logscale y", "set xlabel 'scale %'",
                  "set ylabel 'times faster than cv::resize linear (its time / this time)'",
                  "set format y '%g×'", f"set yrange [{low}:{high}]", "set grid",
                  "set key bottom right font ',8'",
                  f"set xtics ({xtics})", f"set xrange [-0.3:{len(percents) - 0.7}]"]
        for size in sizes:
            plots = []
            for i, contender in enumerate(series):
                data = os.path.join(work, f"{size}-{i}.dat")
                with open(data, "w") as f:
                    for (s, p), row in planes.items():
                        if s == size and contender in row and reference in row:
                            f.write(f"{percents.index(p)} {row[reference] / row[contender]}\n")
                title = (contender.replace("scalePlane:", "scalePlane ")
                         .replace("cv::resize:", "cv::resize "))
                # The project's best variant stands out; memcpy, what a plain copy of the output
                # would take, is a dashed grey line.
                style = ("lw 3 lc rgb 'black'" if i == 0 else
                         "lw 1 dt 2 lc rgb 'gray40'" if contender == "memcpy" else
                         f"lw 1 lc rgb '{COLOURS[(i - 1) % len(COLOURS)]}'")
                plots.append(f"'{data}' using 1:2 with linespoints {style} title '{title}'")
            script.append(f"set title 'one plane, source {size}'")
            # 1×: as fast as cv::resize linear.
            script.append("plot 1 with lines lw 2 lc rgb '#d62728' "
                          "title '1× (cv::resize linear)', " +
                          ", ".join(plots))
        script.append("unset multiplot")
        subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True)


def section(heading, body):
    """A heading and its table, or nothing where the run has no such cases."""
    return [heading, body] if body else []


def write_table(text, path):
    """Writes text to path, or to standard output when no path is given."""
    if path:
        with open(path, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("run")
    parser.add_argument("--table", help="write the Markdown tables here (default: stdout)")
    parser.add_argument("--chart",
                        help="write a PNG chart of speed-up against cv::resize linear here")
    parser.add_argument("--machine", help="the processor, as /proc/cpuinfo names it")
    parser.add_argument("--goals", default=GOALS, help="the goals (default: bench/goals.toml)")
    parser.add_argument("--ours", metavar="VARIANT",
                        help="the scalePlane variant to report as ours, e.g. AVX2 (default: the "
                             "one the library starts on)")
    args = parser.parse_args()
    with open(args.run) as f:
        run = json.load(f)
    goals = load_goals(args.goals)
    sweep = Sweep(run, args.ours)
    context = run.get("context", {})
    counts = sorted({len(r) for r in sweep.reps.values()})
    ours = sweep.ours.replace("scalePlane:", "") if sweep.ours else "?"
    text = "\n\n".join(filter(None, [
        f"Measured {context.get('date', '')} on {args.machine or context.get('host_name', '?')} "
        f"({context.get('num_cpus', '?')} CPUs, one thread used); times in ms, medians of "
        f"{' to '.join(str(c) for c in (counts[0], counts[-1]) if counts) or 1} repetitions "
        f"taken in random turn with every other case. Ours is scalePlane's {ours} variant"
        + (", the one the library starts on here (what scalePlane runs)" if args.ours is None
           else "") + "; ratios are medians of the ratios per repetition. Warm: the same planes "
        "every pass, so in the cache; cold: both planes dropped from every cache level before "
        "each pass, which is timed on its own.",
        "Goals:", goal_lines(sweep, goals),
        *section(f"Warm: ours ÷ the fastest of the seven peers, at 100 % ours ÷ a memcpy of the "
                 f"output (over the goals of {goals['plane']['fastest_peer']}× and "
                 f"{goals['plane']['copy_memcpy']}× in bold, with the peer):",
                 peer_matrix(sweep, sweep.planes, goals["plane"]["fastest_peer"],
                             goals["plane"]["copy_memcpy"]) if sweep.planes else ""),
        *section(f"Cold: ours ÷ the fastest of the seven peers, at 100 % ours ÷ a memcpy of the "
                 f"output (over the goals of {goals['plane_cold']['fastest_peer']}× and "
                 f"{goals['plane_cold']['copy_memcpy']}× in bold, with the peer):",
                 peer_matrix(sweep, sweep.cold_planes, goals["plane_cold"]["fastest_peer"],
                             goals["plane_cold"]["copy_memcpy"]) if sweep.cold_planes else ""),
        *section("Warm beside cold (with the fastest peer of each):", warm_cold_table(sweep)),
        "The frame (times in ms):", frame_table(sweep),
        "Height only (times in ms):", vertical_table(sweep),
        *section("One plane, warm (times in ms):",
                 plane_table(sweep, sweep.planes) if sweep.planes else ""),
        *section("One plane, cold (times in ms):",
                 plane_table(sweep, sweep.cold_planes) if sweep.cold_planes else "")])) + "\n"
    write_table(text, args.table)
    if args.chart and sweep.planes:
        chart(sweep, args.chart)


if __name__ == "__main__":
    main()
