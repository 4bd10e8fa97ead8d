# SPDX-License-Identifier: MIT
"""The bytes: every channel count and memory layout against scalePlane per channel, out= views,
Scaler, bands on threads, stacks of frames, and which layouts are read in place; on every variant
of the library."""

import concurrent.futures
import multiprocessing
import pickle
import tracemalloc

import numpy as np
import pytest

import bresenham_scaling as bs
from conftest import random_image, reference

# Every test here runs once per variant of the library this processor has.
pytestmark = pytest.mark.usefixtures("variant")

SENTINEL = 0xA5
# Samples of both widths; a uint16 image's values go far above 255 (conftest.random_image).
DTYPES = [np.uint8, np.uint16]


def sentinel(dtype):
    """0xA5 in every byte of a sample: 0xA5, 0xA5A5."""
    return np.iinfo(dtype).max // 255 * SENTINEL

# (source width, height), (target width, height): reductions (by 50 and 75 % among them), a copy,
# enlargements, one of each across and down, one-pixel rows and columns.
SIZES = [
    ((37, 23), (11, 7)),
    ((64, 48), (32, 24)),
    ((64, 48), (48, 36)),
    ((37, 23), (37, 23)),
    ((37, 23), (97, 61)),
    ((5, 3), (23, 17)),
    ((1, 1), (7, 5)),
    ((37, 23), (80, 9)),
    ((1, 40), (3, 7)),
    ((40, 1), (9, 2)),
]
CHANNELS = [None, 1, 2, 3, 4]  # None: a 2-D array


def shape(height, width, channels):
    return (height, width) if channels is None else (height, width, channels)


# Each makes a view of height x width pixels and returns it with the array it lies in.
def contiguous(rng, h, w, c, dtype=np.uint8):
    parent = random_image(rng, shape(h, w, c), dtype)
    return parent, parent


def every_other_row(rng, h, w, c, dtype=np.uint8):
    parent = random_image(rng, shape(2 * h, w, c), dtype)
    return parent[::2], parent


def cropped(rng, h, w, c, dtype=np.uint8):
    parent = random_image(rng, shape(h + 5, w + 7, c), dtype)
    return parent[2:2 + h, 3:3 + w], parent


def flipped_rows(rng, h, w, c, dtype=np.uint8):
    parent = random_image(rng, shape(h, w, c), dtype)
    return parent[::-1], parent


def flipped_crop(rng, h, w, c, dtype=np.uint8):
    parent = random_image(rng, shape(h + 5, w + 7, c), dtype)
    return parent[h + 1:1:-1, 3:3 + w], parent


# Layouts the library cannot describe, copied once.
def flipped_columns(rng, h, w, c, dtype=np.uint8):
    parent = random_image(rng, shape(h, w, c), dtype)
    return parent[:, ::-1], parent


def every_other_column(rng, h, w, c, dtype=np.uint8):
    parent = random_image(rng, shape(h, 2 * w, c), dtype)
    return parent[:, ::2], parent


def channels_reversed(rng, h, w, c, dtype=np.uint8):
    parent = random_image(rng, shape(h, w, 3 if c is None else c), dtype)
    return (parent[..., ::-1] if c is not None else parent[..., 0]), parent


def fortran_order(rng, h, w, c, dtype=np.uint8):
    parent = np.asfortranarray(random_image(rng, shape(h, w, c), dtype))
    return parent, parent


def transposed(rng, h, w, c, dtype=np.uint8):
    parent = random_image(rng, shape(w, h, c), dtype)
    return parent.swapaxes(0, 1), parent


def repeated_row(rng, h, w, c, dtype=np.uint8):
    row = random_image(rng, shape(1, w, c), dtype)
    return np.broadcast_to(row, shape(h, w, c)), row


IN_PLACE = [contiguous, every_other_row, cropped, flipped_rows, flipped_crop]
COPIED = [flipped_columns, every_other_column, channels_reversed, fortran_order, transposed,
          repeated_row]


