// SPDX-License-Identifier: MIT
// How a frame is scaled for one pair of caps: the images its planes are scaled as (two views of
// one plane for packed 4:2:2), their plans, and the bands of rows the threads take.
#pragma once

#include <gst/video/video.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include <scaling/plan.hpp>
#include <scaling/thread_pool.hpp>

namespace gstreamer_scale {

// How a format's samples lie in memory, decided once per format family from its description:
// bytes, or 16-bit words holding a value of the format's depth. Words in the processor's byte
// order with the value in their low bits (I420_10LE, P016_LE, GRAY16_LE, ...) are scaled where
// they lie: their averages are those at the format's depth. The others are staged: words with the
// value in their high bits (P010_10LE, Y210, ...) are shifted down to the format's depth first,
// since scaled as plain words an average's half bit would sit in the bits the format keeps at zero
// and round the next average up, and shifted back up after; words in the other byte order
// (GRAY16_BE) are swapped on the way in and out.
struct SampleForm {
    unsigned bytes = 1;    // of a sample: 1 or 2
    unsigned shift = 0;    // of the value's lowest bit in its word
    bool swapped = false;  // words in the other byte order than the processor's
    bool staged() const { return shift != 0 || swapped; }
};

SampleForm sampleFormOf(const GstVideoFormatInfo* format);

// One image a frame is scaled as: a plane of 1 to 4 interleaved channels, or one of the two
// views of a packed 4:2:2 plane (below); in interleaved video, one field of either.
struct ImageScaling {
    scaling::ScalePlan* plan = nullptr;
    guint plane = 0;
    std::int32_t channels = 1;
    // Its samples are 2^widthShift pixels apart across and 2^heightShift down: where a picture
    // that starts at pixel x, y of the frame starts in this image.
    unsigned widthShift = 0;
    unsigned heightShift = 0;
    // Its first row in the plane's rows, and the plane's rows from one of its rows to the next:
    // 0 and 1 for progressive video, the field (0 top, 1 bottom) and 2 for interleaved fields.
    std::int32_t firstRow = 0;
    std::int32_t rowStep = 1;
    std::int32_t sourceWidth = 0;
    std::int32_t sourceHeight = 0;
    std::int32_t targetWidth = 0;
    std::int32_t targetHeight = 0;

    ImageScaling() = default;
    ImageScaling(const ImageScaling&) = delete;
    ImageScaling& operator=(const ImageScaling&) = delete;
    ~ImageScaling() { scaling::releaseScalePlan(plan); }
};

// A run of target rows of one image, handed to one thread.
struct Band {
    unsigned image;
    std::int32_t first;
    std::int32_t count;
};

// A packed 4:2:2 row, Y0 U Y1 V (or its byte orders), is two images at once: as 4-channel
// pixels (the macropixels) its U and V channels are the chroma planes, and as 2-channel pixels
// one of its channels is the luma plane. Each view gets its own channels right and the others
// wrong, so the chroma view is scaled into the frame and the luma view into scratch rows, whose
// luma bytes then replace the chroma view's. The images come in pairs, chroma view then luma
// view (one pair per field of interleaved video), and bands are cut from the chroma views.
struct Packed422 {
    unsigned lumaSample = 0;  // of each 2-sample pixel
    std::int32_t chunkRows = 0;
    std::vector<std::uint8_t> scratch;  // chunkRows rows of luma view pixels per band
};

// Staged 16-bit samples (SampleForm) are scaled chunk by chunk of a band's target rows: the source
// rows a chunk needs are copied to scratch at the format's depth, in the processor's byte order
// (a view at a time for packed 4:2:2), scaled from there into the frame, and the chunk's target
// rows are put back into the format's form in place while still in the cache.
struct Staging {
    std::int32_t chunkRows = 0;   // target rows scaled at once
    std::size_t bandSamples = 0;  // of scratch per band: the most source samples a chunk needs
    std::vector<std::uint16_t> scratch;
};

// What scaling one pair of caps takes, made when the caps are set.
struct Scaler {
    std::int32_t sourceWidth = 0;  // of the picture the plans were made for
    std::int32_t sourceHeight = 0;
    std::vector<std::unique_ptr<ImageScaling>> images;
    std::vector<Band> bands;
    unsigned threads = 1;          // the bands were cut for
    unsigned helpers = 0;          // threads besides the streaming thread worth waking for a frame
    std::int64_t outputBytes = 0;  // of a frame
    SampleForm form;
    std::unique_ptr<Packed422> packed422;
    // Every 16-bit scaler has one, since a source frame at an odd address is staged too.
    std::unique_ptr<Staging> staging;
};

// A frame's planes as transformFrame hands them to the bands, and where in the source frame the
// picture starts (a crop region's origin, in pixels).
struct FramePlanes {
    const std::uint8_t* source[GST_VIDEO_MAX_PLANES];
    std::ptrdiff_t sourceStride[GST_VIDEO_MAX_PLANES];
    // The rows each plane's memory holds (frameRows), in the source and the target.
    std::int64_t sourceRows[GST_VIDEO_MAX_PLANES];
    std::int64_t targetRows[GST_VIDEO_MAX_PLANES];
    std::int32_t sourceX;
    std::int32_t sourceY;
    std::uint8_t* target[GST_VIDEO_MAX_PLANES];
    std::ptrdiff_t targetStride[GST_VIDEO_MAX_PLANES];
};

// Interleaved video whose fields cannot be scaled each on its own: a field of a plane has no row
// in the source but some in the target (a frame of one row, or chroma of one row).
struct FieldWithoutRows : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The plans and bands for scaling pictures of inInfo's size to outInfo's (field by field where
// inInfo is interleaved); std::bad_alloc where memory cannot be had, FieldWithoutRows.
std::unique_ptr<Scaler> makeScaler(const GstVideoInfo* inInfo, const GstVideoInfo* outInfo,
                                   unsigned threads);

// The bands of scaler's images cut anew for threads threads (and the 4:2:2 scratch rows they
// take); std::bad_alloc, and the scaler as it was, where memory cannot be had.
void cutBands(Scaler& scaler, unsigned threads);

// Whether every image fits the frame's rows from the picture's origin on: a buffer's own video
// meta can give strides the caps do not, and the library would write nothing for rows shorter
// than their pixels.
bool stridesFit(const Scaler& scaler, const FramePlanes& frame);

// Whether every target plane's address and stride are whole 16-bit samples where the samples are
// 16-bit (the library writes them as such); a source's may be odd, which is staged.
bool targetsAligned(const Scaler& scaler, const FramePlanes& frame);

// The rows of each plane of frame its buffer holds: the frame's rows, and where the buffer has
// more before the next plane or its end, those too (the framework gives interlaced 4:2:0 chroma
// an even number of rows, one more than the frame's for 10 rows).
void frameRows(const GstVideoFrame* frame, std::int64_t rows[GST_VIDEO_MAX_PLANES]);

// Whether every image's rows lie in the source frame's rows from the picture's origin on: the
// picture lies in the frame, but a field of subsampled rows of a crop at an odd row may not.
bool sourceRowsFit(const Scaler& scaler, const FramePlanes& frame);

// Whether every image's rows lie in the target frame's: a pool of downstream's own may give
// interlaced 4:2:0 chroma fewer rows than the framework's layout.
bool targetRowsFit(const Scaler& scaler, const FramePlanes& frame);

// Every band of the frame, on the calling thread and at most scaler.helpers of the pool's workers.
void scaleFrame(Scaler& scaler, const FramePlanes& frame, scaling::ThreadPool& pool);

}  // namespace gstreamer_scale
