# SPDX-License-Identifier: MIT
"""Refusals: every argument checked before any work, each failure naming the argument and what
was expected; no memory is MemoryError."""

import os
import subprocess
import sys

import numpy as np
import pytest

import bresenham_scaling as bs
from conftest import UNDER_SANITIZERS

GREY = np.zeros((6, 8), np.uint8)
RGB = np.zeros((6, 8, 3), np.uint8)
GREY16 = np.zeros((6, 8), np.uint16)
RGB16 = np.zeros((6, 8, 3), np.uint16)
STACK = np.zeros((2, 6, 8, 3), np.uint8)
LARGE = np.zeros((480, 640, 3), np.uint8)  # its repr runs to several lines
BIG = 2**31 - 1


def read_only():
    array = np.zeros((3, 4, 3), np.uint8)
    array.flags.writeable = False
    return array


# (what is wrong, the call, the exception, a pattern its message matches)
REFUSALS = [
    ("image not an array", lambda: bs.scale([[1, 2]], (2, 2)), TypeError,
     r"^image: expected a numpy.ndarray of dtype uint8 or uint16, got list"),
    ("image of floats", lambda: bs.scale(RGB.astype(np.float32), (2, 2)), TypeError,
     r"^image: dtype float32, expected uint8"),
    ("image of int8", lambda: bs.scale(GREY.view(np.int8), (2, 2)), TypeError,
     r"^image: dtype int8, expected uint8"),
    ("image of bools", lambda: bs.scale(GREY.astype(bool), (2, 2)), TypeError,
     r"^image: dtype bool, expected uint8"),
    ("image of uint32", lambda: bs.scale(GREY.astype(np.uint32), (2, 2)), TypeError,
     r"^image: dtype uint32, expected uint8 or uint16 \(other dtypes are not converted\)"),
    # The other byte order is refused by name, never taken for this machine's.
    ("image of big-endian uint16", lambda: bs.scale(GREY16.astype(">u2"), (2, 2)), TypeError,
     r"^image: dtype >u2, expected uint16 in this machine's byte order \(convert with "
     r"\.astype\(numpy\.uint16\)\)"),
    ("Scaler given big-endian uint16", lambda: bs.Scaler((8, 6), (2, 2), 3)(RGB16.astype(">u2")),
     TypeError, r"^image: dtype >u2, expected uint16 in this machine's byte order"),
    ("image of 1 dimension", lambda: bs.scale(np.zeros(5, np.uint8), (2, 2)), ValueError,
     r"^image: shape \(5,\), expected \(height, width\), \(height, width, channels\) or a "
     r"stack of frames \(frames, height, width, channels\)"),
    ("image of 5 dimensions", lambda: bs.scale(np.zeros((2, 2, 2, 2, 1), np.uint8), (2, 2)),
     ValueError, r"^image: shape \(2, 2, 2, 2, 1\), expected \(height, width\),"),
    ("stack of 2-D image", lambda: bs.scale(GREY, (2, 2), stack=True), ValueError,
     r"^image: shape \(6, 8\), expected \(frames, height, width\) or \(frames, height, width, "
     r"channels\) for stack=True"),
    ("stack of 5 channels", lambda: bs.scale(np.zeros((3, 2, 2, 5), np.uint8), (2, 2)),
     ValueError, r"^image: shape \(3, 2, 2, 5\), expected 1 to 4 channels"),
    ("stack of frames of no rows", lambda: bs.scale(np.zeros((3, 0, 2), np.uint8), (2, 2),
                                                    stack=True),
     ValueError, r"^image: shape \(3, 0, 2\), expected a height and a width of at least 1"),
    ("stack not a bool", lambda: bs.scale(RGB, (2, 2), stack=1), TypeError,
     r"^stack: expected True or False, got int"),
    ("5 channels", lambda: bs.scale(np.zeros((2, 2, 5), np.uint8), (2, 2)), ValueError,
     r"^image: shape \(2, 2, 5\), expected 1 to 4 channels"),
    ("0 channels", lambda: bs.scale(np.zeros((2, 2, 0), np.uint8), (2, 2)), ValueError,
     r"^image: shape \(2, 2, 0\), expected 1 to 4 channels"),
    ("image of no rows", lambda: bs.scale(np.zeros((0, 4), np.uint8), (2, 2)), ValueError,
     r"^image: shape \(0, 4\), expected a height and a width of at least 1"),
    ("image wider than the library takes",
     lambda: bs.scale(np.broadcast_to(np.uint8(0), (1, 2**31)), (2, 2)), ValueError,
     r"^image: shape \(1, 2147483648\), expected a height and a width of at most 2147483647"),
    ("size not a pair", lambda: bs.scale(GREY, 4), TypeError,
     r"^size: expected \(width, height\), two ints, got int"),
    ("size a string", lambda: bs.scale(GREY, "44"), TypeError,
     r"^size: expected \(width, height\), two ints, got str"),
    ("size of 3 values", lambda: bs.scale(GREY, (1, 2, 3)), ValueError,
     r"^size: expected \(width, height\), two ints, got 3 values"),
    ("size of floats", lambda: bs.scale(GREY, (2.0, 2)), TypeError,
     r"^size: expected \(width, height\), two ints, got a width of type float"),
    ("width 0", lambda: bs.scale(GREY, (0, 2)), ValueError,
     r"^size: width 0, expected 1 to 2147483647"),
    ("height -1", lambda: bs.scale(GREY, (2, -1)), ValueError,
     r"^size: height -1, expected 1 to 2147483647"),
    ("width above the limit", lambda: bs.scale(GREY, (2**31, 2)), ValueError,
     r"^size: width 2147483648, expected 1 to 2147483647"),
    ("height far above the limit", lambda: bs.scale(GREY, (2, 2**70)), ValueError,
     r"^size: height 1180591620717411303424, expected 1 to 2147483647"),
    ("threads 0", lambda: bs.scale(GREY, (2, 2), threads=0), ValueError,
     r"^threads: expected at least 1, got 0"),
    ("threads a float", lambda: bs.scale(GREY, (2, 2), threads=2.5), TypeError,
     r"^threads: expected an int, got float"),
    ("out not an array", lambda: bs.scale(GREY, (2, 2), out=[[0, 0], [0, 0]]), TypeError,
     r"^out: expected None or a numpy.ndarray of dtype uint8 or uint16, got list"),
    ("out of int16", lambda: bs.scale(GREY, (2, 2), out=np.zeros((2, 2), np.int16)), TypeError,
     r"^out: dtype int16, expected uint8"),
    ("out of uint8 for uint16", lambda: bs.scale(GREY16, (2, 2), out=np.zeros((2, 2), np.uint8)),
     TypeError, r"^out: dtype uint8, expected uint16, the image's"),
    ("out of uint16 for uint8", lambda: bs.scale(GREY, (2, 2), out=np.zeros((2, 2), np.uint16)),
     TypeError, r"^out: dtype uint16, expected uint8, the image's"),
    ("out of big-endian uint16",
     lambda: bs.scale(GREY16, (2, 2), out=np.zeros((2, 2), ">u2")), TypeError,
     r"^out: dtype >u2, expected uint16 in this machine's byte order"),
    ("out of uint16 at an odd address",
     lambda: bs.scale(GREY16, (4, 2), out=np.zeros(17, np.uint8)[1:].view(np.uint16).reshape(2, 4)),
     ValueError, r"^out: strides \(8, 2\), expected uint16 samples on even addresses"),
    ("out of uint16 flipped left to right",
     lambda: bs.scale(RGB16, (4, 3), out=np.zeros((3, 4, 3), np.uint16)[:, ::-1]), ValueError,
     r"^out: strides \(24, -6, 2\), expected pixels packed along its rows, strides \(any, 6, 2\), "
     r"rows at least 24 bytes apart"),
    ("out of the wrong size", lambda: bs.scale(GREY, (3, 2), out=np.zeros((3, 2), np.uint8)),
     ValueError, r"^out: shape \(3, 2\), expected \(2, 3\)"),
    ("out 3-D for a 2-D image", lambda: bs.scale(GREY, (2, 2), out=np.zeros((2, 2, 1), np.uint8)),
     ValueError, r"^out: shape \(2, 2, 1\), expected \(2, 2\)"),
    ("out of other channels", lambda: bs.scale(RGB, (2, 2), out=np.zeros((2, 2, 4), np.uint8)),
     ValueError, r"^out: shape \(2, 2, 4\), expected \(2, 2, 3\)"),
    ("out read-only", lambda: bs.scale(RGB, (4, 3), out=read_only()), ValueError,
     r"^out: read-only, expected a writeable array"),
    ("out flipped left to right",
     lambda: bs.scale(RGB, (4, 3), out=np.zeros((3, 4, 3), np.uint8)[:, ::-1]), ValueError,
     r"^out: strides \(12, -3, 1\), expected pixels packed along its rows, strides \(any, 3, 1\)"),
    ("out of planes",
     lambda: bs.scale(RGB, (4, 3), out=np.zeros((3, 3, 4), np.uint8).transpose(1, 2, 0)),
     ValueError, r"^out: strides \(4, 1, 12\), expected pixels packed along its rows"),
    ("out every other column",
     lambda: bs.scale(GREY, (4, 3), out=np.zeros((3, 8), np.uint8)[:, ::2]), ValueError,
     r"^out: strides \(8, 2\), expected pixels packed along its rows, strides \(any, 1\)"),
    ("out rows overlapping",
     lambda: bs.scale(GREY, (4, 3), out=np.lib.stride_tricks.as_strided(
         np.zeros(16, np.uint8), (3, 4), (2, 1))), ValueError,
     r"^out: strides \(2, 1\), .*rows at least 4 bytes apart"),
    ("out of fewer frames", lambda: bs.scale(STACK, (4, 3), out=np.zeros((1, 3, 4, 3), np.uint8)),
     ValueError, r"^out: shape \(1, 3, 4, 3\), expected \(2, 3, 4, 3\)"),
    ("out of frames in one", lambda: bs.scale(STACK, (4, 3), out=np.lib.stride_tricks.as_strided(
        np.zeros(36, np.uint8), (2, 3, 4, 3), (0, 12, 3, 1))), ValueError,
     r"^out: strides \(0, 12, 3, 1\), expected frames that do not overlap, at least 36 bytes"),
    ("out of frames overlapping", lambda: bs.scale(STACK[..., 0], (4, 3), stack=True,
                                                   out=np.lib.stride_tricks.as_strided(
        np.zeros(40, np.uint8), (2, 3, 4), (11, 4, 1))), ValueError,
     r"^out: strides \(11, 4, 1\), expected frames that do not overlap, at least 12 bytes"),
    ("out of a stack flipped left to right",
     lambda: bs.scale(STACK, (4, 3), out=np.zeros((2, 3, 4, 3), np.uint8)[:, :, ::-1]),
     ValueError, r"^out: strides \(36, 12, -3, 1\), expected pixels packed along its rows, "
     r"strides \(any, any, 3, 1\)"),
    ("out is image", lambda: bs.scale(RGB, (8, 6), out=RGB), ValueError,
     r"^out: shares memory with image, expected an array of its own"),
    ("out in image's rows",
     lambda: (lambda a: bs.scale(a[:2], (4, 2), out=a[1:3, :4]))(np.zeros((3, 8), np.uint8)),
     ValueError, r"^out: shares memory with image"),
    ("Scaler channels 5", lambda: bs.Scaler((4, 4), (2, 2), 5), ValueError,
     r"^channels: 5, expected 1 to 4"),
    ("Scaler channels None", lambda: bs.Scaler((4, 4), (2, 2), None), TypeError,
     r"^channels: expected an int, got NoneType"),
    ("Scaler source width 0", lambda: bs.Scaler((0, 4), (2, 2), 1), ValueError,
     r"^source_size: width 0, expected 1 to 2147483647"),
    ("Scaler target not a pair", lambda: bs.Scaler((4, 4), None, 1), TypeError,
     r"^target_size: expected \(width, height\), two ints, got NoneType"),
    ("Scaler given another size", lambda: bs.Scaler((8, 5), (2, 2), 1)(GREY), ValueError,
     r"^image: shape \(6, 8\), expected width 8, height 5 and 1 channel\(s\), as this Scaler"),
    ("Scaler given other channels", lambda: bs.Scaler((8, 6), (2, 2), 1)(RGB), ValueError,
     r"^image: shape \(6, 8, 3\), expected width 8, height 6 and 1 channel"),
    ("Scaler given a stack of other frames", lambda: bs.Scaler((8, 6), (2, 2), 1)(STACK),
     ValueError, r"^image: shape \(2, 6, 8, 3\), expected width 8, height 6 and 1 channel"),
]


