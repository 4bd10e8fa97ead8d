#!/usr/bin/env bash
# Takes the README's screenshot: the viewer playing the test pattern in a private Xvfb, both
# windows grabbed from the screen. Usage: tools/take_screenshot.sh BUILD_DIR OUTPUT.png
set -euo pipefail
build=$1
output=$2
scratch=$(mktemp -d)
viewer_pid=
xvfb_pid=
cleanup() {
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

"$build/tools/make_test_pattern" --width 320 --height 240 --frames 400 --codec MJPG \
  "$scratch/pattern.avi"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 808x360x24 3>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$scratch/display")" XDG_RUNTIME_DIR="$scratch"
"$build/app/bresenham-viewer" "$scratch/pattern.avi" &
viewer_pid=$!
xdotool search --sync --onlyvisible --name '^Bresenham$' >/dev/null
sleep 1.5  # let the moving square and the counter get going
import -window root "$output"
