"""The pixels on screen are the frame in "Original" and scaleFrame's output in "Bresenham"."""

import subprocess

import x_session as xs


def differing_pixels(session, first_png, second_png):
    result = subprocess.run(["compare", "-metric", "AE", first_png, second_png, "null:"],
                            env=session.env(), capture_output=True, text=True)
    try:
        return int(float(result.stderr.split()[0]))
    except (IndexError, ValueError):
        raise xs.Failure("compare failed: " + result.stderr)


def wait_for_match(session, window, crop, expected_png, name):
    """Grabs until the screen matches; the still clip shows the same frame every time."""
    grab = session.path(name + "-screen.png")
    last = []

    def matches():
        session.grab(window, grab)
        if crop:
            subprocess.run(["mogrify", "-crop", crop, "+repage", grab], check=True)
        last[:] = [differing_pixels(session, grab, expected_png)]
        return last[0] == 0

    try:
        xs.wait_until(matches, 10, name + " to match")
    except xs.Failure:
        raise xs.Failure(f"{name}: {last[0]} pixels differ from the expected image")


def test(tools):
    with xs.XSession() as session:
        clip = xs.make_clip(session, tools, "still.avi", "--width", "320", "--height", "240",
                            "--frames", "600", "--still")
        frame_png, scaled_png = session.path("frame.png"), session.path("scaled.png")
        subprocess.run([tools.expected, clip, "150", frame_png, scaled_png], check=True)

        viewer = session.start_viewer(tools.viewer, clip)
        original, scaled = session.wait_for_windows()
        session.wait_for_size(scaled, 480, 360)
        wait_for_match(session, scaled, None, scaled_png, xs.SCALED)
        # "Original" holds the slider below the image.
        wait_for_match(session, original, "320x240+0+0", frame_png, xs.ORIGINAL)

        session.key(original, "Escape")
        status, stderr = xs.finish(viewer, timeout=10)
        xs.check(status == 0 and stderr == "", f"status {status}, standard error {stderr!r}")


xs.main(test)
