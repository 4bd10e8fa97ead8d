// SPDX-License-Identifier: MIT
// The element bresenhamscale: raw video scaled plane by plane by the scaling library.
#pragma once

#include <gst/gst.h>

// Registers the element with plugin: from the plugin's init, or from a program that registers the
// plugin statically.
gboolean bresenhamScaleRegister(GstPlugin* plugin);
