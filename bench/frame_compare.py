#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The frame cases of two builds side by side, from runs of each taken in turn (before, after,
before, after, ...): a Markdown table of scaleFrame before and after, cv::resize nearest on one
thread and on OpenCV's default threads, and split+merge-only, times in ms, each the median over
the runs of each run's median; ratios are medians over the runs of each run's ratio (report.py's,
per repetition), against the contenders of the same run.

    python3 bench/frame_compare.py --before B1.json B2.json --after A1.json A2.json
"""
import argparse
import json
import statistics

from report import Sweep, fmt

CONTENDERS = ["cv::resize:nearest", "cv::resize:nearest-threads", "split+merge-only"]


def load(paths):
    sweeps = []
    for path in paths:
        with open(path) as f:
            sweeps.append(Sweep(json.load(f)))
    return sweeps


def median_us(sweeps, point, contender):
    return statistics.median(s.us(s.frames[point], contender) for s in sweeps)


def median_ratio(sweeps, point, theirs):
    return statistics.median(s.ratio(s.frames[point], "scaleFrame", [theirs]) for s in sweeps)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--before", nargs="+", required=True)
    parser.add_argument("--after", nargs="+", required=True)
    args = parser.parse_args()
    before, after = load(args.before), load(args.after)
    lines = ["| frame | % | scaleFrame before | scaleFrame after | after ÷ before | cv nearest "
             "| cv nearest, default threads | split+merge-only | before ÷ cv nearest "
             "| after ÷ cv nearest | after ÷ cv nearest, default threads "
             "| after ÷ split+merge-only |",
             "|---|---|" + "---|" * 10]
    for point in after[0].frames:
        was, now = median_us(before, point, "scaleFrame"), median_us(after, point, "scaleFrame")
        cells = [fmt(was), fmt(now), f"{now / was:.2f}"]
        cells += [fmt(median_us(after, point, c)) for c in CONTENDERS]
        cells += [f"{median_ratio(before, point, 'cv::resize:nearest'):.2f}"]
        cells += [f"{median_ratio(after, point, c):.2f}" for c in CONTENDERS]
        lines.append(f"| {point[0]} | {point[1]} | " + " | ".join(cells) + " |")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
