# SPDX-License-Identifier: MIT
"""The dask example of docs/python.md, run as it is written there: a stack chunked by frame and
scaled with map_blocks on a local dask.distributed cluster gives each frame's own bytes."""

import pathlib
import re

import numpy as np
import pytest

from conftest import reference

DOCS = pathlib.Path(__file__).resolve().parents[2] / "docs" / "python.md"
MARKER = "<!-- dask example: tests/python/test_dask.py runs the block below as it is -->"


def example():
    text = DOCS.read_text()
    found = re.search(re.escape(MARKER) + r"\n```python\n(.*?)\n```\n", text, re.S)
    assert found, f"no example after the marker in {DOCS}"
    return found.group(1)


# Debian's tornado under Debian's distributed: not the example's to mend.
@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_the_dask_example_scales_every_frame_exactly():
    namespace = {"__name__": "dask_example"}
    exec(compile(example(), str(DOCS), "exec"), namespace)
    frames, size, result = namespace["frames"], namespace["size"], namespace["result"]
    assert isinstance(result, np.ndarray) and result.dtype == np.uint8
    np.testing.assert_array_equal(result, np.stack([reference(frame, size) for frame in frames]))
