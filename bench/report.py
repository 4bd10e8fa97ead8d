#!/usr/bin/env python3
"""Turns one JSON run of scaling_bench into Markdown tables of medians and ratios and a chart of
speed-ups against cv::resize INTER_LINEAR.

    python3 bench/report.py RUN.json --table TABLE.md --chart CHART.png

Times are the median aggregates when the run had --benchmark_repetitions, else the single runs.
The first scalePlane variant of each case is the one the library starts on (the best this
processor runs); ratios are taken against it.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
from collections import OrderedDict

UNIT_TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
# Line colours of the other contenders, told apart from the black lines and the red 1× line.
COLOURS = ["#1f77b4", "#ff7f0e", "#2ca02c", "#17becf", "#9467bd", "#8c564b", "#e377c2"]
CONTENDERS = ["cv::resize:nearest", "cv::resize:linear", "cv::resize:area",
              "libyuv:none", "libyuv:bilinear", "libyuv:box", "memcpy"]


def in_registration_order(benchmarks):
    """The entries in the order the cases were registered (the variants in the library's own
    order), however the run interleaved them."""
    return sorted(benchmarks, key=lambda b: (b.get("family_index", 0),
                                             b.get("per_family_instance_index", 0)))


def medians(run):
    """{name: microseconds}, medians where there are aggregates."""
    benchmarks = run["benchmarks"]
    has_aggregates = any(b.get("run_type") == "aggregate" for b in benchmarks)
    times = OrderedDict()
    for b in in_registration_order(benchmarks):
        if has_aggregates:
            if b.get("run_type") != "aggregate" or b.get("aggregate_name") != "median":
                continue
            name = b["run_name"]
        else:
            name = b["name"]
        if b.get("error_occurred"):
            continue
        times[name] = b["real_time"] * UNIT_TO_US[b.get("time_unit", "ns")]
    return times


def split_name(name):
    # Cases timed in real time (the threads/ ones) carry a /real_time suffix.
    kind, contender, size, percent = name.split("/")[:4]
    return kind, contender, size, int(percent)


def collect(times):
    """planes[(size, percent)] = OrderedDict(contender -> us); frames = OrderedDict(...)."""
    planes, frames = OrderedDict(), OrderedDict()
    for name, us in times.items():
        kind, contender, size, percent = split_name(name)
        if kind == "plane":
            planes.setdefault((size, percent), OrderedDict())[contender] = us
        elif kind == "frame":
            frames[contender] = us
    return planes, frames


def best_variant(row):
    for contender in row:
        if contender.startswith("scalePlane:"):
            return contender
    return None


def fmt(us):
    """Milliseconds with three significant digits."""
    return f"{us / 1000:.3g}"


def plane_table(planes):
    variants = []
    for row in planes.values():
        for c in row:
            if c.startswith("scalePlane:") and c not in variants:
                variants.append(c)
    best = variants[0].replace("scalePlane:", "")
    header = (["source", "%"] + [v.replace("scalePlane:", "") for v in variants] +
              [c.replace("cv::resize:", "cv ") for c in CONTENDERS] +
              [f"cv linear / {best}", f"cv nearest / {best}", f"{best} / memcpy"])
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for (size, percent), row in planes.items():
        ours = row[best_variant(row)]
        cells = [size, str(percent)]
        cells += [fmt(row[v]) if v in row else "" for v in variants]
        cells += [fmt(row[c]) if c in row else "" for c in CONTENDERS]
        cells += [f"{row['cv::resize:linear'] / ours:.2f}",
                  f"{row['cv::resize:nearest'] / ours:.2f}",
                  f"{ours / row['memcpy']:.2f}"]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def frame_table(frames):
    if not frames:
        return ""
    linear = frames.get("cv::resize:linear")
    lines = ["| frame 1920x1080 → 150 % | ms | cv linear / this |", "|---|---|---|"]
    for contender, us in frames.items():
        # The split and merge alone are a share of the pipeline, not a contender.
        ratio = f"{linear / us:.2f}" if linear and contender != "split+merge-only" else ""
        lines.append(f"| {contender} | {fmt(us)} | {ratio} |")
    return "\n".join(lines)


def goals(planes, frames):
    out = []
    head = planes.get(("1920x1080", 150))
    if head:
        ours = head[best_variant(head)]
        out.append(f"- scalePlane 1920x1080 → 150 %: {head['cv::resize:linear'] / ours:.2f}× faster "
                   f"than cv::resize linear (goal ≥ 5), {ours / head['memcpy']:.2f}× a memcpy "
                   f"of the output (goal ≤ 2)")
    frame = frames.get("scaleFrame", frames.get("split+scalePlane+merge"))
    if frame and "cv::resize:linear" in frames:
        which = "scaleFrame" if "scaleFrame" in frames else "split+scalePlane+merge"
        out.append(f"- {which} 1920x1080 → 150 %: {frames['cv::resize:linear'] / frame:.2f}× "
                   f"faster than cv::resize linear on the frame (goal ≥ 3)")
    slower = [f"{s} {p} % ({row[best_variant(row)] / row['cv::resize:nearest']:.2f}×)"
              for (s, p), row in planes.items()
              if row[best_variant(row)] > row["cv::resize:nearest"]]
    out.append("- sweep cases slower than cv::resize nearest: " +
               (", ".join(slower) if slower else "none"))
    worst = max((row[best_variant(row)] / row["memcpy"], s) for (s, p), row in planes.items()
                if p == 100)
    out.append(f"- at 100 %: at most {worst[0]:.2f}× a memcpy ({worst[1]}; goal ≤ 1.5)")
    return "\n".join(out)


def chart(planes, path):
    """Speed-up against cv::resize INTER_LINEAR per scale percentage, one panel per source size.

    Above 1 a contender is faster than linear, below it slower; the absolute times are in the
    tables."""
    sizes = list(OrderedDict.fromkeys(size for size, _ in planes))
    percents = sorted(OrderedDict.fromkeys(p for _, p in planes))
    first = next(iter(planes.values()))
    reference = "cv::resize:linear"
    series = ([best_variant(first), "scalePlane:plain"] +
              [c for c in CONTENDERS if c != reference])
    # The percentages evenly spaced: 100 and 101 would be one point on a scale of values.
    xtics = ", ".join(f"'{p}' {i}" for i, p in enumerate(percents))
    # One y range, in whole decades, for every panel, so that the panels compare at a glance.
    ratios = [row[reference] / row[c] for row in planes.values() for c in series
              if c in row and reference in row]
    low = 10 ** math.floor(math.log10(min(ratios)))
    high = 10 ** math.ceil(math.log10(max(ratios)))
    with tempfile.TemporaryDirectory() as work:
        script = ["set terminal pngcairo enhanced size 1500,600 font ',10'",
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
    args = parser.parse_args()
    with open(args.run) as f:
        run = json.load(f)
    planes, frames = collect(medians(run))
    context = run.get("context", {})
    text = "\n\n".join(filter(None, [
        f"Measured {context.get('date', '')} on {args.machine or context.get('host_name', '?')} "
        f"({context.get('num_cpus', '?')} CPUs, one thread used); times in ms, medians of "
        f"{run['benchmarks'][0].get('repetitions', 1)} repetitions.",
        frame_table(frames), "One plane (times in ms):", plane_table(planes),
        goals(planes, frames)])) + "\n"
    write_table(text, args.table)
    if args.chart:
        chart(planes, args.chart)


if __name__ == "__main__":
    main()
