// SPDX-License-Identifier: MIT
#include "frame_plan.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include <scaling/image.hpp>

namespace gstreamer_scale {

namespace {

constexpr float kMidpointFraction = 0.5f;
// Target bytes of a frame per thread that scales it: enough work to outweigh waking a thread,
// which takes tens of microseconds, so that a small frame is scaled by the streaming thread alone.
constexpr std::int64_t kBytesPerThread = 1024 * 1024;
// Packed 4:2:2 luma is made into scratch rows of about this many bytes, then put beside the
// chroma while both are still in the first-level cache.
constexpr std::int64_t kLumaChunkBytes = 32 * 1024;

// Rows 0 .. rows - 1 of image cut into at most parts bands of nearly equal height.
void cutIntoBands(std::vector<Band>& bands, unsigned image, std::int32_t rows, unsigned parts) {
    const auto n = static_cast<std::int64_t>(std::min<std::int64_t>(parts, rows));
    for (std::int64_t i = 0; i < n; ++i) {
        const auto first = static_cast<std::int32_t>(rows * i / n);
        const auto next = static_cast<std::int32_t>(rows * (i + 1) / n);
        bands.push_back({image, first, next - first});
    }
}

std::int64_t magnitude(std::ptrdiff_t stride) {
    return stride < 0 ? -std::int64_t{stride} : std::int64_t{stride};
}

ImageScaling& addImage(Scaler& scaler, guint plane, std::int32_t channels, unsigned widthShift,
                       unsigned heightShift, std::int32_t sw, std::int32_t sh, std::int32_t tw,
                       std::int32_t th) {
    auto image = std::make_unique<ImageScaling>();
    image->plane = plane;
    image->channels = channels;
    image->widthShift = widthShift;
    image->heightShift = heightShift;
    image->sourceWidth = sw;
    image->sourceHeight = sh;
    image->targetWidth = tw;
    image->targetHeight = th;
    image->plan = scaling::makeImagePlan(sw, sh, tw, th, channels, kMidpointFraction);
    if (!image->plan)
        throw std::bad_alloc();
    scaler.images.push_back(std::move(image));
    return *scaler.images.back();
}

// The image's first sample of the picture in the source frame: a subsampled image's picture
// starts at the sample that covers the picture's first pixel.
const std::uint8_t* sourceOrigin(const ImageScaling& image, const FramePlanes& frame) {
    const guint p = image.plane;
    return frame.source[p] +
           std::ptrdiff_t{frame.sourceY >> image.heightShift} * frame.sourceStride[p] +
           std::ptrdiff_t{frame.sourceX >> image.widthShift} * image.channels;
}

// Band's rows of an image, read from and written to the frame in place.
void scaleBand(const ImageScaling& image, const FramePlanes& frame, std::int32_t first,
               std::int32_t count) {
    const guint p = image.plane;
    const scaling::SourceImage source{sourceOrigin(image, frame), image.sourceWidth,
                                      image.sourceHeight, image.channels, frame.sourceStride[p]};
    const scaling::TargetImage target{frame.target[p] + first * frame.targetStride[p],
                                      image.targetWidth, count, image.channels,
                                      frame.targetStride[p]};
    scaling::scaleImageRows(image.plan, target, source, 0, first);
}

// The luma bytes of width 2-byte pixels from luma into row, eight bytes at a time through a mask
// (a loop the compiler makes vector code of, where a byte-by-byte one with a step of 2 stays
// scalar and costs more than both scaling passes).
void putLuma(std::uint8_t* row, const std::uint8_t* luma, std::int32_t width, unsigned lumaByte) {
    std::uint8_t pattern[8];
    for (unsigned i = 0; i < 8; ++i)
        pattern[i] = i % 2 == lumaByte ? 0xff : 0;
    std::uint64_t mask;
    std::memcpy(&mask, pattern, sizeof mask);
    const std::size_t bytes = std::size_t(width) * 2;
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t target, source;
        std::memcpy(&target, row + i, 8);
        std::memcpy(&source, luma + i, 8);
        target = (target & ~mask) | (source & mask);
        std::memcpy(row + i, &target, 8);
    }
    for (i += lumaByte; i < bytes; i += 2)
        row[i] = luma[i];
}

void scalePacked422Band(Scaler& scaler, unsigned bandIndex, const FramePlanes& frame) {
    Packed422& packed = *scaler.packed422;
    const ImageScaling& chroma = *scaler.images[packed.chroma];
    const ImageScaling& luma = *scaler.images[packed.luma];
    const Band& band = scaler.bands[bandIndex];
    const std::ptrdiff_t rowBytes = std::ptrdiff_t{luma.targetWidth} * 2;
    // The band's own rows, which no other thread touches.
    std::uint8_t* scratch =
        packed.scratch.data() + std::ptrdiff_t{bandIndex} * packed.chunkRows * rowBytes;
    const scaling::SourceImage lumaSource{sourceOrigin(luma, frame), luma.sourceWidth,
                                          luma.sourceHeight, 2, frame.sourceStride[0]};
    for (std::int32_t first = band.first; first < band.first + band.count;
         first += packed.chunkRows) {
        const std::int32_t count = std::min(packed.chunkRows, band.first + band.count - first);
        scaleBand(chroma, frame, first, count);
        scaling::scaleImageRows(luma.plan, {scratch, luma.targetWidth, count, 2, rowBytes},
                                lumaSource, 0, first);
        for (std::int32_t r = 0; r < count; ++r)
            putLuma(frame.target[0] + (first + r) * frame.targetStride[0], scratch + r * rowBytes,
                    luma.targetWidth, packed.lumaByte);
    }
}

}  // namespace

