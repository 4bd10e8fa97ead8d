#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the README's screenshot: what scripts/run shows, the viewer playing the test pattern, on
# a 1366 x 768 screen (a common laptop's) in a private Xvfb with openbox framing the windows.
# Each step that waits has a time limit, so the script ends within about 3 minutes.
# Usage: tools/take_screenshot.sh BUILD_DIR OUTPUT.png
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
output=$2
. "$root/scripts/lib/xvfb.sh"
scratch=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}" $XVFB_PID; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
timeout 120 "$root/tools/make_demo_pattern.sh" "$build/tools/make_test_pattern" \
  "$scratch/pattern.mkv"
start_xvfb "$scratch" 1366x768
export DISPLAY=$XVFB_DISPLAY XDG_RUNTIME_DIR="$scratch" HOME="$scratch"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
timeout 10 bash -c "until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; do
  sleep 0.1; done"
"$build/app/bresenham-viewer" "$scratch/pattern.mkv" &
pids+=($!)
wait_for_windows "$!" 20 "the viewer"
sleep 2  # the windows placed after the first frame; the square and the counter under way
timeout 30 import -window root "$output"
