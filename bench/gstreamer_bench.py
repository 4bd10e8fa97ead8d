#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Frames per second of bresenhamscale against GStreamer's videoscale in gst-launch-1.0 pipelines.

Each case is `videotestsrc pattern=black num-buffers=N ! FORMAT source size ! SCALER ! target size
! fakesink sync=false`, timed by gst-launch-1.0's own "Execution ended after" (PLAYING to the end
of the stream, so process start and plugin loading stay out). Black frames cost the source little,
so the scaler's share shows. The formats are NV12 (decoders), YUY2 (cameras) and BGRx (screen
capture), and of 10 bits P010_10LE (hardware decoders) and I420_10LE (software decoders); the
scalers bresenhamscale and videoscale (nearest-neighbour and bilinear, or the --methods given) on 1
and on several threads, and bresenhamscale between two videoconverts to and from a planar format
of the same family (I420, Y42B, GBR; I420 at 8 bits for the 10-bit formats), as pipelines had it
before the element took these formats. The runs
of all cases are taken in turn, and the median run stands for each case. A pipeline without a
scaler gives the source's own cost at each source size, which is taken off to give the time the
scaler adds per frame.

    bench/gstreamer_bench.py [--frames 200] [--runs 5] [--threads 4] [--plugin-dir build/release/gstreamer]
        [--formats NV12,YUY2,BGRx] [--methods nearest-neighbour,bilinear]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

# Each format and the planar 8-bit format of its family.
FORMATS = {"NV12": "I420", "YUY2": "Y42B", "BGRx": "GBR", "P010_10LE": "I420", "I420_10LE": "I420"}
METHODS = ["nearest-neighbour", "bilinear"]
SIZES = [  # label, source, target
    ("1920 × 1080 → 50 %", (1920, 1080), (960, 540)),
    ("1920 × 1080 → 150 %", (1920, 1080), (2880, 1620)),
    ("1920 × 1080 → 200 %", (1920, 1080), (3840, 2160)),
    ("1280 × 720 → 1920 × 1080", (1280, 720), (1920, 1080)),
]


def scalers(fmt, threads, methods):
    cases = []
    for n in (1, threads):
        t = f"{n} thread{'s' if n > 1 else ''}"
        cases.append((f"bresenhamscale, {t}", f"bresenhamscale n-threads={n}"))
        for method in methods:
            cases.append((f"videoscale {method}, {t}", f"videoscale method={method} n-threads={n}"))
    planar = FORMATS[fmt]
    cases.append((f"videoconvert ! bresenhamscale ! videoconvert ({planar}), 1 thread",
                  f"videoconvert ! video/x-raw,format={planar} ! bresenhamscale ! TARGET ! "
                  f"videoconvert ! video/x-raw,format={fmt}"))
    return cases


def pipeline(frames, fmt, source, scaler, target):
    head = (f"videotestsrc pattern=black num-buffers={frames} ! "
            f"video/x-raw,format={fmt},width={source[0]},height={source[1]},framerate=30/1")
    if scaler is None:
        return f"{head} ! fakesink sync=false"
    caps = f"video/x-raw,width={target[0]},height={target[1]}"
    if "TARGET" in scaler:
        return f"{head} ! {scaler.replace('TARGET', caps)} ! fakesink sync=false"
    return f"{head} ! {scaler} ! {caps} ! fakesink sync=false"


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
    parser.add_argument("--frames", type=int, default=200)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--threads", type=int, default=4, help="the several-threads cases")
    parser.add_argument("--plugin-dir", default="build/release/gstreamer")
    parser.add_argument("--formats", default=",".join(FORMATS), help="a comma-separated subset")
    parser.add_argument("--methods", default=",".join(METHODS),
                        help="videoscale's methods, comma-separated")
    args = parser.parse_args()

    env = dict(os.environ, GST_PLUGIN_PATH=os.path.abspath(args.plugin_dir),
               GST_REGISTRY=os.path.join(os.path.abspath(args.plugin_dir), "bench-registry.bin"))
    formats = args.formats.split(",")
    cases = []  # (format, size label, scaler label, pipeline)
    for fmt in formats:
        for source in sorted({s for _, s, _ in SIZES}):
            cases.append((fmt, source, None, pipeline(args.frames, fmt, source, None, None)))
        for label, source, target in SIZES:
            for name, scaler in scalers(fmt, args.threads, args.methods.split(",")):
                cases.append((fmt, label, name, pipeline(args.frames, fmt, source, scaler, target)))
    times = {c[3]: [] for c in cases}
    for _ in range(args.runs):
        for c in cases:
            times[c[3]].append(seconds(c[3], env))

    base = {(c[0], c[1]): statistics.median(times[c[3]]) for c in cases if c[2] is None}
    print(f"{args.frames} frames per run, median of {args.runs} runs; the source alone: " +
          ", ".join(f"{f} {s[0]} × {s[1]} {args.frames / t:.0f} fps" for (f, s), t in base.items()) +
          ".\n")
    print("| format | size | scaler | fps | ms per frame added by the scaler |")
    print("|---|---|---|---:|---:|")
    sources = {label: source for label, source, _ in SIZES}
    for fmt, label, name, description in cases:
        if name is None:
            continue
        t = statistics.median(times[description])
        added = (t - base[(fmt, sources[label])]) / args.frames * 1000
        print(f"| {fmt} | {label} | {name} | {args.frames / t:.0f} | {added:.2f} |")


if __name__ == "__main__":
    main()