@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: d.__name__)
@pytest.mark.parametrize("channels", CHANNELS)
@pytest.mark.parametrize("layout", IN_PLACE + COPIED, ids=lambda f: f.__name__)
def test_each_channel_is_scalePlanes_bytes_in_every_layout(rng, layout, channels, dtype):
    for (sw, sh), size in SIZES:
        image, parent = layout(rng, sh, sw, channels, dtype)
        parent_before = parent.copy()
        result = bs.scale(image, size)
        assert result.dtype == dtype and result.flags.c_contiguous
        assert result.shape == shape(size[1], size[0], channels)
        np.testing.assert_array_equal(result, reference(image, size),
                                      err_msg=f"{(sw, sh)} -> {size}")
        np.testing.assert_array_equal(parent, parent_before)


# Each makes the out= array of a shape inside a canvas filled with the sentinel.
def out_alone(shape_, dtype=np.uint8):
    canvas = np.full(shape_, sentinel(dtype), dtype)
    return canvas, canvas


def out_in_canvas(shape_, dtype=np.uint8):
    canvas = np.full((shape_[0] + 3, shape_[1] + 5) + shape_[2:], sentinel(dtype), dtype)
    return canvas[1:1 + shape_[0], 2:2 + shape_[1]], canvas


def out_flipped_in_canvas(shape_, dtype=np.uint8):
    canvas = np.full((shape_[0] + 3, shape_[1] + 5) + shape_[2:], sentinel(dtype), dtype)
    return canvas[shape_[0]:0:-1, 2:2 + shape_[1]], canvas


@pytest.mark.parametrize("channels", CHANNELS)
@pytest.mark.parametrize("make_out", [out_alone, out_in_canvas, out_flipped_in_canvas],
                         ids=lambda f: f.__name__)
@pytest.mark.parametrize("layout", [contiguous, flipped_crop, flipped_columns],
                         ids=lambda f: f.__name__)
@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: d.__name__)
def test_out_gets_the_bytes_and_nothing_around_it_changes(rng, layout, make_out, channels, dtype):
    for (sw, sh), size in SIZES:
        image, _ = layout(rng, sh, sw, channels, dtype)
        out, canvas = make_out(shape(size[1], size[0], channels), dtype)
        assert bs.scale(image, size, out=out) is out
        np.testing.assert_array_equal(out, reference(image, size),
                                      err_msg=f"{(sw, sh)} -> {size}")
        # With its own pixels put back, the whole canvas is the sentinel again.
        out[...] = sentinel(dtype)
        assert (canvas == sentinel(dtype)).all(), f"{(sw, sh)} -> {size}"


@pytest.mark.parametrize("channels", CHANNELS)
def test_a_scaler_gives_scales_bytes_for_every_image_it_is_given(rng, channels):
    for (sw, sh), size in SIZES:
        scaler = bs.Scaler((sw, sh), size, channels or 1)
        assert (scaler.source_size, scaler.target_size, scaler.channels) == \
            ((sw, sh), size, channels or 1)
        # One Scaler takes both widths, in turn, each with its own plan.
        for dtype in DTYPES + DTYPES:
            for layout in (contiguous, flipped_crop, flipped_columns):
                image, _ = layout(rng, sh, sw, channels, dtype)
                result = scaler(image)
                assert result.dtype == dtype
                np.testing.assert_array_equal(result, bs.scale(image, size),
                                              err_msg=f"{(sw, sh)} -> {size}")
                out, _ = out_flipped_in_canvas(shape(size[1], size[0], channels), dtype)
                assert scaler(image, out=out) is out
                np.testing.assert_array_equal(out, reference(image, size))


@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: d.__name__)
@pytest.mark.parametrize("threads", [2, 3, 8, 1000])
@pytest.mark.parametrize("channels", [None, 3, 4])
def test_bands_on_threads_give_the_same_bytes(rng, threads, channels, dtype):
    image, _ = flipped_crop(rng, 100, 150, channels, dtype)
    # Bands only where each thread has 512 KiB of target to scale: the last two sizes; the last
    # has fewer rows than bands would be.
    for size in [(301, 197), (61, 37), (150, 100), (7, 1), (1500, 721), (400_000, 3)]:
        single = bs.scale(image, size)
        np.testing.assert_array_equal(single, reference(image, size))
        np.testing.assert_array_equal(bs.scale(image, size, threads=threads), single)
        scaler = bs.Scaler((150, 100), size, channels or 1)
        out, _ = out_flipped_in_canvas(single.shape, dtype)
        scaler(image, out=out, threads=threads)
        np.testing.assert_array_equal(out, single, err_msg=f"{size}")


