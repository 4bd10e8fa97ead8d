// SPDX-License-Identifier: MIT
#include "frame_plan.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include <scaling/image.hpp>
#include <scaling/plan.hpp>
#include <scaling/scaling.hpp>

GST_DEBUG_CATEGORY_EXTERN(bresenham_scale_debug);

namespace gstreamer_scale {

namespace {

// Target bytes of a frame per thread that scales it: enough work to outweigh waking a thread,
// which takes tens of microseconds, so that a small frame is scaled by the streaming thread alone.
constexpr std::int64_t kBytesPerThread = 1024 * 1024;
// Packed 4:2:2 luma is made into scratch rows of about this many bytes, then put beside the
// chroma while both are still in the first-level cache.
constexpr std::int64_t kLumaChunkBytes = 32 * 1024;
// Staged 16-bit samples are scaled in chunks of about this many target bytes (and staged source
// bytes, for reductions), so that the chunk's target rows are still in the cache when they are
// put back into the format's form.
constexpr std::int64_t kStagedChunkBytes = 32 * 1024;

// Rows 0 .. rows - 1 of image cut into at most parts bands of nearly equal height.
void cutIntoBands(std::vector<Band>& bands, unsigned image, std::int32_t rows, unsigned parts) {
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(parts, rows));
    for (std::int32_t i = 0; i < count; ++i) {
        const scaling::TargetRows band = scaling::targetBand(rows, count, i);
        bands.push_back({image, band.first, band.count});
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
    image->plan = scaling::makeImagePlan(sw, sh, tw, th, channels, scaling::kIntendedMidpoint,
                                         std::int32_t(scaler.form.bytes));
    if (!image->plan)
        throw std::bad_alloc();
    scaler.images.push_back(std::move(image));
    return *scaler.images.back();
}

// The plane row of the image's first row in the source frame: that of the picture's first row
// (its own first row, for a field) where the image's rows are subsampled. Interleaved fields'
// subsampled rows alternate between the fields as the framework lays them out: a plane row of
// 2^heightShift fields' rows down holds the samples of every 2 * 2^heightShift rows of a field.
std::ptrdiff_t sourceFirstRow(const ImageScaling& image, const FramePlanes& frame) {
    if (image.rowStep == 1)
        return frame.sourceY >> image.heightShift;
    const std::int32_t row = frame.sourceY + image.firstRow;
    return ((row >> (image.heightShift + 1)) << 1) + (row & 1);
}

// The image's first sample of the picture in the source frame: a subsampled image's picture
// starts at the sample that covers the picture's first pixel.
const std::uint8_t* sourceOrigin(const ImageScaling& image, const FramePlanes& frame,
                                 unsigned sampleBytes) {
    return frame.source[image.plane] +
           sourceFirstRow(image, frame) * frame.sourceStride[image.plane] +
           std::ptrdiff_t{frame.sourceX >> image.widthShift} * image.channels * sampleBytes;
}

// Bytes from one of the image's rows to its next in the source and in the target.
std::ptrdiff_t sourceRowBytes(const ImageScaling& image, const FramePlanes& frame) {
    return frame.sourceStride[image.plane] * image.rowStep;
}
std::ptrdiff_t targetRowBytes(const ImageScaling& image, const FramePlanes& frame) {
    return frame.targetStride[image.plane] * image.rowStep;
}

// The image's target row `row`.
std::uint8_t* targetRow(const ImageScaling& image, const FramePlanes& frame, std::int32_t row) {
    return frame.target[image.plane] + image.firstRow * frame.targetStride[image.plane] +
           row * targetRowBytes(image, frame);
}

// Band's rows of an image, read from and written to the frame in place.
template <typename Sample>
void scaleBand(const ImageScaling& image, const FramePlanes& frame, std::int32_t first,
               std::int32_t count) {
    const scaling::SourceImageOf<Sample> source{
        reinterpret_cast<const Sample*>(sourceOrigin(image, frame, sizeof(Sample))),
        image.sourceWidth, image.sourceHeight, image.channels, sourceRowBytes(image, frame)};
    const scaling::TargetImageOf<Sample> target{
        reinterpret_cast<Sample*>(targetRow(image, frame, first)), image.targetWidth, count,
        image.channels, targetRowBytes(image, frame)};
    scaling::scaleImageRows(image.plan, target, source, 0, first);
}

// A staged sample as the scaler takes it (at the format's depth, in the processor's byte order)
// and back. The shift is a constant of each form, so that the loops over a row become vector
// shifts of 16-bit lanes (with a shift known only at run time they widened every sample to 32
// bits, and putting a P010 frame's rows back took a sixth of the element's time).
template <unsigned Shift, bool Swapped>
std::uint16_t toDepth(std::uint16_t word) {
    return std::uint16_t((Swapped ? __builtin_bswap16(word) : word) >> Shift);
}
template <unsigned Shift, bool Swapped>
std::uint16_t fromDepth(std::uint16_t value) {
    const auto word = std::uint16_t(value << Shift);
    return Swapped ? __builtin_bswap16(word) : word;
}

template <unsigned Shift, bool Swapped>
void stageRow(std::uint16_t* row, const std::uint8_t* source, std::size_t samples) {
    for (std::size_t i = 0; i < samples; ++i) {
        std::uint16_t word;  // through memcpy: a source row may lie at an odd address
        std::memcpy(&word, source + 2 * i, 2);
        row[i] = toDepth<Shift, Swapped>(word);
    }
}

template <unsigned Shift, bool Swapped>
void unstageRow(std::uint16_t* row, std::size_t samples) {
    for (std::size_t i = 0; i < samples; ++i)
        row[i] = fromDepth<Shift, Swapped>(row[i]);
}

// The row functions of a form: the shifts the formats taken have (0, 4 and 6), either byte order.
struct RowForms {
    void (*stage)(std::uint16_t*, const std::uint8_t*, std::size_t);
    void (*unstage)(std::uint16_t*, std::size_t);
};

template <bool Swapped>
RowForms rowFormsOf(unsigned shift) {
    switch (shift) {
        case 4:
            return {stageRow<4, Swapped>, unstageRow<4, Swapped>};
        case 6:
            return {stageRow<6, Swapped>, unstageRow<6, Swapped>};
        default:
            return {stageRow<0, Swapped>, unstageRow<0, Swapped>};
    }
}

RowForms rowFormsOf(const SampleForm& form) {
    return form.swapped ? rowFormsOf<true>(form.shift) : rowFormsOf<false>(form.shift);
}

// Rows `rows` of the image's source, copied gap-free to stage at the format's depth in the
// processor's byte order: the source image they are.
scaling::SourceImage16 stageRows(const ImageScaling& image, const FramePlanes& frame,
                                 const SampleForm& form, scaling::SourceRows rows,
                                 std::uint16_t* stage) {
    const std::size_t samples = std::size_t(image.sourceWidth) * std::size_t(image.channels);
    const std::uint8_t* origin = sourceOrigin(image, frame, 2);
    const std::ptrdiff_t rowBytes = sourceRowBytes(image, frame);
    const RowForms forms = rowFormsOf(form);
    for (std::int32_t r = 0; r < rows.count; ++r)
        forms.stage(stage + std::size_t(r) * samples, origin + (rows.first + r) * rowBytes,
                    samples);
    return {stage, image.sourceWidth, rows.count, image.channels, std::ptrdiff_t(samples * 2)};
}

// The image's target rows first .. first + count - 1, made at the format's depth, put back into
// its form in place.
void unstageRows(const ImageScaling& image, const FramePlanes& frame, const SampleForm& form,
                 std::int32_t first, std::int32_t count) {
    if (!form.staged())
        return;
    const std::size_t samples = std::size_t(image.targetWidth) * std::size_t(image.channels);
    const RowForms forms = rowFormsOf(form);
    for (std::int32_t r = first; r < first + count; ++r)
        forms.unstage(reinterpret_cast<std::uint16_t*>(targetRow(image, frame, r)), samples);
}

// The same rows as scaleBand, through the band's scratch (Staging), chunk by chunk.
void scaleStagedBand(Scaler& scaler, unsigned bandIndex, const FramePlanes& frame) {
    const Band& band = scaler.bands[bandIndex];
    const ImageScaling& image = *scaler.images[band.image];
    Staging& staging = *scaler.staging;
    std::uint16_t* stage = staging.scratch.data() + std::size_t(bandIndex) * staging.bandSamples;
    for (std::int32_t first = band.first; first < band.first + band.count;
         first += staging.chunkRows) {
        const std::int32_t count = std::min(staging.chunkRows, band.first + band.count - first);
        const scaling::SourceRows rows = scaling::sourceRowsFor(image.plan, first, count);
        const scaling::TargetImage16 target{
            reinterpret_cast<std::uint16_t*>(targetRow(image, frame, first)), image.targetWidth,
            count, image.channels, targetRowBytes(image, frame)};
        scaling::scaleImageRows(image.plan, target,
                                stageRows(image, frame, scaler.form, rows, stage), rows.first,
                                first);
        unstageRows(image, frame, scaler.form, first, count);
    }
}

// The luma samples of width 2-sample pixels from luma into row, eight bytes at a time through a
// mask (a loop the compiler makes vector code of, where a byte-by-byte one with a step of 2 stays
// scalar and costs more than both scaling passes).
void putLuma(std::uint8_t* row, const std::uint8_t* luma, std::int32_t width, unsigned lumaSample,
             unsigned sampleBytes) {
    std::uint8_t pattern[8];
    for (unsigned i = 0; i < 8; ++i)
        pattern[i] = (i / sampleBytes) % 2 == lumaSample ? 0xff : 0;
    std::uint64_t mask;
    std::memcpy(&mask, pattern, sizeof mask);
    const std::size_t bytes = std::size_t(width) * 2 * sampleBytes;
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t target, source;
        std::memcpy(&target, row + i, 8);
        std::memcpy(&source, luma + i, 8);
        target = (target & ~mask) | (source & mask);
        std::memcpy(row + i, &target, 8);
    }
    for (; i < bytes; ++i)
        if (pattern[i % 8])
            row[i] = luma[i];
}

void scalePacked422Band(Scaler& scaler, unsigned bandIndex, const FramePlanes& frame) {
    Packed422& packed = *scaler.packed422;
    const Band& band = scaler.bands[bandIndex];
    const ImageScaling& chroma = *scaler.images[band.image];
    const ImageScaling& luma = *scaler.images[band.image + 1];
    const std::ptrdiff_t rowBytes = std::ptrdiff_t{luma.targetWidth} * 2;
    // The band's own rows, which no other thread touches.
    std::uint8_t* scratch =
        packed.scratch.data() + std::ptrdiff_t{bandIndex} * packed.chunkRows * rowBytes;
    const scaling::SourceImage lumaSource{sourceOrigin(luma, frame, 1), luma.sourceWidth,
                                          luma.sourceHeight, 2, sourceRowBytes(luma, frame)};
    for (std::int32_t first = band.first; first < band.first + band.count;
         first += packed.chunkRows) {
        const std::int32_t count = std::min(packed.chunkRows, band.first + band.count - first);
        scaleBand<std::uint8_t>(chroma, frame, first, count);
        scaling::scaleImageRows(luma.plan, {scratch, luma.targetWidth, count, 2, rowBytes},
                                lumaSource, 0, first);
        for (std::int32_t r = 0; r < count; ++r)
            putLuma(targetRow(luma, frame, first + r), scratch + r * rowBytes, luma.targetWidth,
                    packed.lumaSample, 1);
    }
}

// Packed 4:2:2 of 16-bit samples, always staged (Y210 and Y212 keep their values in the high
// bits): each view's source rows staged in turn into the band's staging scratch, the chroma view
// scaled into the frame and the luma view into the luma scratch, luma put beside the chroma, and
// the rows put back into the format's form.
void scaleStagedPacked422Band(Scaler& scaler, unsigned bandIndex, const FramePlanes& frame) {
    Packed422& packed = *scaler.packed422;
    const Band& band = scaler.bands[bandIndex];
    const ImageScaling& chroma = *scaler.images[band.image];
    const ImageScaling& luma = *scaler.images[band.image + 1];
    const std::ptrdiff_t rowBytes = std::ptrdiff_t{luma.targetWidth} * 2 * 2;
    std::uint8_t* scratch =
        packed.scratch.data() + std::ptrdiff_t{bandIndex} * packed.chunkRows * rowBytes;
    Staging& staging = *scaler.staging;
    std::uint16_t* stage = staging.scratch.data() + std::size_t(bandIndex) * staging.bandSamples;
    for (std::int32_t first = band.first; first < band.first + band.count;
         first += packed.chunkRows) {
        const std::int32_t count = std::min(packed.chunkRows, band.first + band.count - first);
        const scaling::SourceRows chromaRows = scaling::sourceRowsFor(chroma.plan, first, count);
        scaling::scaleImageRows(
            chroma.plan,
            scaling::TargetImage16{
                reinterpret_cast<std::uint16_t*>(targetRow(chroma, frame, first)),
                chroma.targetWidth, count, 4, targetRowBytes(chroma, frame)},
            stageRows(chroma, frame, scaler.form, chromaRows, stage), chromaRows.first, first);
        const scaling::SourceRows lumaRows = scaling::sourceRowsFor(luma.plan, first, count);
        scaling::scaleImageRows(luma.plan,
                                scaling::TargetImage16{reinterpret_cast<std::uint16_t*>(scratch),
                                                       luma.targetWidth, count, 2, rowBytes},
                                stageRows(luma, frame, scaler.form, lumaRows, stage),
                                lumaRows.first, first);
        for (std::int32_t r = 0; r < count; ++r)
            putLuma(targetRow(luma, frame, first + r), scratch + r * rowBytes, luma.targetWidth,
                    packed.lumaSample, 2);
        unstageRows(chroma, frame, scaler.form, first, count);
    }
}

// The most staged samples a chunk of any band needs: each chunk's source rows (of each view, for
// packed 4:2:2) as the band functions cut them.
std::size_t stagedSamplesPerBand(const Scaler& scaler, const std::vector<Band>& bands,
                                 std::int32_t chunkRows) {
    std::size_t most = 0;
    const unsigned views = scaler.packed422 ? 2 : 1;
    for (const Band& band : bands)
        for (std::int32_t first = band.first; first < band.first + band.count; first += chunkRows) {
            const std::int32_t count = std::min(chunkRows, band.first + band.count - first);
            for (unsigned v = 0; v < views; ++v) {
                const ImageScaling& image = *scaler.images[band.image + v];
                const scaling::SourceRows rows = scaling::sourceRowsFor(image.plan, first, count);
                most = std::max(most, std::size_t(rows.count) * std::size_t(image.sourceWidth) *
                                          std::size_t(image.channels));
            }
        }
    return most;
}

}  // namespace

