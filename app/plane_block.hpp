// SPDX-License-Identifier: MIT
// The six planes a frame's bands go through, in one block of the frame memory.
#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

// Makes the three source planes of size source and the three target planes of size target, each
// rows after rows with no gap, in one block of frameMemory() (one allocation a frame rather than
// six: at 1 % of 640 x 480 the making and releasing of images was a third of the frame's time),
// followed by scratchBytes for splitRows; returns where those start. Source plane k starts k bytes
// past a 64-byte boundary: cv::split stores around the cache (non-temporal stores) when all of its
// destinations are aligned to its vectors, and the scaler would then read the planes back from
// memory. Destinations one byte apart are never all aligned, whichever row a run starts on. The
// target planes start on 64-byte boundaries. Planes too large for one block (past the largest int
// of bytes) are each an image of their own, and null is returned: there is no scratch memory.
std::uint8_t* makePlanes(cv::Size source, cv::Size target, std::int64_t scratchBytes,
                         cv::Mat (&sourcePlanes)[3], cv::Mat (&targetPlanes)[3]);
