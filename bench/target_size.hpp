// The viewer's target size for a frame and a percentage. Until the viewer's pipeline library is
// part of the build this is a copy of its rule: sizes truncated, the width brought to a multiple
// of 4 (remainder 1 and 2 go down, 3 goes up).
#pragma once

#include <opencv2/core.hpp>

#if defined(BENCH_HAS_FRAME_PIPELINE)
#include "frame_pipeline.hpp"
#endif

namespace bench {

inline cv::Size targetSizeFor(int width, int height, int scalePercent) {
#if defined(BENCH_HAS_FRAME_PIPELINE)
    return computeTargetSize(width, height, scalePercent);
#else
    int targetWidth = width * scalePercent / 100;
    const int targetHeight = height * scalePercent / 100;
    const int adjust[] = {0, -1, -2, 1};
    targetWidth += adjust[targetWidth % 4];
    return {targetWidth, targetHeight};
#endif
}

}  // namespace bench
