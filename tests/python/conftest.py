# SPDX-License-Identifier: MIT
"""What the module's tests share: random images and the library's own bytes to compare with."""

import os

import numpy as np
import pytest

import bresenham_scaling as bs
import bresenham_scaling_direct as direct

# The sanitizer build runs these tests with its runtime preloaded (tests/python/CMakeLists.txt).
UNDER_SANITIZERS = bool(os.environ.get("BRESENHAM_SANITIZERS"))


def reference(image, size):
    """What scalePlane makes of each channel of image taken on its own as a gap-free plane."""
    if image.ndim == 2:
        return direct.scale_plane(np.ascontiguousarray(image), size)
    planes = [direct.scale_plane(np.ascontiguousarray(image[:, :, c]), size)
              for c in range(image.shape[2])]
    return np.stack(planes, axis=2)


@pytest.fixture(params=bs._variants.available())
def variant(request):
    """The module's calls go through one of the library's variants for the test (each this
    processor runs, plain among them), then through the one current before. The reference is
    bresenham_scaling_direct's own copy of the library, which stays on its best variant."""
    before = bs._variants.current()
    bs._variants.use(request.param)
    assert bs._variants.current() == request.param
    yield request.param
    bs._variants.use(before)


@pytest.fixture
def rng():
    return np.random.default_rng(25)


def random_image(rng, shape, dtype=np.uint8):
    """Samples over the dtype's whole range: a uint16 image's go far above 255, so that no 8-bit
    path could give its bytes."""
    return rng.integers(0, np.iinfo(dtype).max + 1, size=shape, dtype=dtype)
