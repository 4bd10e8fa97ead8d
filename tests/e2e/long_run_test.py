# SPDX-License-Identifier: MIT
"""A long run: 10 000 frames at 150 % with the resident memory sampled every half second. After
a warm-up the memory must not grow beyond noise; the figures are printed for the record. This is
a measurement of memory, not of speed: the run's time is printed, never checked."""

import time

import x_session as xs

FRAMES = 10000
FRAME_WIDTH, FRAME_HEIGHT = 320, 240
SAMPLE_SECONDS = 0.5
WARM_UP_SECONDS = 5
# Allocator and X server noise is well under a mebibyte; a leak of one frame's images per frame
# (over 700 KB) would pass this within a few frames.
GROWTH_LIMIT_KIB = 10 * 1024


def resident_kib(pid):
    """VmRSS of the process, or None once it has gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return None


def test(tools):
    with xs.XSession() as session:
        clip = xs.make_clip(session, tools, "long.avi", "--width", str(FRAME_WIDTH), "--height",
                            str(FRAME_HEIGHT), "--frames", str(FRAMES), "--still", "--codec",
                            "MJPG")
        viewer = session.start_viewer(tools.viewer, clip)
        session.wait_for_size(session.wait_for_window(xs.SCALED), 480, 360)
        started = time.monotonic()
        samples = []  # (seconds since the first frame showed, KiB)
        while viewer.poll() is None:
            kib = resident_kib(viewer.pid)
            if kib is not None:
                samples.append((time.monotonic() - started, kib))
            time.sleep(SAMPLE_SECONDS)
        status, stderr = xs.finish(viewer)
        xs.check(status == 0, f"status {status}, standard error {stderr[-2000:]!r}")

        warm = [kib for seconds, kib in samples if seconds >= WARM_UP_SECONDS]
        xs.check(len(warm) >= 10, f"only {len(warm)} samples after the warm-up")
        print(f"{FRAMES} frames of {FRAME_WIDTH}x{FRAME_HEIGHT} at 150 % in "
              f"{samples[-1][0]:.1f} s, {len(samples)} samples of VmRSS")
        print(f"VmRSS KiB: first {samples[0][1]}, after {WARM_UP_SECONDS} s {warm[0]}, "
              f"highest after {max(warm)}, last {warm[-1]}; growth after warm-up "
              f"{max(warm) - warm[0]} KiB (highest), {warm[-1] - warm[0]} KiB (last)")
        xs.check(max(warm) - warm[0] < GROWTH_LIMIT_KIB,
                 f"resident memory grew by {max(warm) - warm[0]} KiB after the warm-up")


xs.main(test)