std::unique_ptr<Scaler> makeScaler(const GstVideoInfo* inInfo, const GstVideoInfo* outInfo,
                                   unsigned threads) {
    auto scaler = std::make_unique<Scaler>();
    scaler->sourceWidth = GST_VIDEO_INFO_WIDTH(inInfo);
    scaler->sourceHeight = GST_VIDEO_INFO_HEIGHT(inInfo);
    const GstVideoFormatInfo* format = inInfo->finfo;
    if (GST_VIDEO_FORMAT_INFO_PSTRIDE(format, 0) == 2 && GST_VIDEO_INFO_N_PLANES(inInfo) == 1) {
        // Packed 4:2:2: luma (component 0) every 2 bytes, each chroma every 4.
        auto packed = std::make_unique<Packed422>();
        packed->lumaByte = GST_VIDEO_FORMAT_INFO_POFFSET(format, 0);
        addImage(*scaler, 0, 4, 1, 0, GST_VIDEO_INFO_COMP_WIDTH(inInfo, 1),
                 GST_VIDEO_INFO_HEIGHT(inInfo), GST_VIDEO_INFO_COMP_WIDTH(outInfo, 1),
                 GST_VIDEO_INFO_HEIGHT(outInfo));
        const ImageScaling& luma = addImage(
            *scaler, 0, 2, 0, 0, GST_VIDEO_INFO_WIDTH(inInfo), GST_VIDEO_INFO_HEIGHT(inInfo),
            GST_VIDEO_INFO_WIDTH(outInfo), GST_VIDEO_INFO_HEIGHT(outInfo));
        packed->chroma = 0;
        packed->luma = 1;
        const std::int64_t rowBytes = std::int64_t{luma.targetWidth} * 2;
        packed->chunkRows = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(kLumaChunkBytes / rowBytes, 1, luma.targetHeight));
        scaler->packed422 = std::move(packed);
    } else {
        for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(inInfo); ++p) {
            // The first component stored in the plane gives its size; its pixel stride is the
            // plane's channel count, padding bytes (RGBx) counted as a channel.
            guint c = 0;
            while (GST_VIDEO_FORMAT_INFO_PLANE(format, c) != p)
                ++c;
            addImage(*scaler, p, GST_VIDEO_FORMAT_INFO_PSTRIDE(format, c),
                     GST_VIDEO_FORMAT_INFO_W_SUB(format, c), GST_VIDEO_FORMAT_INFO_H_SUB(format, c),
                     GST_VIDEO_INFO_COMP_WIDTH(inInfo, c), GST_VIDEO_INFO_COMP_HEIGHT(inInfo, c),
                     GST_VIDEO_INFO_COMP_WIDTH(outInfo, c), GST_VIDEO_INFO_COMP_HEIGHT(outInfo, c));
        }
    }
    scaler->outputBytes = GST_VIDEO_INFO_SIZE(outInfo);
    cutBands(*scaler, threads);
    return scaler;
}

void cutBands(Scaler& scaler, unsigned threads) {
    // Made aside and then swapped in, so that a failure leaves the scaler as it was.
    std::vector<Band> bands;
    std::vector<std::uint8_t> scratch;
    if (scaler.packed422) {
        const Packed422& packed = *scaler.packed422;
        cutIntoBands(bands, packed.chroma, scaler.images[packed.chroma]->targetHeight, threads);
        const std::int64_t rowBytes = std::int64_t{scaler.images[packed.luma]->targetWidth} * 2;
        scratch.resize(bands.size() * std::size_t(packed.chunkRows) * std::size_t(rowBytes));
    } else {
        for (std::size_t i = 0; i < scaler.images.size(); ++i)
            cutIntoBands(bands, static_cast<unsigned>(i), scaler.images[i]->targetHeight, threads);
    }
    scaler.bands.swap(bands);
    if (scaler.packed422)
        scaler.packed422->scratch.swap(scratch);
    scaler.threads = threads;
    scaler.helpers = static_cast<unsigned>(
        std::clamp<std::int64_t>((scaler.outputBytes + kBytesPerThread - 1) / kBytesPerThread, 1,
                                 threads) -
        1);
}

bool stridesFit(const Scaler& scaler, const FramePlanes& frame) {
    for (const auto& image : scaler.images) {
        const std::int64_t sourceRow =
            (std::int64_t{frame.sourceX >> image->widthShift} + image->sourceWidth) *
            image->channels;
        const std::int64_t targetRow = std::int64_t{image->targetWidth} * image->channels;
        if (magnitude(frame.sourceStride[image->plane]) < sourceRow ||
            magnitude(frame.targetStride[image->plane]) < targetRow)
            return false;
    }
    return true;
}

void scaleFrame(Scaler& scaler, const FramePlanes& frame, BandPool& pool) {
    auto scale = [&scaler, &frame](unsigned i) {
        if (scaler.packed422) {
            scalePacked422Band(scaler, i, frame);
            return;
        }
        const Band& band = scaler.bands[i];
        scaleBand(*scaler.images[band.image], frame, band.first, band.count);
    };
    pool.run(static_cast<unsigned>(scaler.bands.size()), scale, scaler.helpers);
}

}  // namespace gstreamer_scale
