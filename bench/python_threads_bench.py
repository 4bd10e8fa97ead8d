#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Python module's threads= against one thread, from targets of a few hundred bytes to
tens of megabytes, and against cv2's own pool on the same sizes.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_threads_bench.py [--threads 4]

Each case scales a random 3-channel image to a target of the size shown (a 2x enlargement, a
same-size copy and a reduction to a third for every source), with bs.scale(image, size,
out=out, threads=n) for n = 1, 2 and --threads, and cv2.resize(INTER_NEAREST, dst=out) under
cv2.setNumThreads(1) and (--threads). Each repetition times every contender in a fresh random
order over about 20 ms of calls (or, with --gap-ms, at most 20 calls, each after a pause, so
that the threads have to be woken: a video's frames at their rate); the times are the medians over the repetitions, in
microseconds per call, and the ratio is threads=n over threads=1 (below 1: faster).

With --stacks, a stack of 16 frames of each source size, to the same targets: a Python loop of
bs.scale over the frames against one call on the stack on 1 and --threads threads.
"""
import argparse
import random
import statistics
import time

import numpy as np

SOURCES = [(8, 6), (32, 24), (64, 48), (128, 96), (160, 120), (320, 240), (640, 480),
           (1280, 720), (1920, 1080)]
FACTORS = [("x2", 2.0), ("x1", 1.0), ("/3", 1 / 3)]
BATCH_SECONDS = 0.02


def per_call(call, calls, gap=0.0):
    """Seconds per call over calls back to back, or with gap seconds between the calls (each
    timed on its own, the gap not counted)."""
    if gap == 0.0:
        start = time.perf_counter()
        for _ in range(calls):
            call()
        return (time.perf_counter() - start) / calls
    total = 0.0
    for _ in range(calls):
        time.sleep(gap)
        start = time.perf_counter()
        call()
        total += time.perf_counter() - start
    return total / calls


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--repetitions", type=int, default=7)
    parser.add_argument("--sources", help="the sources to take, as WxH,WxH,... (default: all)")
    parser.add_argument("--no-cv2", action="store_true", help="leave cv2 out")
    parser.add_argument("--stacks", action="store_true",
                        help="stacks of 16 frames: a loop over them against one call")
    parser.add_argument("--gap-ms", type=float, default=0.0,
                        help="a pause before every call, as between the frames of a video, so "
                        "that the pool's threads have gone to sleep (default: calls back to back)")
    options = parser.parse_args()
    import bresenham_scaling as bs
    cv2 = None
    if not options.no_cv2:
        import cv2
    rng = np.random.default_rng(7)
    if options.stacks:
        stacks(bs, rng, options)
        return
    counts = sorted({1, 2, options.threads})
    print(f"{'source':>11} {'target':>11} {'bytes':>9} "
          + " ".join(f"{'t=' + str(n):>8}" for n in counts)
          + " " + " ".join(f"{str(n) + '/1':>6}" for n in counts[1:])
          + ("" if cv2 is None else f" {'cv2 1':>8} {'cv2 ' + str(options.threads):>8}"))
    sources = SOURCES if options.sources is None else [
        tuple(int(side) for side in source.split("x")) for source in options.sources.split(",")]
    for width, height in sources:
        image = rng.integers(0, 256, (height, width, 3), dtype=np.uint8)
        for _, factor in FACTORS:
            size = (max(1, round(width * factor)), max(1, round(height * factor)))
            out = np.empty((size[1], size[0], 3), np.uint8)
            timed = {f"t={n}": (lambda n=n: bs.scale(image, size, out=out, threads=n))
                     for n in counts}
            if cv2 is not None:
                for n in (1, options.threads):
                    def call(n=n):
                        cv2.setNumThreads(n)
                        cv2.resize(image, size, dst=out, interpolation=cv2.INTER_NEAREST)
                    timed[f"cv2 {n}"] = call
            gap = options.gap_ms / 1000
            limit = 20000 if gap == 0.0 else 20
            calls = {name: max(1, min(limit, int(BATCH_SECONDS / max(per_call(c, 3), 1e-7))))
                     for name, c in timed.items()}
            times = {name: [] for name in timed}
            ratios = {n: [] for n in counts[1:]}
            for _ in range(options.repetitions):
                names = list(timed)
                random.shuffle(names)
                this = {name: per_call(timed[name], calls[name], gap) for name in names}
                for name, value in this.items():
                    times[name].append(value)
                for n in counts[1:]:
                    ratios[n].append(this[f"t={n}"] / this["t=1"])
            median = {name: statistics.median(values) * 1e6 for name, values in times.items()}
            line = (f"{width:>5}x{height:<5} {size[0]:>5}x{size[1]:<5} "
                    f"{size[0] * size[1] * 3:>9} "
                    + " ".join(f"{median[f't={n}']:>8.1f}" for n in counts)
                    + " " + " ".join(f"{statistics.median(ratios[n]):>6.2f}" for n in counts[1:]))
            if cv2 is not None:
                line += f" {median['cv2 1']:>8.1f} {median[f'cv2 {options.threads}']:>8.1f}"
            print(line, flush=True)


def stacks(bs, rng, options):
    n = options.threads
    sources = SOURCES if options.sources is None else [
        tuple(int(side) for side in source.split("x")) for source in options.sources.split(",")]
    print(f"{'16 frames of':>12} {'target':>11} {'loop':>9} {'t=1':>9} {'t=' + str(n):>9} "
          f"{'1/loop':>7} {str(n) + '/loop':>7}")
    for width, height in sources:
        frames = rng.integers(0, 256, (16, height, width, 3), dtype=np.uint8)
        for _, factor in FACTORS:
            size = (max(1, round(width * factor)), max(1, round(height * factor)))
            out = np.empty((16, size[1], size[0], 3), np.uint8)

            def loop():
                for i in range(16):
                    bs.scale(frames[i], size, out=out[i])
            timed = {"loop": loop,
                     "t=1": lambda: bs.scale(frames, size, out=out),
                     f"t={n}": lambda: bs.scale(frames, size, out=out, threads=n)}
            calls = {name: max(1, min(2000, int(BATCH_SECONDS / max(per_call(c, 2), 1e-7))))
                     for name, c in timed.items()}
            times = {name: [] for name in timed}
            for _ in range(options.repetitions):
                names = list(timed)
                random.shuffle(names)
                for name in names:
                    times[name].append(per_call(timed[name], calls[name]))
            median = {name: statistics.median(values) * 1e6 for name, values in times.items()}
            print(f"{width:>5}x{height:<6} {size[0]:>5}x{size[1]:<5} {median['loop']:>9.1f} "
                  f"{median['t=1']:>9.1f} {median[f't={n}']:>9.1f} "
                  f"{median['t=1'] / median['loop']:>7.2f} "
                  f"{median[f't={n}'] / median['loop']:>7.2f}", flush=True)


if __name__ == "__main__":
    main()