# Stacks as they come: C-contiguous, frames in reverse order (a negative frame stride), every
# other frame, frames cropped and flipped upside down (read in place), frames flipped left to
# right (copied), frames from one frame broadcast (a frame stride of 0).
STACK_LAYOUTS = {
    "contiguous": lambda stack: stack,
    "frames reversed": lambda stack: stack[::-1],
    "every other frame": lambda stack: np.repeat(stack, 2, axis=0)[::2],
    "frames cropped and flipped": lambda stack: np.pad(
        stack, [(0, 0), (2, 3), (1, 4)] + [(0, 0)] * (stack.ndim - 3))[:, -4:1:-1, 1:-4],
    "frames flipped left to right": lambda stack: stack[:, :, ::-1],
    "one frame broadcast": lambda stack: np.broadcast_to(stack[:1], stack.shape),
}


@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: d.__name__)
@pytest.mark.parametrize("layout", STACK_LAYOUTS, ids=list(STACK_LAYOUTS))
@pytest.mark.parametrize("channels", [None, 1, 3, 4])
def test_a_stack_is_each_of_its_frames_scaled(rng, layout, channels, dtype):
    frames = STACK_LAYOUTS[layout](random_image(rng, (5,) + shape(23, 37, channels), dtype))
    stack = channels is None
    for size, threads in [((11, 7), 1), ((97, 61), 3), ((640, 480), 4)]:
        expected = np.stack([reference(frame, size) for frame in frames])
        result = bs.scale(frames, size, threads=threads, stack=stack)
        assert result.shape == (5,) + shape(size[1], size[0], channels)
        np.testing.assert_array_equal(result, expected, err_msg=f"{size}, {threads} threads")
        scaler = bs.Scaler((37, 23), size, channels or 1)
        out = np.full((7,) + expected.shape[1:], sentinel(dtype), dtype)
        scaler(frames, out=out[5:0:-1], threads=threads, stack=stack)  # frames stored reversed
        np.testing.assert_array_equal(out[5:0:-1], expected)
        assert (out[0] == sentinel(dtype)).all() and (out[6] == sentinel(dtype)).all()


def test_a_video_stack_in_one_call_and_an_empty_one(rng):
    # 16 frames of 640 x 480 RGB, each a thread's job, into a canvas of 16 padded frames.
    frames = random_image(rng, (16, 480, 640, 3))
    expected = np.stack([reference(frame, (960, 540)) for frame in frames])
    canvas = np.full((16, 550, 970, 3), SENTINEL, np.uint8)
    bs.scale(frames, (960, 540), out=canvas[:, 5:545, 5:965], threads=8)
    np.testing.assert_array_equal(canvas[:, 5:545, 5:965], expected)
    canvas[:, 5:545, 5:965] = SENTINEL
    assert (canvas == SENTINEL).all()
    np.testing.assert_array_equal(bs.Scaler((640, 480), (960, 540), 3)(frames), expected)
    assert bs.scale(frames[:0], (7, 5)).shape == (0, 5, 7, 3)
    assert bs.scale(frames[:0, :, :, 0], (7, 5), stack=True).shape == (0, 5, 7)


def test_a_pickled_scaler_is_its_sizes_and_scales_the_same(rng):
    image = random_image(rng, (23, 37, 3))
    scaler = bs.Scaler((37, 23), [97, np.int64(61)], 3)
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        copy = pickle.loads(pickle.dumps(scaler, protocol))
        assert type(copy) is bs.Scaler and copy is not scaler
        assert (copy.source_size, copy.target_size, copy.channels) == ((37, 23), (97, 61), 3)
        np.testing.assert_array_equal(copy(image), scaler(image))
    # Sent to a process pool's worker, which calls it there and sends the result back.
    with concurrent.futures.ProcessPoolExecutor(
            1, mp_context=multiprocessing.get_context("fork")) as pool:
        np.testing.assert_array_equal(pool.submit(scaler, image, threads=2).result(),
                                      scaler(image))


