"""The slider sets the size of "Bresenham" from the next frame on; "Original" keeps the frame's
size; 0 % neither crashes nor hangs."""

import time

import x_session as xs

FRAME_WIDTH, FRAME_HEIGHT = 320, 240
# What "Bresenham" shows when the target has a side of 0.
EMPTY_OUTPUT_SIDE = 96


def check_original(session, original, size, key):
    xs.check(session.geometry(original)[2:] == size,
             f"after {key}, Original is {session.geometry(original)[2:]}, not {size}")


def check_all_black(session, window):
    """At 0 % "Bresenham" shows a black square."""
    grab = session.path("zero.png")

    def brightest():
        session.grab(window, grab)
        return float(session.run_tool("convert", grab, "-format",
                                      "%[fx:maxima.r+maxima.g+maxima.b]", "info:"))

    xs.wait_until(lambda: brightest() == 0, 10, "Bresenham to be black at 0 %")


def test(tools):
    with xs.XSession(2048, 1536) as session:
        clip = xs.make_clip(session, tools, "long.avi", "--width", str(FRAME_WIDTH), "--height",
                            str(FRAME_HEIGHT), "--frames", "1500", "--still", "--codec", "MJPG")
        viewer = session.start_viewer(tools.viewer, clip)
        original = session.wait_for_window("Original")
        scaled = session.wait_for_window("Bresenham")
        session.wait_for_size(scaled, 480, 360)
        original_size = session.geometry(original)[2:]
        xs.check(original_size[0] == FRAME_WIDTH, f"Original is {original_size}")

        session.focus_slider(original)
        for _ in range(2):
            session.key(original, "End")
            session.wait_for_size(scaled, 1600, 1200)
            check_original(session, original, original_size, "End")
            session.key(original, "Home")
            session.wait_for_size(scaled, EMPTY_OUTPUT_SIDE, EMPTY_OUTPUT_SIDE)
            check_original(session, original, original_size, "Home")
            check_all_black(session, scaled)

        # At 0 % frames keep coming: the run is still alive and still answers Escape.
        time.sleep(0.5)
        xs.check(viewer.poll() is None, f"the viewer ended at 0 % with {viewer.poll()}")
        session.key(original, "Escape")
        status, stderr = xs.finish(viewer, timeout=10)
        xs.check(status == 0 and stderr == "", f"status {status}, standard error {stderr!r}")


xs.main(test)