SampleForm sampleFormOf(const GstVideoFormatInfo* format) {
    SampleForm form;
    if (GST_VIDEO_FORMAT_INFO_BITS(format) <= 8)
        return form;
    form.bytes = 2;
    form.shift = GST_VIDEO_FORMAT_INFO_SHIFT(format, 0);
    bool little = GST_VIDEO_FORMAT_INFO_IS_LE(format);
    // Y210's description in GStreamer 1.22 gives neither: its words are little-endian with the
    // value in their high bits (as videotestsrc and every decoder write it).
    if (GST_VIDEO_FORMAT_INFO_FORMAT(format) == GST_VIDEO_FORMAT_Y210) {
        form.shift = 16 - GST_VIDEO_FORMAT_INFO_DEPTH(format, 0);
        little = true;
    }
    form.swapped = little != (G_BYTE_ORDER == G_LITTLE_ENDIAN);
    return form;
}

std::unique_ptr<Scaler> makeScaler(const GstVideoInfo* inInfo, const GstVideoInfo* outInfo,
                                   unsigned threads) {
    auto scaler = std::make_unique<Scaler>();
    scaler->sourceWidth = GST_VIDEO_INFO_WIDTH(inInfo);
    scaler->sourceHeight = GST_VIDEO_INFO_HEIGHT(inInfo);
    const GstVideoFormatInfo* format = inInfo->finfo;
    scaler->form = sampleFormOf(format);
    const unsigned sampleBytes = scaler->form.bytes;
    // Interleaved fields are images of every other row, each scaled on its own.
    const std::int32_t fields =
        GST_VIDEO_INFO_INTERLACE_MODE(inInfo) == GST_VIDEO_INTERLACE_MODE_INTERLEAVED ? 2 : 1;
    // The rows of field `field` of a plane whose samples are 2^heightShift rows of a frame of
    // `height` rows apart: every field is an image of its own, subsampled as the frame is (as
    // the framework lays out interlaced 4:2:0, whose chroma of a frame of 10 rows is 3 rows a
    // field, one more than the plane's 5 rows split).
    auto fieldRows = [fields](std::int32_t height, unsigned heightShift, std::int32_t field) {
        const std::int32_t rows = (height - field + fields - 1) / fields;
        return (rows + (1 << heightShift) - 1) >> heightShift;
    };
    // The image of field `field` of a plane's samples, sw x (frame rows sh) to tw x (th); none
    // where the field has no target rows.
    auto addField = [&](std::int32_t field, guint plane, std::int32_t channels, unsigned widthShift,
                        unsigned heightShift, std::int32_t sw, std::int32_t sh, std::int32_t tw,
                        std::int32_t th) {
        const std::int32_t sourceRows = fieldRows(sh, heightShift, field);
        const std::int32_t targetRows = fieldRows(th, heightShift, field);
        if (targetRows == 0)
            return;
        if (sourceRows == 0)
            throw FieldWithoutRows("a field of a frame of " + std::to_string(sh) +
                                   " rows has none");
        ImageScaling& image = addImage(*scaler, plane, channels, widthShift, heightShift, sw,
                                       sourceRows, tw, targetRows);
        image.firstRow = field;
        image.rowStep = fields;
    };
    if (GST_VIDEO_FORMAT_INFO_PSTRIDE(format, 0) == 2 * gint(sampleBytes) &&
        GST_VIDEO_INFO_N_PLANES(inInfo) == 1) {
        // Packed 4:2:2: luma (component 0) every 2 samples, each chroma every 4. The two views
        // have the same rows, so each field's chroma view is followed by its luma view.
        auto packed = std::make_unique<Packed422>();
        packed->lumaSample = GST_VIDEO_FORMAT_INFO_POFFSET(format, 0) / sampleBytes;
        const std::int32_t sh = GST_VIDEO_INFO_HEIGHT(inInfo);
        const std::int32_t th = GST_VIDEO_INFO_HEIGHT(outInfo);
        for (std::int32_t field = 0; field < fields; ++field) {
            addField(field, 0, 4, 1, 0, GST_VIDEO_INFO_COMP_WIDTH(inInfo, 1), sh,
                     GST_VIDEO_INFO_COMP_WIDTH(outInfo, 1), th);
            addField(field, 0, 2, 0, 0, GST_VIDEO_INFO_WIDTH(inInfo), sh,
                     GST_VIDEO_INFO_WIDTH(outInfo), th);
        }
        const ImageScaling& luma = *scaler->images[1];  // the first field's, the larger
        const std::int64_t rowBytes = std::int64_t{luma.targetWidth} * 2 * sampleBytes;
        packed->chunkRows = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(kLumaChunkBytes / rowBytes, 1, luma.targetHeight));
        scaler->packed422 = std::move(packed);
    } else {
        for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(inInfo); ++p) {
            // The first component stored in the plane gives its size; its pixel stride in samples
            // is the plane's channel count, padding (RGBx) counted as a channel.
            guint c = 0;
            while (GST_VIDEO_FORMAT_INFO_PLANE(format, c) != p)
                ++c;
            for (std::int32_t field = 0; field < fields; ++field)
                addField(field, p, GST_VIDEO_FORMAT_INFO_PSTRIDE(format, c) / gint(sampleBytes),
                         GST_VIDEO_FORMAT_INFO_W_SUB(format, c),
                         GST_VIDEO_FORMAT_INFO_H_SUB(format, c),
                         GST_VIDEO_INFO_COMP_WIDTH(inInfo, c), GST_VIDEO_INFO_HEIGHT(inInfo),
                         GST_VIDEO_INFO_COMP_WIDTH(outInfo, c), GST_VIDEO_INFO_HEIGHT(outInfo));
        }
    }
    scaler->outputBytes = GST_VIDEO_INFO_SIZE(outInfo);
    if (sampleBytes == 2) {
        scaler->staging = std::make_unique<Staging>();
        const ImageScaling& first = *scaler->images[0];  // of the largest rows
        const std::int64_t targetRowBytes = std::int64_t{first.targetWidth} * first.channels * 2;
        // The source bytes a target row needs on average.
        const std::int64_t sourceRowBytes =
            (std::int64_t{first.sourceWidth} * first.channels * 2 * first.sourceHeight +
             first.targetHeight - 1) /
            first.targetHeight;
        scaler->staging->chunkRows =
            scaler->packed422 ? scaler->packed422->chunkRows
                              : static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                    kStagedChunkBytes / std::max(targetRowBytes, sourceRowBytes), 1,
                                    first.targetHeight));
    }
    cutBands(*scaler, threads);
    return scaler;
}

