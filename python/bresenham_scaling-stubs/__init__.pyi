# SPDX-License-Identifier: MIT
"""Exact integer Bresenham-style scaling of uint8 and uint16 numpy arrays (see
help(bresenham_scaling))."""

# The module's types, as a PEP 561 stub package: type checkers (mypy, pyright) find it beside
# the module in the directory the module is installed in.

from typing import (Any, Final, Optional, Sequence, SupportsIndex, Tuple, TypeAlias, TypeVar,
                    Union)

import numpy as np
import numpy.typing as npt

# An image, (height, width) or (height, width, channels), or a stack of them, of uint8 or of
# uint16 in this machine's byte order (the other byte order is refused when called); the result,
# and out=, have the image's dtype.
_Sample = TypeVar("_Sample", np.uint8, np.uint16)
_Image: TypeAlias = npt.NDArray[_Sample]
# (width, height): a tuple, a list or any other sequence of two ints (numpy's too), or a numpy
# array of two integers.
_Size: TypeAlias = Union[Sequence[SupportsIndex], npt.NDArray[np.integer[Any]]]

# The project's version.
__version__: Final[str]
# The largest width or height, 2**31 - 1, and the most channels per pixel.
MAX_SIZE: Final[int]
MAX_CHANNELS: Final[int]

def scale(
    image: _Image[_Sample],
    size: _Size,
    *,
    out: Optional[_Image[_Sample]] = None,
    threads: SupportsIndex = 1,
    stack: bool = False,
) -> _Image[_Sample]:
    """Scales image, (H, W) or (H, W, C) with C 1 to 4, or a stack of frames (N, H, W, C), or
    (N, H, W) with stack=True, to size = (width, height)."""

class Scaler:
    """A plan for one source size, target size and channel count, made once; pickles as them."""

    def __init__(
        self, source_size: _Size, target_size: _Size, channels: SupportsIndex
    ) -> None: ...
    def __call__(
        self,
        image: _Image[_Sample],
        *,
        out: Optional[_Image[_Sample]] = None,
        threads: SupportsIndex = 1,
        stack: bool = False,
    ) -> _Image[_Sample]: ...
    @property
    def source_size(self) -> Tuple[int, int]: ...
    @property
    def target_size(self) -> Tuple[int, int]: ...
    @property
    def channels(self) -> int: ...