@pytest.mark.parametrize("call, error, message", [r[1:] for r in REFUSALS],
                         ids=[r[0] for r in REFUSALS])
def test_each_refusal_names_the_argument_and_what_was_expected(call, error, message):
    with pytest.raises(error, match=message):
        call()


# Arguments that Python itself would refuse in a call: named as Python names them, the values
# never shown.
BINDING = [
    ("keyword misspelt", lambda: bs.scale(LARGE, (2, 2), thread=2),
     "scale() got an unexpected keyword argument 'thread'; did you mean 'threads'?"),
    ("keyword unknown", lambda: bs.scale(LARGE, (2, 2), interpolation=0),
     "scale() got an unexpected keyword argument 'interpolation'; it takes 'image', 'size', "
     "'out', 'threads' and 'stack'"),
    ("keyword-only given by position", lambda: bs.scale(LARGE, (2, 2), None),
     "scale() takes 2 positional arguments but 3 were given ('out', 'threads' and 'stack' are "
     "keyword-only)"),
    ("size missing", lambda: bs.scale(LARGE),
     "scale() missing 1 required argument: 'size'"),
    ("both missing", lambda: bs.scale(out=LARGE),
     "scale() missing 2 required arguments: 'image' and 'size'"),
    ("image given twice", lambda: bs.scale(LARGE, (2, 2), image=LARGE),
     "scale() got multiple values for argument 'image'"),
    ("Scaler without channels", lambda: bs.Scaler((2, 2), (3, 3)),
     "Scaler() missing 1 required argument: 'channels'"),
    ("Scaler of four arguments", lambda: bs.Scaler((2, 2), (3, 3), 1, 1),
     "Scaler() takes 3 positional arguments but 4 were given"),
    ("Scaler keyword misspelt", lambda: bs.Scaler(source_size=(2, 2), target=(3, 3), channels=1),
     "Scaler() got an unexpected keyword argument 'target'; did you mean 'target_size'?"),
    ("Scaler called with out by position", lambda: bs.Scaler((640, 480), (2, 2), 3)(LARGE, LARGE),
     "Scaler.__call__() takes 1 positional argument but 2 were given ('out', 'threads' and "
     "'stack' are keyword-only)"),
    ("Scaler called with a keyword misspelt",
     lambda: bs.Scaler((640, 480), (2, 2), 3)(LARGE, outt=LARGE),
     "Scaler.__call__() got an unexpected keyword argument 'outt'; did you mean 'out'?"),
]


