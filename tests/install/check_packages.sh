#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages as a user gets them. Lintian finds no error in them. In a fresh minimal
# Debian 12 root, `apt-get install` of the package files installs them with what they declare and
# nothing else; the installed viewer plays CLIP under Xvfb until Escape and refuses what it should
# with its one line; its manual page renders and holds those lines; a consumer builds against
# libscaling-dev with find_package and with pkg-config, with no path given, and runs; GStreamer
# finds the installed element and runs I420, NV12 and BGRx pipelines through it; the installed
# Python module scales a numpy array; purging the packages removes every file they put in place.
# Usage: check_packages.sh PACKAGE_DIR CLIP. Needs root, PACKAGE_TEST_PACKAGES
# (scripts/lib/packages.sh) and a bookworm mirror that can be reached.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
. "$repo/scripts/lib/fresh_root.sh"
. "$repo/scripts/lib/xvfb.sh"
package_dir=$(realpath "$1")
clip=$(realpath "$2")
debs=("$package_dir"/*.deb)
[ -f "${debs[0]}" ] || { echo "check_packages: no package in $package_dir" >&2; exit 1; }

work=$(realpath "$(mktemp -d /var/tmp/bresenham-packages.XXXXXX)")
viewer=''
cleanup() {
  local status=$?
  [ "$status" -eq 0 ] || echo "check_packages: FAILED (status $status)" >&2
  [ -z "$viewer" ] || kill "$viewer" 2>/dev/null || true
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
  if remove_fresh_roots; then rm -rf --one-file-system "$work"; else status=1; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

step() {
  echo "== packages: $1" >&2
}
fail() {
  echo "check_packages: $1" >&2
  exit 1
}

names=() root_debs=()
for deb in "${debs[@]}"; do
  names+=("$(dpkg-deb -f "$deb" Package)")
  root_debs+=("/tmp/packages/$(basename "$deb")")
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes," \
    "$(dpkg-deb -f "$deb" Installed-Size) KiB installed, Depends: $(dpkg-deb -f "$deb" Depends)"
done

step "lintian"
# Errors fail; warnings and the rest are shown.
lintian --fail-on error "${debs[@]}"
mkdir "$work/viewer"
dpkg-deb -x "$package_dir"/bresenham-viewer_*.deb "$work/viewer"
desktop-file-validate "$work"/viewer/usr/share/applications/*.desktop

step "fresh root"
mirror=$(debian_mirror)
[ -n "$mirror" ] || fail "apt has no bookworm source"
root=$work/root
make_fresh_root "$root" "$mirror"
mkdir -p "$root/src" "$root/tmp/packages"
cp "${debs[@]}" "$root/tmp/packages/"
# Its own name ending, which a reader of the container may go by.
root_clip=/tmp/clip.${clip##*.}
cp "$clip" "$root$root_clip"
cp -r "$repo/tests/install/consumer" "$root/src/consumer"
installed() {
  in_root "$root" dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' |
    awk '$1 == "ii" { print $2 }' | sort
}
installed >"$work/before"

step "apt-get install of ${names[*]}"
apt_get() {
  in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get -q -y --no-install-recommends "$@"
}
apt_get update >/dev/null
apt_get install "${root_debs[@]}" >"$work/apt.log" ||
  { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
installed >"$work/after"
comm -13 "$work/before" "$work/after" >"$work/new"
# What the packages' Depends reach among the installed packages, themselves included.
in_root "$root" apt-cache depends --recurse --installed --no-recommends --no-suggests \
  --no-conflicts --no-breaks --no-replaces --no-enhances "${names[@]}" | grep -v '^ ' |
  sort -u >"$work/reached"
for name in "${names[@]}"; do
  grep -qx "$name" "$work/new" || fail "$name is not installed"
done
extra=$(comm -23 "$work/new" "$work/reached")
[ -z "$extra" ] || fail "installed without being depended on: $extra"
echo "installed $(wc -l <"$work/new") packages: ${names[*]} and what they depend on"
# Each declared dependency ships a library that a binary of the package links: nothing is
# declared beside what the binaries need, except what packaging/CMakeLists.txt names by hand: the
# interpreter a Python module is built for and the modules it imports.
declare -A by_hand=([python3-bresenham-scaling]="python3 python3-numpy")
for deb in "${debs[@]}"; do
  name=$(dpkg-deb -f "$deb" Package)
  mkdir "$work/files"
  dpkg-deb -x "$deb" "$work/files"
  # readelf fails on the files that are not ELF; the others are what counts.
  { find "$work/files" -type f -exec readelf -d {} + 2>/dev/null || true; } |
    sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | sort -u >"$work/needed"
  rm -rf "$work/files"
  for dependency in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/[(|].*//'); do
    [[ " ${by_hand[$name]:-} " != *" $dependency "* ]] || continue
    # grep reads to the end (no -q), so that a pipe closed early cannot fail the pipeline.
    in_root "$root" dpkg -L "$dependency" | awk -F/ '{ print $NF }' |
      grep -xF -f "$work/needed" >/dev/null ||
      fail "$(basename "$deb") depends on $dependency, whose libraries none of its binaries link"
  done
done

step "the installed viewer"
start_xvfb "$work"
share_x_sockets "$root"
in_root "$root" env DISPLAY="$XVFB_DISPLAY" bresenham-viewer "$root_clip" &
viewer=$!
end_with_escape "$viewer" 120 "the installed bresenham-viewer"
viewer=''

capturing='Could not initialize capturing...'
no_display='bresenham-viewer: no X display: DISPLAY must name a running X server that lets'
no_display+=' this user in'
# case | status | the line on standard error | the command in the root
refusals=(
  "a missing file|255|$capturing|env DISPLAY=$XVFB_DISPLAY bresenham-viewer /tmp/no-such-clip.avi"
  "two arguments|255|$capturing|env DISPLAY=$XVFB_DISPLAY bresenham-viewer $root_clip 1"
  "no display|1|$no_display|bresenham-viewer $root_clip"
)
for refusal in "${refusals[@]}"; do
  IFS='|' read -r what want_status want_line command <<<"$refusal"
  status=0
  # shellcheck disable=SC2086
  in_root "$root" $command >/dev/null 2>"$work/stderr" || status=$?
  [ "$status" -eq "$want_status" ] || fail "$what: status $status, not $want_status"
  [ "$(cat "$work/stderr")" = "$want_line" ] ||
    fail "$what: standard error is: $(cat "$work/stderr")"
done

step "tools in the root for the manual page and the consumer"
apt_get install man-db g++ cmake make pkg-config >/dev/null

step "man bresenham-viewer"
in_root "$root" env MANWIDTH=200 man --warnings bresenham-viewer >"$work/page" 2>"$work/stderr"
[ ! -s "$work/stderr" ] || { cat "$work/stderr" >&2; fail "man warns about the page"; }
tr -s ' \n' '  ' <"$work/page" >"$work/page-text"
for line in "$capturing" "$no_display"; do
  grep -qF "$line" "$work/page-text" || fail "the manual page lacks the line: $line"
done
in_root "$root" whatis bresenham-viewer

step "a consumer of libscaling-dev"
in_root "$root" bash -c 'cmake -S consumer -B /tmp/consumer >/dev/null &&
  cmake --build /tmp/consumer >/dev/null && /tmp/consumer/consumer'
in_root "$root" bash -c 'g++ -std=c++11 consumer/main.cpp -o /tmp/consumer-pc \
  $(pkg-config --cflags --libs scaling) && /tmp/consumer-pc'

step "the installed GStreamer element"
[[ " ${names[*]} " == *" gstreamer1.0-bresenhamscale "* ]] ||
  fail "no gstreamer1.0-bresenhamscale among the packages"
apt_get install gstreamer1.0-tools gstreamer1.0-plugins-base >/dev/null
in_root "$root" gst-inspect-1.0 bresenhamscale >"$work/inspect" ||
  { cat "$work/inspect" >&2; fail "gst-inspect-1.0 does not find bresenhamscale"; }
# Planar, semi-planar and packed: no converter in any of them.
for format in I420 NV12 BGRx; do
  in_root "$root" gst-launch-1.0 -q videotestsrc num-buffers=5 \
    ! video/x-raw,format=$format,width=64,height=48 ! bresenhamscale n-threads=2 \
    ! video/x-raw,width=97,height=30 ! fakesink >/dev/null ||
    fail "a $format pipeline through the installed bresenhamscale failed"
done

step "the installed Python module"
[[ " ${names[*]} " == *" python3-bresenham-scaling "* ]] ||
  fail "no python3-bresenham-scaling among the packages"
# A flipped crop, read where it lies, on two threads and through a plan; and the stepping's own
# example: 3 samples to 2, the second blending 100 and 200.
in_root "$root" python3 -c '
import numpy as np, bresenham_scaling as bs
frame = np.arange(48 * 64 * 3, dtype=np.uint8).reshape(48, 64, 3)
view = frame[40:8:-1, 4:60]
out = bs.scale(view, (97, 30), threads=2)
assert out.shape == (30, 97, 3) and out.flags.c_contiguous, out.shape
assert (bs.Scaler((56, 32), (97, 30), 3)(view) == out).all()
assert bs.scale(np.array([[0, 100, 200]], np.uint8), (2, 1)).tolist() == [[0, 150]]
print("bresenham_scaling from", bs.__file__)
' || fail "the installed Python module bresenham_scaling failed"
[ -f "$root"/usr/lib/python3/dist-packages/bresenham_scaling-stubs/__init__.pyi ] ||
  fail "no type stub package beside the installed module"

step "dpkg --purge"
# dpkg -L puts an empty line between two packages' lists.
in_root "$root" dpkg -L "${names[@]}" | grep -v -e '^/\.$' -e '^$' | sort -u >"$work/owned"
in_root "$root" dpkg --purge "${names[@]}" >/dev/null
left=()
while read -r path; do
  [ -e "$root$path" ] || [ -L "$root$path" ] || continue
  # A directory stays where another package has files in it.
  [ -d "$root$path" ] && in_root "$root" dpkg-query -S "$path" >/dev/null 2>&1 && continue
  left+=("$path")
done <"$work/owned"
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
echo "packages: all checks passed"
