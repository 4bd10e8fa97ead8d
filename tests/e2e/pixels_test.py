# SPDX-License-Identifier: MIT
"""The pixels on screen are the frame in "Original" and scaleFrame's output in "Bresenham". An
image narrower or lower than the smallest window Qt makes, whatever keeps the window that large
(Qt's least side, or the slider's width in "Original"), shows 1:1 at the window's top left, on
the grey of the 0 % square: no pixel stretched, no value drawn over it, not centred on Qt's grey."""

import subprocess

import x_session as xs

# The inside of the 0 % square, which tiny images lie on.
BACKGROUND = "rgb(64,64,64)"


def differing_pixels(session, first_png, second_png):
    result = subprocess.run(["compare", "-metric", "AE", first_png, second_png, "null:"],
                            env=session.env(), capture_output=True, text=True)
    try:
        return int(float(result.stderr.split()[0]))
    except (IndexError, ValueError):
        raise xs.Failure("compare failed: " + result.stderr)


def on_background(session, image_png, width, height, name):
    """image_png at the top left of a width x height canvas of the background grey."""
    canvas = session.path(name + "-expected.png")
    subprocess.run(["convert", "-size", f"{width}x{height}", "xc:" + BACKGROUND, image_png,
                    "-geometry", "+0+0", "-composite", canvas], check=True)
    return canvas


def wait_for_match(session, window, crop, expected_png, name):
    """Grabs until the screen matches; the still clip shows the same frame every time."""
    grab = session.path(name + "-screen.png")
    last = []

    def matches():
        session.grab(window, grab)
        subprocess.run(["mogrify", "-crop", crop, "+repage", grab], check=True)
        last[:] = [differing_pixels(session, grab, expected_png)]
        return last[0] == 0

    try:
        xs.wait_until(matches, 10, name + " to match")
    except xs.Failure:
        raise xs.Failure(f"{name}: {last[0]} pixels differ from the expected image")


def check_pixels(session, tools, name, clip, frame_size):
    frame_png, scaled_png = session.path(name + "-frame.png"), session.path(name + "-scaled.png")
    subprocess.run([tools.expected, clip, "150", frame_png, scaled_png], check=True)
    target = xs.target_size(tools, *frame_size, 150)

    viewer = session.start_viewer(tools.viewer, clip)
    original, scaled = session.wait_for_windows()
    session.wait_for_size(scaled, *xs.shown_size(target))
    # "Original" holds the slider below the image; a narrower frame's canvas spans its width.
    original_width = session.geometry(original)[2]
    image_height = max(frame_size[1], xs.SMALLEST_WINDOW_SIDE)
    tiny = frame_size[0] < original_width or frame_size[1] < xs.SMALLEST_WINDOW_SIDE
    if tiny:
        frame_png = on_background(session, frame_png, original_width, image_height,
                                  name + "-frame")
    shown = xs.shown_size(target)
    if min(target) < xs.SMALLEST_WINDOW_SIDE:
        scaled_png = on_background(session, scaled_png, *shown, name + "-scaled")
    wait_for_match(session, scaled, "{}x{}+0+0".format(*shown), scaled_png,
                   f"{name}: {xs.SCALED}")
    crop = f"{original_width if tiny else frame_size[0]}x{image_height}+0+0"
    wait_for_match(session, original, crop, frame_png, f"{name}: {xs.ORIGINAL}")

    session.key(original, "Escape")
    status, stderr = xs.finish(viewer, timeout=10)
    xs.check(status == 0 and stderr == "", f"{name}: status {status}, standard error {stderr!r}")


def test(tools):
    with xs.XSession() as session:
        pattern = xs.make_clip(session, tools, "still.avi", "--width", "320", "--height", "240",
                               "--frames", "600", "--still")
        check_pixels(session, tools, "320x240", pattern, (320, 240))
        # Still bars, lossless and full-colour: every decoded frame is the drawn one.
        # Tiny, and (100 x 80) large enough for any window but narrower than the slider.
        for width, height in ((2, 2), (5, 3), (100, 80)):
            name = f"{width}x{height}"
            clip = xs.make_ffmpeg_clip(session, name + ".mkv",
                                       f"smptebars=size={name}:rate=25:duration=40", "-c:v", "ffv1",
                                       "-pix_fmt", "bgr0")
            check_pixels(session, tools, name, clip, (width, height))


xs.main(test)
