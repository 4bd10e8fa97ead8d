# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# A private Xvfb for running the viewer, and waits for its windows, each with a time limit.
# Sourced by .ci/run, tests/install/check_packages.sh and tools/take_screenshot.sh, which install
# Xvfb and xdotool first. (The end-to-end tests start theirs in tests/e2e/x_session.py, the same
# way.)

XVFB_PID='' XVFB_DISPLAY=''

# start_xvfb DIR [SIZE]: starts an Xvfb of SIZE (default 1920x1080) without TCP, its log in DIR,
# and sets XVFB_PID and XVFB_DISPLAY (":N"); fails with the log when no display came up within
# 10 s. -displayfd says when the server is ready; -noreset keeps it from resetting, and refusing
# connections meanwhile, each time its last client disconnects.
start_xvfb() {
  local dir=$1 size=${2:-1920x1080}
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$dir/display" \
    2>"$dir/xvfb.log" &
  XVFB_PID=$!
  for _ in $(seq 50); do
    [ ! -s "$dir/display" ] || break
    sleep 0.2
  done
  XVFB_DISPLAY=:$(tr -d '\n' <"$dir/display")
  if [ "$XVFB_DISPLAY" = : ]; then
    cat "$dir/xvfb.log" >&2
    echo "xvfb: Xvfb did not start" >&2
    return 1
  fi
}

# share_x_sockets ROOT: the X sockets of this machine in ROOT too (removing a fresh root unmounts
# them again).
share_x_sockets() {
  mkdir -p "$1/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$1/tmp/.X11-unix"
}

# window TITLE: the id of the visible window named TITLE on the Xvfb, if there is one.
window() {
  DISPLAY=$XVFB_DISPLAY timeout 10 xdotool search --onlyvisible --name "^$1\$" 2>/dev/null |
    head -n1
}

# wait_for_windows PID SECONDS WHAT: waits up to SECONDS, while the viewer run PID (named WHAT in
# messages) goes on, for both its windows to be shown; fails when PID ends first or time runs out.
wait_for_windows() {
  local pid=$1 deadline=$((SECONDS + $2)) what=$3 status=0
  until [ -n "$(window Original)" ] && [ -n "$(window Bresenham)" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" || status=$?
      echo "$what ended with status $status before both windows appeared" >&2
      return 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "$what: both windows did not appear within $2 s" >&2
      return 1
    fi
    sleep 1
  done
}

# end_with_escape PID SECONDS WHAT: wait_for_windows, then sends Escape to "Original" and passes
# when PID ends within 30 s with status 0.
end_with_escape() {
  local pid=$1 what=$3 status=0
  wait_for_windows "$@" || return
  echo "$what: both windows are shown; sending Escape" >&2
  DISPLAY=$XVFB_DISPLAY timeout 10 xdotool windowfocus --sync "$(window Original)" key Escape
  for _ in $(seq 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$what still runs 30 s after Escape" >&2
    return 1
  fi
  wait "$pid" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$what ended with status $status after Escape" >&2
    return 1
  fi
}
