#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The threads/ cases of one JSON run of scaling_bench: a Markdown table of medians and speed-ups
over one thread, and a chart of time against threads; and the memrate/ cases: the band form of
images on 8 threads against the memory rate those threads reach (memcpy and memset of the
target's bytes), with the goal of [image_threads] in goals.toml.

    python3 bench/threads_report.py RUN.json [--table TABLE.md] [--chart CHART.png]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
from collections import OrderedDict

from report import (GOALS, load_goals, medians, ratio, repetitions, split_name, verdict,
                    write_table)


def collect_threads(times):
    """{contender: OrderedDict(threads -> us)}, and the case's size and percentage."""
    series, case = OrderedDict(), None
    for name, us in times.items():
        if not name.startswith("threads/"):
            continue
        _, contender, size, percent = split_name(name)
        base, threads = contender.rsplit(":", 1)
        series.setdefault(base, OrderedDict())[int(threads)] = us
        case = (size, percent)
    return series, case


def threads_table(series, case):
    counts = sorted({n for row in series.values() for n in row})
    lines = [f"One plane {case[0]} → {case[1]} %, by threads (ms; speed-up over one thread):", "",
             "| contender \\ threads | " + " | ".join(str(n) for n in counts) + " |",
             "|---|" + "---|" * len(counts)]
    for contender, row in series.items():
        one = row.get(1)
        cells = [f"{row[n] / 1000:.3g} ({one / row[n]:.2f}×)" if n in row and one else ""
                 for n in counts]
        lines.append(f"| {contender} | " + " | ".join(cells) + " |")
    if "scalePlaneRows" in series and "cv::resize:linear" in series:
        ours, cv = series["scalePlaneRows"], series["cv::resize:linear"]
        ratios = [f"{n}: {cv[n] / ours[n]:.2f}×" for n in counts if n in ours and n in cv]
        lines += ["", "cv::resize linear / scalePlaneRows at the same threads: " +
                  ", ".join(ratios)]
    return "\n".join(lines) + "\n"


def collect_memrate(times):
    """{channels: {contender: name}}, the threads and the case's size and percentage."""
    cases, threads, case = OrderedDict(), None, None
    for name in times:
        if not name.startswith("memrate/"):
            continue
        _, contender, size, percent = split_name(name)
        base, channels, count = contender.rsplit(":", 2)
        cases.setdefault(int(channels[1:]), OrderedDict())[base] = name
        threads, case = int(count), (size, percent)
    return cases, threads, case


def memrate_table(times, reps, goal):
    cases, threads, case = collect_memrate(times)
    if not cases:
        return ""
    (width, height), percent = map(int, case[0].split("x")), case[1]
    target = (width * percent // 100) * (height * percent // 100)
    lines = [f"The band form of images, {case[0]} → {case[1]} % on {threads} threads, against the "
             "memory rate on the same threads: a memcpy of the target's bytes (from a buffer of "
             "that size) and a memset of them. Rates count the bytes read plus the bytes written "
             "(the band form: the source once, the target once; GB = 10⁹ bytes). Floor: the band "
             "form's bytes at the memcpy's rate.", "",
             "| channels | scaleImageRows ms | memcpy ms | memset ms | scaleImageRows GB/s | "
             "memcpy GB/s | memset GB/s | ours ÷ memcpy | ours ÷ floor |",
             "|---|---|---|---|---|---|---|---|---|"]
    verdicts = []
    for channels, row in cases.items():
        if not all(c in row for c in ("scaleImageRows", "memcpy", "memset")):
            continue
        ours, copy, fill = (times[row[c]] for c in ("scaleImageRows", "memcpy", "memset"))
        moved = (width * height + target) * channels  # source read, target written
        copied = 2 * target * channels
        to_copy = ratio(reps, times, row["scaleImageRows"], [row["memcpy"]])
        to_floor = to_copy * copied / moved
        lines.append(f"| {channels} | {ours / 1000:.3g} | {copy / 1000:.3g} | {fill / 1000:.3g} | "
                     f"{moved / ours / 1e3:.1f} | {copied / copy / 1e3:.1f} | "
                     f"{target * channels / fill / 1e3:.1f} | {to_copy:.2f} | {to_floor:.2f} |")
        verdicts.append(f"{channels} channel{'s' if channels > 1 else ''} "
                        f"{verdict(to_floor, goal)} ({to_floor:.2f}×)")
    lines += ["", f"Goal, ours ÷ floor at most {goal}: " + "; ".join(verdicts)]
    return "\n".join(lines) + "\n"


def threads_chart(series, case, path):
    with tempfile.TemporaryDirectory() as work:
        plots = []
        for i, (contender, row) in enumerate(series.items()):
            data = os.path.join(work, f"{i}.dat")
            with open(data, "w") as f:
                for n, us in sorted(row.items()):
                    f.write(f"{n} {us / 1000}\n")
            style = "lw 3 lc rgb 'black'" if contender == "scalePlaneRows" else "lw 1"
            plots.append(f"'{data}' using 1:2 with linespoints {style} title '{contender}'")
        counts = sorted({n for row in series.values() for n in row})
        script = ["set terminal pngcairo enhanced size 640,420 font ',10'", f"set output '{path}'",
                  "set logscale xy 2", "set xlabel 'threads'", "set ylabel 'median time, ms'",
                  "set grid", "set key top right",
                  "set xtics (" + ", ".join(str(n) for n in counts) + ")",
                  f"set title 'one plane {case[0]} → {case[1]} %'", "plot " + ", ".join(plots)]
        subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("run")
    parser.add_argument("--table", help="write the Markdown table here (default: stdout)")
    parser.add_argument("--chart", help="write a PNG chart of time against threads here")
    parser.add_argument("--goals", default=GOALS, help="the goals (default: bench/goals.toml)")
    args = parser.parse_args()
    with open(args.run) as f:
        run = json.load(f)
    times = medians(run)
    series, case = collect_threads(times)
    memrate = memrate_table(times, repetitions(run),
                            load_goals(args.goals)["image_threads"]["memory_rate"])
    if not series and not memrate:
        sys.exit("no threads/ or memrate/ cases in the run")
    text = "\n".join(filter(None, [threads_table(series, case) if series else "", memrate]))
    write_table(text, args.table)
    if args.chart and series:
        threads_chart(series, case, args.chart)


if __name__ == "__main__":
    main()
