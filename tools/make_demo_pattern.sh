#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the test pattern scripts/run plays: 640 x 480 and 12 000 frames. Each frame takes at
# least the loop's 10 ms wait for a key, so it plays for 2 minutes at the very least; H.264 keeps
# it near 5 MB, as little but the square and the counter changes from frame to frame. Written
# under another name first, so an interrupted run leaves no short pattern to be played for good.
# Usage: tools/make_demo_pattern.sh MAKE_TEST_PATTERN OUTPUT.mkv
set -euo pipefail
writer=$1
output=$2
partial="${output%.*}.partial.${output##*.}"
"$writer" --width 640 --height 480 --frames 12000 --codec H264 "$partial"
mv "$partial" "$output"
