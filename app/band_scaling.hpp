// SPDX-License-Identifier: MIT
// One band of a frame: split into planes, each plane scaled, the planes merged into the output.
#pragma once

#include <cstdint>

#include "frame_pipeline.hpp"
#include "frame_plan.hpp"
#include "frame_split.hpp"

// The source rows the band's target rows are made from, split from the view into the source
// planes run by run, each plane's band scaled into the target planes, the bands merged into the
// band's rows of images.output. The planes (makePlanes) hold the band; scratch is splitRows'. The
// planes of a band stay in the cache, and the bytes are those of scaling whole planes.
void scaleFrameBand(const FrameImages::FramePlan& frame, const FrameImages::FramePlan::Band& band,
                    const ReadView& view, FrameImages& images, std::uint8_t* scratch);
