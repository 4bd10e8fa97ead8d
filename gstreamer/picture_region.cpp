// SPDX-License-Identifier: MIT
#include "picture_region.hpp"

#include <algorithm>

namespace gstreamer_scale {

PictureRegion pictureRegion(GstBuffer* buffer, const GstVideoInfo* capsInfo,
                            const GstVideoInfo* frameInfo) {
    const std::int64_t frameWidth = GST_VIDEO_INFO_WIDTH(frameInfo);
    const std::int64_t frameHeight = GST_VIDEO_INFO_HEIGHT(frameInfo);
    std::int64_t x = 0, y = 0;
    std::int64_t width = GST_VIDEO_INFO_WIDTH(capsInfo), height = GST_VIDEO_INFO_HEIGHT(capsInfo);
    PictureRegion region;
    if (const GstVideoCropMeta* crop = gst_buffer_get_video_crop_meta(buffer)) {
        x = crop->x;
        y = crop->y;
        width = crop->width;
        height = crop->height;
    }
    // In 64 bits: the meta's fields are unsigned ints, so x + width can pass 2^32.
    const std::int64_t right = std::min(x + width, frameWidth);
    const std::int64_t bottom = std::min(y + height, frameHeight);
    region.clipped = right < x + width || bottom < y + height;
    if (x >= right || y >= bottom)
        return region;
    region.x = static_cast<std::int32_t>(x);
    region.y = static_cast<std::int32_t>(y);
    region.width = static_cast<std::int32_t>(right - x);
    region.height = static_cast<std::int32_t>(bottom - y);
    return region;
}

}  // namespace gstreamer_scale
