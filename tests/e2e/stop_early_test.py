# SPDX-License-Identifier: MIT
"""Escape, or closing either window, ends the run with 0 while frames remain. Only the low 8 bits
of a key's code are compared with Escape's 27: a key sent as the Unicode keysym of U+011B (e with
caron), 0x100011B, ends the run too, while that of U+011C (0x100011C) does not."""

import time

import x_session as xs

# Far more frames than a run can show before its stop arrives.
LONG_CLIP_FRAMES = "3000"


def stop_with_escape(session, window):
    session.key(window, "Escape")


def stop_with_low_byte_27(session, window):
    session.key(window, "0x100011c")
    time.sleep(1)  # some 50 frames
    xs.check(session.viewers[-1].poll() is None,
             f"U+011C ended the run with {session.viewers[-1].poll()}")
    session.key(window, "0x100011b")


def test(tools):
    ways_to_stop = [
        ("Escape", xs.ORIGINAL, stop_with_escape),
        ("U+011B, after U+011C", xs.SCALED, stop_with_low_byte_27),
        ("closing Original", xs.ORIGINAL, lambda s, w: s.close_window(w)),
        ("closing Bresenham", xs.SCALED, lambda s, w: s.close_window(w)),
    ]
    with xs.XSession() as session:
        session.bind_keysyms(0x100011B, 0x100011C)
        clip = xs.make_still_clip(session, tools, "long.avi", 64, 48, LONG_CLIP_FRAMES)
        for name, title, stop in ways_to_stop:
            viewer = session.start_viewer(tools.viewer, clip)
            original, scaled = session.wait_for_windows()
            # Frames are being shown once "Bresenham" has the frame's size at 150 %.
            session.wait_for_size(scaled, 96, 72)
            window = original if title == xs.ORIGINAL else scaled
            stop(session, window)
            try:
                status, stderr = xs.finish(viewer, timeout=10)
            except xs.Failure as failure:
                raise xs.Failure(f"{name}: {failure}")
            xs.check(status == 0, f"{name}: status {status}")
            xs.check(stderr == "", f"{name}: standard error {stderr!r}")
            session.wait_for_no_windows(name)


xs.main(test)
