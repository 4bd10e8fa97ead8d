#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Frames per second of bresenhamscale against GStreamer's videoscale in gst-launch-1.0 pipelines.

Each case is `videotestsrc pattern=black num-buffers=N ! I420 1920x1080 ! SCALER ! target size !
fakesink sync=false`, timed by gst-launch-1.0's own "Execution ended after" (PLAYING to the end of
the stream, so process start and plugin loading stay out). Black frames cost the source little, so
the scaler's share shows. The runs of all cases are taken in turn, and the median run stands for
each case. A pipeline without a scaler gives the source's own cost, which is taken off to give the
time the scaler adds per frame.

    bench/gstreamer_bench.py [--frames 300] [--runs 5] [--threads 4] [--plugin-dir build/release/gstreamer]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

SOURCE = (1920, 1080)
TARGETS = {"150 %": (2880, 1620), "50 %": (960, 540)}


def scalers(threads):
    cases = []
    for n in (1, threads):
        cases.append((f"bresenhamscale, {n} thread{'s' if n > 1 else ''}", f"bresenhamscale n-threads={n}"))
        for method in ("nearest-neighbour", "bilinear"):
            cases.append((f"videoscale {method}, {n} thread{'s' if n > 1 else ''}",
                          f"videoscale method={method} n-threads={n}"))
    return cases


def pipeline(frames, scaler, target):
    source = (f"videotestsrc pattern=black num-buffers={frames} ! "
              f"video/x-raw,format=I420,width={SOURCE[0]},height={SOURCE[1]},framerate=30/1")
    if scaler is None:
        return f"{source} ! fakesink sync=false"
    return f"{source} ! {scaler} ! video/x-raw,width={target[0]},height={target[1]} ! fakesink sync=false"


def seconds(description, env):
    out = subprocess.run(["gst-launch-1.0", *description.split()], env=env, check=True,
                         capture_output=True, text=True).stdout
    m = re.search(r"Execution ended after (\d+):(\d+):(\d+)\.(\d+)", out)
    if not m:
        sys.exit(f"no time in the output of: gst-launch-1.0 {description}\n{out}")
    h, mi, s, frac = m.groups()
    return int(h) * 3600 + int(mi) * 60 + int(s) + int(frac) / 10 ** len(frac)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--threads", type=int, default=4, help="the several-threads cases")
    parser.add_argument("--plugin-dir", default="build/release/gstreamer")
    args = parser.parse_args()

    env = dict(os.environ, GST_PLUGIN_PATH=os.path.abspath(args.plugin_dir),
               GST_REGISTRY=os.path.join(os.path.abspath(args.plugin_dir), "bench-registry.bin"))
    cases = [("source only", None, None)]
    for label, size in TARGETS.items():
        cases += [(f"{label}: {name}", scaler, size) for name, scaler in scalers(args.threads)]
    times = {name: [] for name, _, _ in cases}
    for _ in range(args.runs):
        for name, scaler, size in cases:
            times[name].append(seconds(pipeline(args.frames, scaler, size), env))

    base = statistics.median(times["source only"])
    print(f"{args.frames} frames of {SOURCE[0]} x {SOURCE[1]} I420 per run, median of {args.runs} runs; "
          f"the source alone: {args.frames / base:.0f} fps.\n")
    print("| 1920 × 1080 to | scaler | fps | ms per frame added by the scaler |")
    print("|---|---|---:|---:|")
    for name, scaler, _ in cases[1:]:
        t = statistics.median(times[name])
        target, scaler_name = name.split(": ", 1)
        print(f"| {target} | {scaler_name} | {args.frames / t:.0f} | {(t - base) / args.frames * 1000:.2f} |")


if __name__ == "__main__":
    main()