@pytest.mark.parametrize("call, message", [r[1:] for r in BINDING], ids=[r[0] for r in BINDING])
def test_arguments_python_would_refuse_are_named_without_their_values(call, message):
    with pytest.raises(TypeError) as refused:
        call()
    assert str(refused.value) == message


def test_arguments_bind_by_keyword_as_by_position():
    expected = bs.scale(RGB, (4, 3))
    out = np.empty_like(expected)
    assert bs.scale(size=(4, 3), image=RGB, threads=2, out=out, stack=False) is out
    np.testing.assert_array_equal(out, expected)
    scaler = bs.Scaler(channels=3, target_size=(4, 3), source_size=(8, 6))
    np.testing.assert_array_equal(scaler(image=RGB), expected)


@pytest.mark.parametrize("make_call", [
    lambda out: bs.scale(RGB, (4, 3), out=out, threads=0),
    lambda out: bs.scale(RGB[:, ::-1], (4, 3), out=out, threads=-2),
    lambda out: bs.Scaler((8, 6), (4, 3), 3)(RGB, out=out, threads="2"),
    lambda out: bs.Scaler((8, 6), (4, 3), 3)(RGB[:, :7], out=out),
])
def test_a_refused_call_writes_nothing(make_call):
    out = np.full((3, 4, 3), 0xA5, np.uint8)
    with pytest.raises((TypeError, ValueError)):
        make_call(out)
    assert (out == 0xA5).all()