def peak_bytes_while(call):
    tracemalloc.start()
    try:
        tracemalloc.reset_peak()
        call()
        return tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()


@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: d.__name__)
@pytest.mark.parametrize("layout", IN_PLACE + COPIED, ids=lambda f: f.__name__)
def test_packed_rows_are_read_in_place_and_other_layouts_copied_once(rng, layout, dtype):
    image, _ = layout(np.random.default_rng(1), 600, 800, 3, dtype)
    scaler = bs.Scaler((800, 600), (8, 8), 3)
    out = np.empty((8, 8, 3), dtype)
    for call in (lambda: bs.scale(image, (8, 8), out=out), lambda: scaler(image, out=out)):
        peak = peak_bytes_while(call)
        if layout in IN_PLACE:
            assert peak < 64 * 1024
        else:
            assert image.nbytes <= peak < 2 * image.nbytes


def test_strides_along_axes_of_length_one_do_not_count(rng):
    # numpy leaves such strides free: none of these arrays is copied (a copy would take 90 kB),
    # and a row stride of 0 is no refusal where there is one row.
    strided = np.lib.stride_tricks.as_strided
    buffer = random_image(rng, (100_000,))
    for image, size in [
        (strided(buffer, (1, 30_000, 3), (0, 3, 1)), (4, 3)),     # one row, row stride 0
        (strided(buffer, (30_000, 1, 3), (3, 0, 1)), (9, 2)),     # one column, pixel stride 0
        (strided(buffer, (300, 300, 1), (300, 1, 999)), (5, 1)),  # one channel, stride 999
    ]:
        out = np.empty((size[1], size[0], image.shape[2]), np.uint8)
        assert peak_bytes_while(lambda: bs.scale(image, size, out=out)) < 64 * 1024
        np.testing.assert_array_equal(out, reference(image, size))
    canvas = np.full(12, SENTINEL, np.uint8)
    out = strided(canvas, (1, 4, 3), (0, 3, 1))
    image = random_image(rng, (5, 6, 3))
    bs.scale(image, (4, 1), out=out)
    np.testing.assert_array_equal(canvas.reshape(1, 4, 3), reference(image, (4, 1)))


@pytest.mark.parametrize("b, c", [(40000, 50001), (65535, 65535), (300, 301)])
def test_uint16_blends_are_the_truncated_mean_at_16_bits(b, c):
    # 3 -> 2: target 1 comes from source 1, error 1 at the midpoint 1, so it is (b + c) >> 1,
    # worked out here by hand; a sum kept in 16 bits, or 8-bit samples, would give another value.
    row = np.array([[7, b, c]], np.uint16)
    expected = np.array([[7, (b + c) >> 1]], np.uint16)
    # Across, down, and as channel 0 of two with [c, b, 7] as channel 1: c, (b + 7) >> 1.
    pair = (np.dstack([row, row[:, ::-1]]), np.dstack([expected, [[c, (b + 7) >> 1]]]))
    for image, want in [(row, expected), (row.T, expected.T), pair]:
        size = (image.shape[1] * 2 // 3 or 1, image.shape[0] * 2 // 3 or 1)
        np.testing.assert_array_equal(bs.scale(image, size), want)
        np.testing.assert_array_equal(reference(image, size), want)


def test_uint16_at_odd_addresses_is_copied_and_scaled(rng):
    # A view of a byte buffer one byte in: the library takes 16-bit samples on even addresses
    # only, so the module copies it first; out= so placed is refused (test_arguments).
    image = random_image(rng, (23, 37, 3), np.uint16)
    buffer = np.zeros(image.nbytes + 1, np.uint8)
    odd = buffer[1:].view(np.uint16).reshape(image.shape)
    odd[...] = image
    assert odd.ctypes.data % 2 == 1
    for size in [(11, 7), (97, 61)]:
        np.testing.assert_array_equal(bs.scale(odd, size), reference(image, size))
        np.testing.assert_array_equal(bs.Scaler((37, 23), size, 3)(odd), reference(image, size))
    # Copied, though C-contiguous (on x86 a load at an odd address would still give the bytes).
    out = np.empty((7, 11, 3), np.uint16)
    assert peak_bytes_while(lambda: bs.scale(odd, (11, 7), out=out)) >= image.nbytes