void cutBands(Scaler& scaler, unsigned threads) {
    // Made aside and then swapped in, so that a failure leaves the scaler as it was.
    std::vector<Band> bands;
    std::vector<std::uint8_t> scratch;
    // Packed 4:2:2 bands are cut from the chroma view of each pair, planes' from every image.
    const std::size_t step = scaler.packed422 ? 2 : 1;
    // The pool wakes a sleeping worker only once the caller's first band shows the frame worth
    // it: with a single image in one band per thread, the caller would scale a whole thread's
    // share alone first (a 4-thread YUY2 or BGRx frame took 30-40 % longer than on a pool that
    // wakes its workers at once). Four bands per thread cut that wait to a quarter. Frames of
    // several images have a first band small enough already.
    const unsigned parts = threads > 1 && scaler.images.size() == step ? 4 * threads : threads;
    for (std::size_t i = 0; i < scaler.images.size(); i += step)
        cutIntoBands(bands, static_cast<unsigned>(i), scaler.images[i]->targetHeight, parts);
    if (scaler.packed422) {
        const std::int64_t rowBytes =
            std::int64_t{scaler.images[1]->targetWidth} * 2 * scaler.form.bytes;
        scratch.resize(bands.size() * std::size_t(scaler.packed422->chunkRows) *
                       std::size_t(rowBytes));
    }
    std::vector<std::uint16_t> staged;
    std::size_t bandSamples = 0;
    if (scaler.staging) {
        bandSamples = stagedSamplesPerBand(scaler, bands, scaler.staging->chunkRows);
        staged.resize(bands.size() * bandSamples);
    }
    scaler.bands.swap(bands);
    if (scaler.packed422)
        scaler.packed422->scratch.swap(scratch);
    if (scaler.staging) {
        scaler.staging->scratch.swap(staged);
        scaler.staging->bandSamples = bandSamples;
    }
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
            image->channels * scaler.form.bytes;
        const std::int64_t targetRow =
            std::int64_t{image->targetWidth} * image->channels * scaler.form.bytes;
        if (magnitude(frame.sourceStride[image->plane]) < sourceRow ||
            magnitude(frame.targetStride[image->plane]) < targetRow)
            return false;
    }
    return true;
}

