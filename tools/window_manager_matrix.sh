#!/bin/bash
# SPDX-License-Identifier: MIT
# Every window manager, screen and source of tests/e2e/window_managers_test.py, one after another
# (the 84 runs took 13 min 41 s together), then the table docs/viewer.md gives. Not in CI: the e2e
# tests run a few of them. Usage: tools/window_manager_matrix.sh [BUILD_DIR], the release build by
# default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
exec python3 "$root/tests/e2e/window_managers_test.py" --viewer "$build/app/bresenham-viewer" \
  --pattern "$build/tools/make_test_pattern" --expected "$build/tests/e2e/expected_frame" \
  --target-size "$build/tests/e2e/target_size" --part all
