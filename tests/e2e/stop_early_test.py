# SPDX-License-Identifier: MIT
"""Escape, or closing either window, ends the run with 0 while frames remain. Escape ends it with
any modifier held or lock on, and no character does, though its key code end in 27 (Escape's
code): ț on the Romanian standard layout (one plain key) and on the basic one (AltGr+T), छ on
the Hindi layout (Shift+;), ě as its Unicode keysym. Each run is on a keyboard layout of its own
(setxkbmap); xdotool presses the keys the layout has for each keysym, with the modifiers it
needs."""

import time

import x_session as xs

# Far more frames than a run can show before its stop arrives.
LONG_CLIP_FRAMES = "3000"
# U+011B and U+011C as Unicode keysyms, which no layout here has: bound to keys of their own.
UNICODE_E_CARON, UNICODE_G_CIRCUMFLEX = 0x100011B, 0x100011C

# (layout, variant, characters pressed first, which must not end the run, the keys that then end
# it, the window they go to). Every modifier and lock is on one of the layouts; Ctrl alone, which
# OpenCV's Qt windows keep from cv::waitKey, on three.
KEY_RUNS = [
    ("us", None, ["0x100011b", "0x100011c", "t", "ctrl+t"], ["Escape"], xs.ORIGINAL),
    ("ro", "std", ["U021B", "U021A"], ["shift+Escape"], xs.SCALED),
    ("ro", None, ["ISO_Level3_Shift+t"], ["ctrl+Escape"], xs.ORIGINAL),
    ("in", None, ["U091B", "U091A"], ["alt+Escape"], xs.SCALED),
    ("cz", None, ["ecaron"], ["Num_Lock", "Escape"], xs.ORIGINAL),
    ("de", None, ["adiaeresis"], ["Caps_Lock", "ctrl+Escape"], xs.SCALED),
    ("fr", None, ["eacute"], ["ctrl+Escape"], xs.ORIGINAL),
    ("ru", None, ["Cyrillic_ie"], ["ctrl+alt+shift+Escape"], xs.SCALED),
]
LOCK_KEYS = ("Num_Lock", "Caps_Lock")


def start(session, tools, clip, title):
    """The viewer showing frames, and the window with this title."""
    viewer = session.start_viewer(tools.viewer, clip)
    original, scaled = session.wait_for_windows()
    # Frames are being shown once "Bresenham" has the frame's size at 150 %.
    session.wait_for_size(scaled, 96, 72)
    return viewer, original if title == xs.ORIGINAL else scaled


def check_clean_end(session, viewer, name):
    try:
        status, stderr = xs.finish(viewer, timeout=10)
    except xs.Failure as failure:
        raise xs.Failure(f"{name}: {failure}")
    xs.check(status == 0, f"{name}: status {status}")
    xs.check(stderr == "", f"{name}: standard error {stderr!r}")
    session.wait_for_no_windows(name)


def test_keys(session, tools, clip):
    for layout, variant, characters, stop_keys, title in KEY_RUNS:
        name = f"{layout}{f'({variant})' if variant else ''}, {' '.join(stop_keys)}"
        session.run_tool("setxkbmap", "-layout", layout, *(["-variant", variant] if variant else []))
        if layout == "us":
            session.bind_keysyms(UNICODE_E_CARON, UNICODE_G_CIRCUMFLEX)
        viewer, window = start(session, tools, clip, title)
        session.key(window, *characters)
        time.sleep(1)  # some 50 frames
        xs.check(viewer.poll() is None,
                 f"{name}: one of {characters} ended the run with {viewer.poll()}")
        session.key(window, *stop_keys)
        check_clean_end(session, viewer, name)
        # Locks stay on in the server: off again for the next run.
        locks = [key for key in stop_keys if key in LOCK_KEYS]
        if locks:
            session.run_tool("xdotool", "key", *locks)


def test(tools):
    with xs.XSession() as session:
        clip = xs.make_still_clip(session, tools, "long.avi", 64, 48, LONG_CLIP_FRAMES)
        for title in (xs.ORIGINAL, xs.SCALED):
            viewer, window = start(session, tools, clip, title)
            session.close_window(window)
            check_clean_end(session, viewer, f"closing {title}")
        test_keys(session, tools, clip)


xs.main(test)
