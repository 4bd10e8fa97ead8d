#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The viewer's whole frame loop (build/<preset>/bench/loop_bench) under a private Xvfb: clips made
now by make_test_pattern, every size and scale, the viewer's scaleFrame against cv::resize nearest
and linear in its place, with OpenCV on one thread and on its default threads (as the viewer runs).
Writes the raw results as JSON and a Markdown table; the goals come from bench/goals.toml."""

import argparse
import datetime
import json
import os
import subprocess
import sys

from report import load_goals, verdict

# The end-to-end tests' private X server, shared rather than started a second way.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from x_session import XSession  # noqa: E402

SIZES = [(1920, 1080), (640, 480)]
PERCENTS = [100, 150, 300, 500]
CONTENDERS = ["scaleFrame", "nearest", "linear"]
STAGES = ["read", "scale", "show", "release", "wait"]


def threads_name(threads):
    return "one thread" if threads == 1 else "OpenCV's default threads" if threads <= 0 else \
        f"{threads} threads"


def run_once(args, env, clip, percent, contender, threads):
    command = [*args.prefix.split(), os.path.join(args.build, "bench", "loop_bench"), clip,
               str(percent), contender, str(args.frames), str(args.warmup), str(threads)]
    out = subprocess.run(command, env=env, check=True, capture_output=True, text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def run_cases(args, env, clip, percent):
    """Every contender at every thread setting once per round, round after round, so that a slow
    spell of a shared machine falls on all of them alike; a contender's run of median frame time
    stands for it, its stages consistent that way."""
    keys = [(threads, contender) for threads in args.threads for contender in CONTENDERS]
    runs = {key: [] for key in keys}
    for _ in range(args.repeat):
        for threads, contender in keys:
            runs[(threads, contender)].append(
                run_once(args, env, clip, percent, contender, threads))
    results = {}
    for key, key_runs in runs.items():
        key_runs.sort(key=lambda run: run["frame_ms"])
        result = key_runs[len(key_runs) // 2]
        result["frame_ms_runs"] = [run["frame_ms"] for run in key_runs]
        result["threads"] = key[0]
        results[key] = result
    return results


def table(results, machine, args, goals):
    lines = [f"Measured {datetime.datetime.now(datetime.timezone.utc).isoformat(timespec='seconds')}"
             f" on {machine}; {args.frames} frames of an MJPG clip per run, the first "
             f"{args.warmup} left out, median of {args.repeat} run(s) taken in turn with the other "
             f"loops; times are medians per frame "
             f"in ms, faults are minor page faults per frame (getrusage); OpenCV threads: "
             + " and ".join(threads_name(t) for t in args.threads) + ".", ""]
    for threads in args.threads:
        for width, height in SIZES:
            lines += [f"Frame {width}x{height}, {threads_name(threads)}:", "",
                      "| % | loop | frames/s | read | scale | show | release | wait | "
                      "faults/frame | faults in scale | scale / frame |",
                      "|---|---|---|---|---|---|---|---|---|---|---|"]
            for percent in PERCENTS:
                for contender in CONTENDERS:
                    r = results[(threads, width, height, percent, contender)]
                    name = "scaleFrame" if contender == "scaleFrame" else f"cv::resize {contender}"
                    stages = " | ".join(f"{r[stage + '_ms']:.2f}" for stage in STAGES)
                    lines.append(f"| {percent} | {name} | {1000 / r['frame_ms']:.1f} | {stages} | "
                                 f"{r['frame_faults']:.1f} | {r['scale_faults']:.1f} | "
                                 f"{r['scale_ms'] / r['frame_ms']:.2f} |")
            lines.append("")
    lines += ["Goals:", ""]
    for threads in args.threads:
        for width, height in SIZES:
            for percent in PERCENTS:
                ours = results[(threads, width, height, percent, "scaleFrame")]
                nearest = results[(threads, width, height, percent, "nearest")]
                share = ours["scale_ms"] / ours["frame_ms"]
                against = ours["frame_ms"] / nearest["frame_ms"]
                line = (f"- {threads_name(threads)}, {width}x{height} {percent} %: frame "
                        f"{ours['frame_ms']:.2f} ms against {nearest['frame_ms']:.2f} ms with "
                        f"cv::resize nearest ({against:.2f}×, goal ≤ {goals['cv_nearest']}: "
                        f"{verdict(against, goals['cv_nearest'])})")
                if percent >= goals['scale_share_from']:
                    line += (f"; scaleFrame {share:.2f} of the frame (goal ≤ "
                             f"{goals['scale_share']}: {verdict(share, goals['scale_share'])})")
                lines.append(line + f"; {ours['frame_faults']:.1f} faults per frame")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--json", default="bench/results/loop.json")
    parser.add_argument("--table", default="bench/results/loop.md")
    parser.add_argument("--frames", type=int, default=30)
    parser.add_argument("--warmup", type=int, default=6)
    parser.add_argument("--repeat", type=int, default=4)
    parser.add_argument("--screen", default="2560x1440", help="the Xvfb screen, WxH")
    parser.add_argument("--prefix", default="", help="a command to run each loop under, e.g. "
                        "'taskset -c 9-11'")
    parser.add_argument("--threads", default="1,0",
                        help="OpenCV's thread counts, comma-separated; 0 leaves OpenCV's default, "
                        "as the viewer has (default: 1 and 0)")
    parser.add_argument("--machine", default="")
    args = parser.parse_args()
    args.threads = [int(t) for t in args.threads.split(",")]
    goals = load_goals()["loop"]

    screen_width, screen_height = (int(side) for side in args.screen.split("x"))
    with XSession(screen_width, screen_height) as session:
        env = session.env()
        results = {}
        for width, height in SIZES:
            clip = session.path(f"{width}x{height}.avi")
            subprocess.run([os.path.join(args.build, "tools", "make_test_pattern"), "--width",
                            str(width), "--height", str(height), "--frames", str(args.frames),
                            "--codec", "MJPG", clip], check=True)
            for percent in PERCENTS:
                for (threads, contender), result in run_cases(args, env, clip, percent).items():
                    results[(threads, width, height, percent, contender)] = result
                    print(f"{width}x{height} {percent} % {contender}, {threads_name(threads)}: "
                          f"frame {result['frame_ms']:.2f} ms, scale {result['scale_ms']:.2f} ms, "
                          f"{result['frame_faults']:.1f} faults/frame", flush=True)
    os.makedirs(os.path.dirname(args.json) or ".", exist_ok=True)
    with open(args.json, "w") as out:
        json.dump([dict(r) for r in results.values()], out, indent=1)
    text = table(results, args.machine or "this machine", args, goals)
    with open(args.table, "w") as out:
        out.write(text)
    print(text, end="")


if __name__ == "__main__":
    main()
