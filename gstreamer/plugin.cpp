// SPDX-License-Identifier: MIT
// The plugin libgstbresenhamscale.so: one element, bresenhamscale.
#include "bresenham_scale.hpp"

#ifndef PACKAGE
#define PACKAGE "bresenham-viewer"
#endif

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, bresenhamscale,
                  "Raw video scaled by an integer Bresenham-style scaler", bresenhamScaleRegister,
                  BRESENHAM_VERSION, "MIT/X11", PACKAGE, PACKAGE)
