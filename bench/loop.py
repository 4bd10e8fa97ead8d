#!/usr/bin/env python3
"""The viewer's whole frame loop (build/<preset>/bench/loop_bench) under a private Xvfb: clips made
now by make_test_pattern, every size and scale, the viewer's scaleFrame against cv::resize nearest
and linear in its place. Writes the raw results as JSON and a Markdown table."""

import argparse
import datetime
import json
import os
import subprocess
import sys

# The end-to-end tests' private X server, shared rather than started a second way.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from x_session import XSession  # noqa: E402

SIZES = [(1920, 1080), (640, 480)]
PERCENTS = [100, 150, 300, 500]
CONTENDERS = ["scaleFrame", "nearest", "linear"]
STAGES = ["read", "scale", "show", "release", "wait"]


def run_once(args, env, clip, percent, contender):
    command = [*args.prefix.split(), os.path.join(args.build, "bench", "loop_bench"), clip,
               str(percent), contender, str(args.frames), str(args.warmup), str(args.threads)]
    out = subprocess.run(command, env=env, check=True, capture_output=True, text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def run_cases(args, env, clip, percent):
    """Every contender once per round, round after round, so that a slow spell of a shared machine
    falls on all of them alike; a contender's run of median frame time stands for it, its stages
    consistent that way."""
    runs = {contender: [] for contender in CONTENDERS}
    for _ in range(args.repeat):
        for contender in CONTENDERS:
            runs[contender].append(run_once(args, env, clip, percent, contender))
    results = {}
    for contender, contender_runs in runs.items():
        contender_runs.sort(key=lambda run: run["frame_ms"])
        result = contender_runs[len(contender_runs) // 2]
        result["frame_ms_runs"] = [run["frame_ms"] for run in contender_runs]
        results[contender] = result
    return results


def table(results, machine, args):
    lines = [f"Measured {datetime.datetime.now(datetime.timezone.utc).isoformat(timespec='seconds')}"
             f" on {machine}; {args.frames} frames of an MJPG clip per run, the first "
             f"{args.warmup} left out, median of {args.repeat} run(s) taken in turn with the other "
             f"loops; times are medians per frame "
             f"in ms, faults are minor page faults per frame (getrusage); OpenCV threads: "
             f"{args.threads if args.threads > 0 else 'its default'}.", ""]
    for width, height in SIZES:
        lines += [f"Frame {width}x{height}:", "",
                  "| % | loop | frames/s | read | scale | show | release | wait | faults/frame "
                  "| faults in scale | scale / frame |",
                  "|---|---|---|---|---|---|---|---|---|---|---|"]
        for percent in PERCENTS:
            for contender in CONTENDERS:
                r = results[(width, height, percent, contender)]
                name = "scaleFrame" if contender == "scaleFrame" else f"cv::resize {contender}"
                stages = " | ".join(f"{r[stage + '_ms']:.2f}" for stage in STAGES)
                lines.append(f"| {percent} | {name} | {1000 / r['frame_ms']:.1f} | {stages} | "
                             f"{r['frame_faults']:.1f} | {r['scale_faults']:.1f} | "
                             f"{r['scale_ms'] / r['frame_ms']:.2f} |")
        lines.append("")
    lines += ["Goals:", ""]
    for width, height in SIZES:
        for percent in PERCENTS:
            ours = results[(width, height, percent, "scaleFrame")]
            nearest = results[(width, height, percent, "nearest")]
            share = ours["scale_ms"] / ours["frame_ms"]
            line = (f"- {width}x{height} {percent} %: frame {ours['frame_ms']:.2f} ms against "
                    f"{nearest['frame_ms']:.2f} ms with cv::resize nearest "
                    f"({ours['frame_ms'] / nearest['frame_ms']:.2f}×, goal ≤ 1)")
            if percent >= 300:
                line += f"; scaleFrame {share:.2f} of the frame (goal ≤ 0.33)"
            lines.append(line + f"; {ours['frame_faults']:.1f} faults per frame")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--json", default="bench/results/loop.json")
    parser.add_argument("--table", default="bench/results/loop.md")
    parser.add_argument("--frames", type=int, default=150)
    parser.add_argument("--warmup", type=int, default=10)
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--screen", default="2560x1440", help="the Xvfb screen, WxH")
    parser.add_argument("--prefix", default="", help="a command to run each loop under, e.g. "
                        "'taskset -c 9-11'")
    parser.add_argument("--threads", type=int, default=1,
                        help="OpenCV's thread count; 0 leaves OpenCV's default, as the viewer has")
    parser.add_argument("--machine", default="")
    args = parser.parse_args()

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
                for contender, result in run_cases(args, env, clip, percent).items():
                    results[(width, height, percent, contender)] = result
                    print(f"{width}x{height} {percent} % {contender}: frame "
                          f"{result['frame_ms']:.2f} ms, scale {result['scale_ms']:.2f} ms, "
                          f"{result['frame_faults']:.1f} faults/frame", flush=True)
    os.makedirs(os.path.dirname(args.json) or ".", exist_ok=True)
    with open(args.json, "w") as out:
        json.dump([dict(r) for r in results.values()], out, indent=1)
    text = table(results, args.machine or "this machine", args)
    with open(args.table, "w") as out:
        out.write(text)
    print(text, end="")


if __name__ == "__main__":
    main()