bool targetsAligned(const Scaler& scaler, const FramePlanes& frame) {
    if (scaler.form.bytes == 1)
        return true;
    for (const auto& image : scaler.images)
        if (reinterpret_cast<std::uintptr_t>(frame.target[image->plane]) % 2 != 0 ||
            frame.targetStride[image->plane] % 2 != 0)
            return false;
    return true;
}

void frameRows(const GstVideoFrame* frame, std::int64_t rows[GST_VIDEO_MAX_PLANES]) {
    const guint planes = GST_VIDEO_FRAME_N_PLANES(frame);
    const std::int64_t size = std::int64_t(gst_buffer_get_size(frame->buffer));
    for (guint p = 0; p < planes; ++p) {
        rows[p] = 0;
        for (guint c = 0; c < GST_VIDEO_FRAME_N_COMPONENTS(frame); ++c)
            if (GST_VIDEO_FRAME_COMP_PLANE(frame, c) == p)
                rows[p] = GST_VIDEO_FRAME_COMP_HEIGHT(frame, c);
        // Rows past those, up to the next plane or the buffer's end, where the planes lie one
        // after the other in the buffer's bytes (offsets of the video meta, or the caps').
        const std::int64_t stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, p);
        const std::int64_t start = std::int64_t(GST_VIDEO_FRAME_PLANE_OFFSET(frame, p));
        if (stride <= 0 || gst_buffer_n_memory(frame->buffer) != 1)
            continue;
        std::int64_t end = size;
        for (guint q = 0; q < planes; ++q) {
            const std::int64_t other = std::int64_t(GST_VIDEO_FRAME_PLANE_OFFSET(frame, q));
            if (other > start)
                end = std::min(end, other);
        }
        rows[p] = std::max(rows[p], (end - start) / stride);
    }
}

