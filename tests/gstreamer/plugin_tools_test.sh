#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The plugin module as GStreamer's own tools load it from the build tree (GST_PLUGIN_PATH):
# gst-inspect-1.0 finds the element, with the licence MIT/X11, shows its example pipelines and how
# it keeps the picture's shape, and its pad templates list every format; gst-launch-1.0 runs the
# examples and a pipeline through it, and fails with a negotiation error for a format it does not
# take.
set -euo pipefail
module=$1
formats="GRAY8 I420 YV12 Y41B Y42B Y444 YUV9 YVU9 A420 GBR GBRA RGBP BGRP NV12 NV21 NV16 NV61 NV24
  RGB BGR RGBx BGRx xRGB xBGR RGBA BGRA ARGB ABGR AYUV VUYA v308 YUY2 YVYU UYVY VYUY
  GRAY16_LE GRAY16_BE P010_10LE P012_LE P016_LE I420_10LE I420_12LE I422_10LE I422_12LE Y444_10LE
  Y444_12LE Y444_16LE GBR_10LE GBR_12LE Y210 Y212_LE AYUV64 ARGB64 P010_10BE P012_BE P016_BE
  I420_10BE I420_12BE I422_10BE I422_12BE Y444_10BE Y444_12BE Y444_16BE GBR_10BE GBR_12BE Y212_BE"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

inspect=$(gst-inspect-1.0 bresenhamscale) || fail "gst-inspect-1.0 does not find bresenhamscale"
grep -qF "$module" <<<"$inspect" || fail "bresenhamscale is not loaded from $module"
grep -q 'n-threads' <<<"$inspect" || fail "no property n-threads"
grep -Eq '^ +License +MIT/X11$' <<<"$inspect" || fail "the plugin's licence is not MIT/X11"
grep -q '^  Examples  *gst-launch-1.0 .* ! bresenhamscale ' <<<"$inspect" ||
  fail "no example pipelines in the element's details"
grep -q "where downstream fixes only the width or the height, the other side follows" <<<"$inspect" ||
  fail "the description does not say what a side left open becomes"
for pad in SINK SRC; do
  template=$(sed -n "/$pad template/,/template\|^Element/p" <<<"$inspect")
  for format in $formats; do
    grep -q "(string)$format[ ,}]" <<<"$template" || fail "the $pad template does not list $format"
  done
done
# Exactly these formats: no other one (v210, Y410, …) slips in; and fields interleaved in frames, no others.
listed=$(grep ' format: ' <<<"$inspect" | grep -o '(string)[A-Za-z0-9_]*' | sort -u | wc -l)
[ "$listed" -eq "$(wc -w <<<"$formats")" ] || fail "the templates list $listed formats"
[ "$(grep -c 'interlace-mode: { (string)progressive, (string)interleaved }$' <<<"$inspect")" -eq 2 ] ||
  fail "the templates do not take progressive and interleaved video alone"

gst-launch-1.0 -q videotestsrc num-buffers=5 ! bresenhamscale n-threads=2 ! \
  video/x-raw,width=1280,height=720 ! fakesink || fail "a pipeline through bresenhamscale failed"
# The example pipelines as gst-inspect-1.0 shows them, with what they read from (a camera, a
# file) given as videotestsrc frames of the format such a source gives, and the window as the
# BGRx frames an X server's ximagesink takes: they run as written between those ends.
examples=$(grep -o 'gst-launch-1.0 .*! autovideosink$' <<<"$inspect") || fail "no example ends in a sink"
[ "$(wc -l <<<"$examples")" -eq 2 ] || fail "not two example pipelines: $examples"
while read -r example; do
  line=${example/v4l2src/videotestsrc num-buffers=2 ! video/x-raw,format=YUY2,width=640,height=480}
  line=${line/filesrc location=movie.mp4 ! decodebin/videotestsrc num-buffers=2 ! video/x-raw,format=NV12,width=1280,height=720}
  line=${line/autovideosink/capsfilter caps=video/x-raw,format=BGRx ! fakesink}
  [ "$line" != "$example" ] || fail "an example with a source or sink of its own: $example"
  # shellcheck disable=SC2086 # the pipeline's words, as a shell splits them
  ${line/gst-launch-1.0/gst-launch-1.0 -q} || fail "the example does not run: $example"
done <<<"$examples"
# Refused when the pipeline is linked (element_test.cpp has caps refused in negotiation).
if out=$(gst-launch-1.0 videotestsrc num-buffers=5 ! video/x-raw,format=v210 ! bresenhamscale ! \
  fakesink 2>&1); then
  fail "v210 into bresenhamscale ran"
fi
grep -q "bresenhamscale0 can't handle caps video/x-raw, format=(string)v210" <<<"$out" ||
  fail "v210 into bresenhamscale: $out"
echo "gst-inspect-1.0 and gst-launch-1.0: all checks passed"
