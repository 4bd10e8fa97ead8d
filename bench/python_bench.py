#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Python module against what a numpy user reaches for, one thread, and against the C++ call
it wraps.

    python3 bench/python_bench.py [--build build/release] [--table bench/results/python.md]

Run with Debian's /usr/bin/python3 (python3-opencv and python3-pil are Debian's). Sources of
640 x 480, 1920 x 1080 and 3840 x 2160 with 1 channel (a 2-D array) and 3, to 25, 50, 75, 150,
200 and 500 %, each as a C-contiguous array and as a cropped view (a region of an array 16 pixels
wider and 8 rows taller, so its rows are padded). Contenders, every one making a new array as a
user's call does:
  ours         bresenham_scaling.scale(image, size)
  cv2 nearest  cv2.resize(image, size, interpolation=cv2.INTER_NEAREST), cv2.setNumThreads(1)
  cv2 linear   the same with INTER_LINEAR
  PIL nearest  numpy.asarray(Image.fromarray(image).resize(size, Image.NEAREST)), the round trip
               a numpy user pays
and, writing into one array made beforehand:
  ours out=    bresenham_scaling.scale(image, size, out=out)
  C++          scaleImage on the same memory, timed in C++ (bresenham_scaling_direct)
Each repetition times every contender in a fresh random order, each over enough calls to take
about 20 ms (one call where one takes longer); times are the medians of the repetitions, ratios
the medians of the per-repetition ratios. The goals are [python] in bench/goals.toml.
"""
import argparse
import os
import random
import statistics
import sys
import time
import tomllib

import numpy as np

SOURCES = [(640, 480), (1920, 1080), (3840, 2160)]
CHANNELS = [1, 3]
PERCENTS = [25, 50, 75, 150, 200, 500]
LAYOUTS = ["contiguous", "cropped"]
PEERS = ["cv2 nearest", "cv2 linear", "PIL nearest"]
BATCH_SECONDS = 0.02
GOALS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "goals.toml")


def source_image(rng, width, height, channels, layout):
    shape = (height, width) if channels == 1 else (height, width, channels)
    if layout == "contiguous":
        return rng.integers(0, 256, shape, dtype=np.uint8)
    padded = rng.integers(0, 256, (height + 8, width + 16) + shape[2:], dtype=np.uint8)
    return padded[4:4 + height, 8:8 + width]


def contenders(bs, direct, cv2, pil_image, image, size):
    out = np.empty((size[1], size[0]) + image.shape[2:], np.uint8)
    timed = {
        "ours": lambda: bs.scale(image, size),
        "ours out=": lambda: bs.scale(image, size, out=out),
        "cv2 nearest": lambda: cv2.resize(image, size, interpolation=cv2.INTER_NEAREST),
        "cv2 linear": lambda: cv2.resize(image, size, interpolation=cv2.INTER_LINEAR),
        "PIL nearest": lambda: np.asarray(
            pil_image.fromarray(image).resize(size, pil_image.NEAREST)),
    }
    return timed, (lambda calls: direct.time_scale_image(image, out, calls))


def seconds_per_call(call, calls):
    start = time.perf_counter()
    for _ in range(calls):
        call()
    return (time.perf_counter() - start) / calls


def measure(timed, cpp, repetitions):
    """{contender: [seconds per call, one per repetition]}."""
    calls = {}
    for name, call in timed.items():
        once = seconds_per_call(call, 1)  # also the first touch of every buffer
        calls[name] = max(1, min(1000, int(BATCH_SECONDS / max(once, 1e-7))))
    calls["C++"] = calls["ours out="]
    cpp(1)
    times = {name: [] for name in calls}
    for _ in range(repetitions):
        order = list(calls)
        random.shuffle(order)
        for name in order:
            if name == "C++":
                times[name].append(cpp(calls[name]))
            else:
                times[name].append(seconds_per_call(timed[name], calls[name]))
    return times


def ratio(times, mine, theirs):
    return statistics.median(a / b for a, b in zip(times[mine], times[theirs]))


def fastest_peer(times):
    return min(PEERS, key=lambda name: statistics.median(times[name]))


def run(args):
    sys.path.insert(0, os.path.join(args.build, "python"))
    import bresenham_scaling as bs
    import bresenham_scaling_direct as direct
    import cv2
    from PIL import Image
    cv2.setNumThreads(1)
    rng = np.random.default_rng(25)
    random.seed(25)
    results = []
    sources = SOURCES[:1] if args.smoke else SOURCES
    percents = PERCENTS[:1] if args.smoke else PERCENTS
    for (width, height) in sources:
        for channels in CHANNELS:
            for layout in LAYOUTS:
                image = source_image(rng, width, height, channels, layout)
                for percent in percents:
                    size = (width * percent // 100, height * percent // 100)
                    timed, cpp = contenders(bs, direct, cv2, Image, image, size)
                    # The same bytes from both of our calls, as a check that each did the work.
                    assert np.array_equal(timed["ours"](), timed["ours out="]())
                    times = measure(timed, cpp, 1 if args.smoke else args.repetitions)
                    results.append(((width, height), channels, layout, percent, times))
                    peer = fastest_peer(times)
                    print(f"{width}x{height} {channels}ch {layout:10} {percent:3} %: ours "
                          f"{statistics.median(times['ours']) * 1e3:8.3f} ms, "
                          f"{ratio(times, 'ours', peer):.2f}x {peer}, out= "
                          f"{ratio(times, 'ours out=', 'C++'):.2f}x C++", file=sys.stderr)
                    del timed, cpp
    return results


def milliseconds(times, name):
    return f"{statistics.median(times[name]) * 1e3:.3f}"


def bold_over(value, limit):
    text = f"{value:.2f}"
    return f"**{text}**" if value > limit else text


def tables(results, goals, machine, started):
    g = goals["python"]
    lines = [f"One run of `bench/python_bench.py` ({started}){', ' + machine if machine else ''}; "
             "ours ÷ the fastest of cv2.resize INTER_NEAREST, INTER_LINEAR and PIL NEAREST "
             f"(with its numpy round trip), one thread; over {g['fastest_peer']:.1f} in bold.", ""]
    for channels in CHANNELS:
        for layout in LAYOUTS:
            lines += [f"{channels} channel{'s' if channels > 1 else ''}, {layout}:", "",
                      "| source | " + " | ".join(f"{p} %" for p in PERCENTS) + " |",
                      "|---|" + "---|" * len(PERCENTS)]
            for source in SOURCES:
                cells = []
                for percent in PERCENTS:
                    for s, c, l, p, times in results:
                        if (s, c, l, p) == (source, channels, layout, percent):
                            cells.append(bold_over(ratio(times, "ours", fastest_peer(times)),
                                                   g["fastest_peer"]))
                lines.append(f"| {source[0]} × {source[1]} | " + " | ".join(cells) + " |")
            lines.append("")
    lines += ["At 1920 × 1080, the module's call ÷ the C++ call (`scaleImage` into the same "
              f"array), over {g['cpp_1080']:.1f} in bold: `out=` | a new array each call:", "",
              "| channels, layout | " + " | ".join(f"{p} %" for p in PERCENTS) + " |",
              "|---|" + "---|" * len(PERCENTS)]
    for channels in CHANNELS:
        for layout in LAYOUTS:
            cells = []
            for percent in PERCENTS:
                for s, c, l, p, times in results:
                    if (s, c, l, p) == ((1920, 1080), channels, layout, percent):
                        cells.append(bold_over(ratio(times, "ours out=", "C++"), g["cpp_1080"]) +
                                     " \\| " + bold_over(ratio(times, "ours", "C++"),
                                                         g["cpp_1080"]))
            lines.append(f"| {channels}, {layout} | " + " | ".join(cells) + " |")
    lines += ["", "Every case, median milliseconds per call:", "",
              "| source | ch | layout | % | ours | ours out= | C++ | cv2 nearest | cv2 linear | "
              "PIL nearest | ours ÷ fastest peer |", "|---" * 11 + "|"]
    peer_misses, cpp_misses = [], []
    for source, channels, layout, percent, times in results:
        peer = fastest_peer(times)
        against_peer = ratio(times, "ours", peer)
        if against_peer > g["fastest_peer"]:
            peer_misses.append(f"{source[0]}×{source[1]} {channels} ch {layout} {percent} % "
                               f"({against_peer:.2f}× {peer})")
        if source == (1920, 1080) and ratio(times, "ours out=", "C++") > g["cpp_1080"]:
            cpp_misses.append(f"{channels} ch {layout} {percent} % "
                              f"({ratio(times, 'ours out=', 'C++'):.2f}×)")
        lines.append(f"| {source[0]} × {source[1]} | {channels} | {layout} | {percent} | " +
                     " | ".join(milliseconds(times, n) for n in
                                ["ours", "ours out=", "C++"] + PEERS) +
                     f" | {against_peer:.2f} {peer} |")
    lines += ["", "Goals (bench/goals.toml):", "",
              f"- every case faster than the fastest peer: "
              f"{'met' if not peer_misses else '**not met** at ' + ', '.join(peer_misses)}",
              f"- at 1920 × 1080 the module's call with out= within {g['cpp_1080']}× the C++ "
              f"call: {'met' if not cpp_misses else '**not met** at ' + ', '.join(cpp_misses)}"]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--table", help="where the Markdown tables go")
    parser.add_argument("--repetitions", type=int, default=7)
    parser.add_argument("--machine", default="")
    parser.add_argument("--smoke", action="store_true",
                        help="640 x 480 at 25 % only, one repetition: that it runs")
    args = parser.parse_args()
    started = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
    with open(GOALS, "rb") as f:
        goals = tomllib.load(f)
    results = run(args)
    text = tables(results, goals, args.machine, started)
    if args.table:
        with open(args.table, "w") as f:
            f.write(text)
    print(text)


if __name__ == "__main__":
    main()
