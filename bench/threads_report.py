#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The threads/ cases of one JSON run of scaling_bench: a Markdown table of medians and speed-ups
over one thread, and a chart of time against threads.

    python3 bench/threads_report.py RUN.json [--table TABLE.md] [--chart CHART.png]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
from collections import OrderedDict

from report import medians, split_name, write_table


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
    args = parser.parse_args()
    with open(args.run) as f:
        series, case = collect_threads(medians(json.load(f)))
    if not series:
        sys.exit("no threads/ cases in the run")
    text = threads_table(series, case)
    write_table(text, args.table)
    if args.chart:
        threads_chart(series, case, args.chart)


if __name__ == "__main__":
    main()
