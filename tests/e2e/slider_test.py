# SPDX-License-Identifier: MIT
"""The slider sets the size of "Bresenham" from the next frame on; "Original" keeps the frame's
size; 0 % shows a framed grey square, and neither crashes nor hangs."""

import time

import x_session as xs

FRAME_WIDTH, FRAME_HEIGHT = 320, 240


def check_original(session, original, size, key):
    xs.check(session.geometry(original)[2:] == size,
             f"after {key}, Original is {session.geometry(original)[2:]}, not {size}")


def check_empty_square(session, window):
    """At 0 % "Bresenham" shows a square that stands out from a black desktop: not black inside,
    and framed in a lighter colour."""
    last = []

    def distinct():
        width, height, data = session.pixels(window)
        pixel = lambda x, y: tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3])
        frame = {pixel(1, 1), pixel(width - 2, height // 2), pixel(width // 2, height - 2)}
        inside = pixel(width // 2, height // 2)
        last[:] = [frame, inside]
        return (len(frame) == 1 and min(inside) > 0 and
                all(f > i for f, i in zip(next(iter(frame)), inside)))

    xs.wait_until(distinct, 10, "", lambda: f"at 0 % Bresenham is not a lighter frame around a "
                                            f"non-black inside: frame {last[0]}, inside {last[1]}")


def test(tools):
    with xs.XSession(2048, 1536) as session:
        clip = xs.make_still_clip(session, tools, "long.avi", FRAME_WIDTH, FRAME_HEIGHT, 1500)
        viewer = session.start_viewer(tools.viewer, clip)
        original, scaled = session.wait_for_windows()
        session.wait_for_size(scaled, 480, 360)
        original_size = session.geometry(original)[2:]
        xs.check(original_size[0] == FRAME_WIDTH, f"Original is {original_size}")

        session.focus_slider(original)
        for _ in range(2):
            session.key(original, "End")
            session.wait_for_size(scaled, 1600, 1200)
            check_original(session, original, original_size, "End")
            session.key(original, "Home")
            session.wait_for_size(scaled, xs.EMPTY_OUTPUT_SIDE, xs.EMPTY_OUTPUT_SIDE)
            check_original(session, original, original_size, "Home")
            check_empty_square(session, scaled)

        # At 0 % frames keep coming: the run is still alive and still answers Escape.
        time.sleep(0.5)
        xs.check(viewer.poll() is None, f"the viewer ended at 0 % with {viewer.poll()}")
        session.key(original, "Escape")
        status, stderr = xs.finish(viewer, timeout=10)
        xs.check(status == 0 and stderr == "", f"status {status}, standard error {stderr!r}")


xs.main(test)
