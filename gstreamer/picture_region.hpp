// SPDX-License-Identifier: MIT
// Which part of an input frame is the picture: the region a buffer's crop meta names (so that
// decoders and videocrop need not copy it out), else the caps' size from the frame's corner.
#pragma once

#include <gst/video/video.h>

#include <cstdint>

namespace gstreamer_scale {

struct PictureRegion {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;  // 0 where nothing of it lies in the frame
    std::int32_t height = 0;
    bool clipped = false;  // the crop meta reached outside the frame
};

// The picture of buffer, whose caps are capsInfo and which is mapped as frameInfo (its video
// meta's layout where it has one), clipped to the frame, so no byte outside it is read.
PictureRegion pictureRegion(GstBuffer* buffer, const GstVideoInfo* capsInfo,
                            const GstVideoInfo* frameInfo);

}  // namespace gstreamer_scale
