// SPDX-License-Identifier: MIT
// What bresenhamscale takes and offers: its pads' caps, the caps on one side for those on the
// other, the size and pixel aspect ratio chosen where downstream leaves them open, and its own
// message for caps it does not take.
#pragma once

#include <gst/base/gstbasetransform.h>
#include <gst/gst.h>

#define BRESENHAM_SCALE_FORMATS                                                                  \
    "GRAY8, I420, YV12, Y41B, Y42B, Y444, YUV9, YVU9, A420, GBR, GBRA, RGBP, BGRP, NV12, NV21, " \
    "NV16, NV61, NV24, RGB, BGR, RGBx, BGRx, xRGB, xBGR, RGBA, BGRA, ARGB, ABGR, AYUV, VUYA, "   \
    "v308, YUY2, YVYU, UYVY, VYUY, GRAY16_LE, GRAY16_BE, P010_10LE, P012_LE, P016_LE, "          \
    "I420_10LE, I420_12LE, I422_10LE, I422_12LE, Y444_10LE, Y444_12LE, Y444_16LE, GBR_10LE, "    \
    "GBR_12LE, Y210, Y212_LE, AYUV64, ARGB64, P010_10BE, P012_BE, P016_BE, I420_10BE, "          \
    "I420_12BE, I422_10BE, I422_12BE, Y444_10BE, Y444_12BE, Y444_16BE, GBR_10BE, GBR_12BE, "     \
    "Y212_BE"

namespace gstreamer_scale {

// Both pads' template caps.
extern const char kCaps[];

// Any size on the other side; everything else (format, framerate, colorimetry) stays.
GstCaps* transformCaps(GstBaseTransform* trans, GstPadDirection direction, GstCaps* caps,
                       GstCaps* filter);

// As a scaler is expected to: the size downstream fixed wins; a side left open keeps the display
// aspect ratio; with both open, the input's size (so nothing is scaled) when downstream allows it.
// A pixel aspect ratio left open is chosen to keep the display aspect ratio, else the input's.
GstCaps* fixateCaps(GstBaseTransform* trans, GstPadDirection direction, GstCaps* caps,
                    GstCaps* othercaps);

// Caps the templates do not take (another format, mixed or alternate fields): the
// element says so itself, naming the formats it takes. The pad refuses such caps before any event
// function runs, so this is a probe on the sink pad; upstream still ends with not-negotiated.
GstPadProbeReturn refuseUnknownCaps(GstPad* pad, GstPadProbeInfo* info, gpointer element);

// Whether the framework can lay out frames of both caps' size. Where it cannot (about 4 GiB a
// frame and more), it would refuse the caps with not-negotiated alone: false, and where post, an
// error of the element's own naming the size.
bool framesFit(GstElement* element, GstCaps* incaps, GstCaps* outcaps, bool post);

}  // namespace gstreamer_scale