@pytest.mark.parametrize("flip", [False, True], ids=["top-down", "bottom-up"])
@pytest.mark.parametrize("out_start, shared", [(24, False), (23, True)],
                         ids=["just past image", "on image's last byte"])
def test_out_may_lie_just_past_image_but_not_on_its_last_byte(flip, out_start, shared):
    # image: bytes 0..23 of one buffer (rows 8 apart, or the same rows from the bottom up).
    buffer = np.arange(64, dtype=np.uint8)
    image = buffer[:24].reshape(3, 8)
    image = image[::-1] if flip else image
    expected = bs.scale(image.copy(), (4, 2))
    out = buffer[out_start:out_start + 8].reshape(2, 4)
    if shared:
        with pytest.raises(ValueError, match=r"^out: shares memory with image"):
            bs.scale(image, (4, 2), out=out)
    else:
        bs.scale(image, (4, 2), out=out)
        np.testing.assert_array_equal(out, expected)


def test_sizes_take_any_integer_and_any_sequence():
    expected = bs.scale(RGB, (5, 4))
    for size in [[5, 4], np.array([5, 4]), (np.int64(5), np.uint8(4))]:
        np.testing.assert_array_equal(bs.scale(RGB, size), expected)


@pytest.mark.parametrize("image, size", [
    (np.zeros((1, 1, 4), np.uint8), (BIG, BIG)),  # more bytes than an address can count
    (np.zeros((1, 1), np.uint8), (BIG, BIG)),     # more than any machine has
])
def test_a_result_too_large_is_a_memory_error(image, size):
    with pytest.raises(MemoryError):
        bs.scale(image, size)


@pytest.mark.skipif(UNDER_SANITIZERS, reason="the sanitizers' shadow memory needs more address "
                    "space than the limit leaves")
@pytest.mark.parametrize("call", [
    "bs.Scaler((4, 4), (2**30, 4), 4)",
    "bs.scale(np.zeros((4, 4, 4), np.uint8), (2**25, 2), threads=2)",
])
def test_no_memory_for_a_plan_is_a_memory_error(call):
    # Under an address-space limit a few hundred MiB above what the interpreter holds, so that
    # the plan (several bytes per target sample) cannot be had; in a process of its own.
    script = f"""
import resource
import numpy as np
import bresenham_scaling as bs
with open("/proc/self/statm") as statm:
    held = int(statm.read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (held + 512 * 2**20, resource.RLIM_INFINITY))
try:
    {call}
except MemoryError as error:
    print("MemoryError:", error)
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          env=os.environ, timeout=60, check=False)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("MemoryError: no memory for the plan of 4 x 4 to"), done.stdout
