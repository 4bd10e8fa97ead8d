# SPDX-License-Identifier: MIT
"""Sources that cannot be opened: exactly the one line on standard error, status 255, no window.

The viewer runs with no display at all, which it would report with status 1 before creating any
window, so a clean refusal shows that the source was refused before any window was attempted."""

import os
import subprocess

import x_session as xs

MESSAGE = xs.REFUSAL_MESSAGE + "\n"


def run_viewer(tools, arguments, cwd, extra_env=None):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "OPENCV_LOG_LEVEL", "OPENCV_FFMPEG_LOGLEVEL")}
    env.update(extra_env or {})
    return subprocess.run([tools.viewer, *arguments], cwd=cwd, env=env, capture_output=True,
                          text=True, timeout=60)


def test(tools):
    with xs.XSession() as session:  # only for its scratch directory
        cwd = session.path("cwd")
        os.mkdir(cwd)
        clip = xs.make_clip(session, tools, "clip.avi", "--frames", "2")
        cases = [
            ("missing file", ["missing.avi"]),
            ("empty argument", [""]),
            ("directory", [cwd]),
            ("two arguments", [clip, clip]),
            ("three arguments", ["1", "2", "3"]),
            ("camera with nothing behind it", ["7"]),
            # With OpenCV's default backend order GStreamer would launch this as a pipeline
            # and play it (gstreamer1.0-plugins-base is among the test packages for this case).
            ("pipeline description", ["videotestsrc ! appsink"]),
        ]
        for name, arguments in cases:
            result = run_viewer(tools, arguments, cwd)
            xs.check(result.returncode == xs.REFUSAL_STATUS, f"{name}: status {result.returncode}")
            xs.check(result.stderr == MESSAGE, f"{name}: standard error {result.stderr!r}")
            xs.check(result.stdout == "", f"{name}: standard output {result.stdout!r}")

        # The user's own OpenCV log settings win over the silencing.
        result = run_viewer(tools, ["7"], cwd, {"OPENCV_LOG_LEVEL": "INFO"})
        xs.check(result.returncode == xs.REFUSAL_STATUS, f"with OPENCV_LOG_LEVEL: status {result.returncode}")
        xs.check(result.stderr.endswith(MESSAGE) and result.stderr != MESSAGE,
                 f"with OPENCV_LOG_LEVEL: standard error {result.stderr!r}")


xs.main(test)