bool sourceRowsFit(const Scaler& scaler, const FramePlanes& frame) {
    for (const auto& image : scaler.images) {
        const std::int64_t last = std::int64_t{sourceFirstRow(*image, frame)} +
                                  std::int64_t{image->sourceHeight - 1} * image->rowStep;
        if (last >= frame.sourceRows[image->plane])
            return false;
    }
    return true;
}

bool targetRowsFit(const Scaler& scaler, const FramePlanes& frame) {
    for (const auto& image : scaler.images) {
        const std::int64_t last =
            image->firstRow + std::int64_t{image->targetHeight - 1} * image->rowStep;
        if (last >= frame.targetRows[image->plane])
            return false;
    }
    return true;
}

void scaleFrame(Scaler& scaler, const FramePlanes& frame, scaling::ThreadPool& pool) {
    // 16-bit samples the library cannot read where they lie (SampleForm), or a source frame at an
    // odd address or stride (a buffer cut from a file's bytes), go through the staging scratch.
    bool staged = scaler.form.staged();
    if (scaler.staging)
        for (const auto& image : scaler.images)
            staged = staged ||
                     reinterpret_cast<std::uintptr_t>(frame.source[image->plane]) % 2 != 0 ||
                     frame.sourceStride[image->plane] % 2 != 0;
    auto scale = [&scaler, &frame, staged](unsigned i) {
        // Which thread scales which band, for the tests (a level test alone where not traced).
        GST_CAT_TRACE(bresenham_scale_debug, "band %u of %zu", i, scaler.bands.size());
        const Band& band = scaler.bands[i];
        if (scaler.packed422 && (staged || scaler.form.bytes == 2))
            scaleStagedPacked422Band(scaler, i, frame);
        else if (scaler.packed422)
            scalePacked422Band(scaler, i, frame);
        else if (staged)
            scaleStagedBand(scaler, i, frame);
        else if (scaler.form.bytes == 2)
            scaleBand<std::uint16_t>(*scaler.images[band.image], frame, band.first, band.count);
        else
            scaleBand<std::uint8_t>(*scaler.images[band.image], frame, band.first, band.count);
    };
    pool.run(static_cast<unsigned>(scaler.bands.size()), scale, scaler.helpers + 1);
}

}  // namespace gstreamer_scale
