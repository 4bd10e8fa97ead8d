// SPDX-License-Identifier: MIT
/**
 * SECTION:element-bresenhamscale
 * @title: bresenhamscale
 *
 * Scales 8-bit raw video with an integer Bresenham-style scaler: every channel of every plane on
 * its own, at the size its format subsamples it to, read and written in the frames as they lie
 * in memory (any row stride, channels interleaved as the format has them). The samples keep their
 * meaning, so the output states the input's colorimetry and chroma siting.
 *
 * Formats: planar (GRAY8, I420, YV12, Y41B, Y42B, Y444, YUV9, YVU9, A420, GBR, GBRA, RGBP, BGRP),
 * semi-planar (NV12, NV21, NV16, NV61, NV24), packed RGB and YUV (RGB, BGR, RGBx, BGRx, xRGB,
 * xBGR, RGBA, BGRA, ARGB, ABGR, AYUV, VUYA, v308) and packed 4:2:2 (YUY2, YVYU, UYVY, VYUY).
 * Formats with deeper samples (10 to 16 bits), tiled and compressed ones need videoconvert.
 *
 * ## Example pipelines
 * |[
 * gst-launch-1.0 v4l2src ! bresenhamscale ! video/x-raw,width=1280,height=720 ! autovideosink
 * ]| A camera's YUY2 or NV12 frames, no converter.
 * |[
 * gst-launch-1.0 filesrc location=movie.mp4 ! decodebin ! bresenhamscale n-threads=4 ! \
 *   video/x-raw,width=3840,height=2160 ! autovideosink
 * ]| A decoder's NV12 or I420 frames to 4K on four threads.
 */
#include "bresenham_scale.hpp"

#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <scaling/image.hpp>
#include <scaling/plan.hpp>

#include "band_pool.hpp"

GST_DEBUG_CATEGORY_STATIC(bresenham_scale_debug);
#define GST_CAT_DEFAULT bresenham_scale_debug

namespace {

constexpr float kMidpointFraction = 0.5f;
constexpr guint kDefaultThreads = 1;
constexpr guint kMaxThreads = 256;
// Target bytes of a frame per thread that scales it: enough work to outweigh waking a thread,
// which takes tens of microseconds, so that a small frame is scaled by the streaming thread alone.
constexpr std::int64_t kBytesPerThread = 1024 * 1024;
// Packed 4:2:2 luma is made into scratch rows of about this many bytes, then put beside the
// chroma while both are still in the first-level cache.
constexpr std::int64_t kLumaChunkBytes = 32 * 1024;

#define BRESENHAM_SCALE_FORMATS                                                                  \
    "GRAY8, I420, YV12, Y41B, Y42B, Y444, YUV9, YVU9, A420, GBR, GBRA, RGBP, BGRP, NV12, NV21, " \
    "NV16, NV61, NV24, RGB, BGR, RGBx, BGRx, xRGB, xBGR, RGBA, BGRA, ARGB, ABGR, AYUV, VUYA, "   \
    "v308, YUY2, YVYU, UYVY, VYUY"
const char kCaps[] = GST_VIDEO_CAPS_MAKE("{ " BRESENHAM_SCALE_FORMATS
                                         " }") ", interlace-mode = (string) progressive";

// The documentation block's example pipelines, which gst-inspect-1.0 shows with the metadata
// (the lines after the first indented to its column).
const char kExamples[] =
    "gst-launch-1.0 v4l2src ! bresenhamscale ! video/x-raw,width=1280,height=720 ! "
    "autovideosink\n"
    "                           (a camera's YUY2 or NV12 frames, no converter)\n"
    "                           gst-launch-1.0 filesrc location=movie.mp4 ! decodebin ! "
    "bresenhamscale n-threads=4 ! video/x-raw,width=3840,height=2160 ! autovideosink\n"
    "                           (a decoder's NV12 or I420 frames to 4K on four threads)";

// One image a frame is scaled as: a plane of 1 to 4 interleaved channels, or one of the two
// views of a packed 4:2:2 plane (below).
struct ImageScaling {
    scaling::ScalePlan* plan = nullptr;
    guint plane = 0;
    std::int32_t channels = 1;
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
// luma bytes then replace the chroma view's.
struct Packed422 {
    unsigned chroma = 0;  // the images
    unsigned luma = 0;
    unsigned lumaByte = 0;  // of each 2-byte pixel
    std::int32_t chunkRows = 0;
    std::vector<std::uint8_t> scratch;  // chunkRows rows of luma view pixels per band
};

// What scaling one pair of caps takes, made when the caps are set.
struct Scaler {
    std::vector<std::unique_ptr<ImageScaling>> images;
    std::vector<Band> bands;
    unsigned helpers = 0;  // threads besides the streaming thread worth waking for a frame
    std::unique_ptr<Packed422> packed422;
};

// A frame's planes as transformFrame hands them to the bands.
struct FramePlanes {
    const std::uint8_t* source[GST_VIDEO_MAX_PLANES];
    std::ptrdiff_t sourceStride[GST_VIDEO_MAX_PLANES];
    std::uint8_t* target[GST_VIDEO_MAX_PLANES];
    std::ptrdiff_t targetStride[GST_VIDEO_MAX_PLANES];
};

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

}  // namespace

struct GstBresenhamScale {
    GstVideoFilter parent;
};

struct GstBresenhamScaleClass {
    GstVideoFilterClass parent_class;
};

// Constructed in the instance's private memory when the instance is, destroyed in finalize.
struct GstBresenhamScalePrivate {
    guint threads = kDefaultThreads;  // the property, under the object lock
    std::unique_ptr<gstreamer_scale::BandPool> pool;
    std::unique_ptr<Scaler> scaler;  // null in passthrough
};

#define GST_TYPE_BRESENHAM_SCALE (gst_bresenham_scale_get_type())
#define GST_BRESENHAM_SCALE(obj) \
    (G_TYPE_CHECK_INSTANCE_CAST((obj), GST_TYPE_BRESENHAM_SCALE, GstBresenhamScale))

GType gst_bresenham_scale_get_type();
G_DEFINE_TYPE_WITH_PRIVATE(GstBresenhamScale, gst_bresenham_scale, GST_TYPE_VIDEO_FILTER)

namespace {

GstBresenhamScalePrivate* privateOf(gpointer self) {
    return static_cast<GstBresenhamScalePrivate*>(
        gst_bresenham_scale_get_instance_private(GST_BRESENHAM_SCALE(self)));
}

enum { PROP_0, PROP_N_THREADS };

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    switch (id) {
        case PROP_N_THREADS:
            GST_OBJECT_LOCK(object);
            privateOf(object)->threads = g_value_get_uint(value);
            GST_OBJECT_UNLOCK(object);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    switch (id) {
        case PROP_N_THREADS:
            GST_OBJECT_LOCK(object);
            g_value_set_uint(value, privateOf(object)->threads);
            GST_OBJECT_UNLOCK(object);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

guint threadsOf(GstBresenhamScale* self) {
    GST_OBJECT_LOCK(self);
    const guint threads = privateOf(self)->threads;
    GST_OBJECT_UNLOCK(self);
    return threads;
}

void finalize(GObject* object) {
    privateOf(object)->~GstBresenhamScalePrivate();
    G_OBJECT_CLASS(gst_bresenham_scale_parent_class)->finalize(object);
}

// The threads exist from start to stop, so frames never start one.
gboolean start(GstBaseTransform* trans) {
    GstBresenhamScale* self = GST_BRESENHAM_SCALE(trans);
    const guint threads = threadsOf(self);
    try {
        privateOf(self)->pool = std::make_unique<gstreamer_scale::BandPool>(threads);
    } catch (const std::exception& e) {  // a thread that cannot start, or no memory
        GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("Could not start %u threads", threads),
                          ("%s", e.what()));
        return FALSE;
    }
    return TRUE;
}

gboolean stop(GstBaseTransform* trans) {
    GstBresenhamScalePrivate* priv = privateOf(trans);
    priv->scaler.reset();
    priv->pool.reset();
    return TRUE;
}

// Untagged input is shown with the colorimetry and chroma siting the framework assumes for its
// size (a matrix for high definition, another below): stated in the output caps, because the
// output's other size would make downstream assume others for the same samples.
void stateAssumedColours(GstStructure* out, const GstStructure* in, GstCapsFeatures* features) {
    const bool tagged = gst_structure_has_field(in, "colorimetry");
    const bool sited = gst_structure_has_field(in, "chroma-site");
    if (tagged && sited)
        return;
    GstCaps* caps = gst_caps_new_full(gst_structure_copy(in), nullptr);
    gst_caps_set_features(caps, 0, gst_caps_features_copy(features));
    GstVideoInfo info;
    if (gst_caps_is_fixed(caps) && gst_video_info_from_caps(&info, caps)) {
        gchar* colorimetry = tagged ? nullptr : gst_video_colorimetry_to_string(&info.colorimetry);
        if (colorimetry)
            gst_structure_set(out, "colorimetry", G_TYPE_STRING, colorimetry, nullptr);
        g_free(colorimetry);
        gchar* site = sited || info.chroma_site == GST_VIDEO_CHROMA_SITE_UNKNOWN
                          ? nullptr
                          : gst_video_chroma_site_to_string(info.chroma_site);
        if (site)
            gst_structure_set(out, "chroma-site", G_TYPE_STRING, site, nullptr);
        g_free(site);
    }
    gst_caps_unref(caps);
}

// Any size on the other side; everything else (format, framerate, colorimetry) stays.
GstCaps* transformCaps(GstBaseTransform*, GstPadDirection direction, GstCaps* caps,
                       GstCaps* filter) {
    GstCaps* result = gst_caps_new_empty();
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* in = gst_caps_get_structure(caps, i);
        GstCapsFeatures* features = gst_caps_get_features(caps, i);
        if (i > 0 && gst_caps_is_subset_structure_full(result, in, features))
            continue;
        GstStructure* structure = gst_structure_copy(in);
        if (direction == GST_PAD_SINK)
            stateAssumedColours(structure, in, features);
        gst_structure_set(structure, "width", GST_TYPE_INT_RANGE, 1, G_MAXINT, "height",
                          GST_TYPE_INT_RANGE, 1, G_MAXINT, nullptr);
        if (gst_structure_has_field(structure, "pixel-aspect-ratio"))
            gst_structure_set(structure, "pixel-aspect-ratio", GST_TYPE_FRACTION_RANGE, 1, G_MAXINT,
                              G_MAXINT, 1, nullptr);
        gst_caps_append_structure_full(result, structure, gst_caps_features_copy(features));
    }
    if (filter) {
        GstCaps* intersection = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(result);
        result = intersection;
    }
    return result;
}

// a * b / c rounded to the nearest integer (a, b, c positive), or 0 where that is not a
// positive int: the framework's 128-bit arithmetic, so no ratio overflows it.
gint scaledRounded(gint a, gint64 b, gint64 c) {
    if (a <= 0 || b <= 0 || c <= 0)
        return 0;
    const guint64 q = gst_util_uint64_scale_round(guint64(a), guint64(b), guint64(c));
    return q > guint64(G_MAXINT) ? 0 : static_cast<gint>(q);
}

// Fixates field of s to the int nearest to want; true when it is exactly want.
bool fixateExactly(GstStructure* s, const char* field, gint want) {
    if (want <= 0)
        return false;
    gst_structure_fixate_field_nearest_int(s, field, want);
    gint got = 0;
    return gst_structure_get_int(s, field, &got) && got == want;
}

// As a scaler is expected to: the size downstream fixed wins; a side left open keeps the display
// aspect ratio; with both open, the input's size (so nothing is scaled) when downstream allows it.
// A pixel aspect ratio left open is chosen to keep the display aspect ratio, else the input's.
GstCaps* fixateCaps(GstBaseTransform* trans, GstPadDirection, GstCaps* caps, GstCaps* othercaps) {
    othercaps = gst_caps_make_writable(gst_caps_truncate(othercaps));
    const GstStructure* in = gst_caps_get_structure(caps, 0);
    GstStructure* out = gst_caps_get_structure(othercaps, 0);

    gint fromW = 0, fromH = 0, fromParN = 1, fromParD = 1;
    gst_structure_get_int(in, "width", &fromW);
    gst_structure_get_int(in, "height", &fromH);
    gst_structure_get_fraction(in, "pixel-aspect-ratio", &fromParN, &fromParD);
    gint darN = 0, darD = 0;
    const bool haveDar = fromW > 0 && fromH > 0 && fromParN > 0 && fromParD > 0 &&
                         gst_util_fraction_multiply(fromW, fromH, fromParN, fromParD, &darN, &darD);

    const GValue* parValue = gst_structure_get_value(out, "pixel-aspect-ratio");
    // No field downstream means square pixels, and the caps keep having none.
    const bool parOpen = parValue && !gst_value_is_fixed(parValue);
    gint parN = 1, parD = 1;
    if (parValue && !parOpen) {
        parN = gst_value_get_fraction_numerator(parValue);
        parD = gst_value_get_fraction_denominator(parValue);
    }
    const GValue* wValue = gst_structure_get_value(out, "width");
    const GValue* hValue = gst_structure_get_value(out, "height");
    const bool wFixed = wValue && gst_value_is_fixed(wValue);
    const bool hFixed = hValue && gst_value_is_fixed(hValue);

    // The pixel aspect ratio that shows w x h at the input's display aspect ratio.
    auto fixateParFor = [&](gint w, gint h) {
        gint n = 1, d = 1;
        if (parOpen && haveDar && gst_util_fraction_multiply(darN, darD, h, w, &n, &d))
            gst_structure_fixate_field_nearest_fraction(out, "pixel-aspect-ratio", n, d);
    };
    // The width (height) that shows height h (width w) at the display aspect ratio with par n/d.
    auto widthFor = [&](gint h, gint n, gint d) {
        return haveDar ? scaledRounded(h, gint64{darN} * d, gint64{darD} * n) : 0;
    };
    auto heightFor = [&](gint w, gint n, gint d) {
        return haveDar ? scaledRounded(w, gint64{darD} * n, gint64{darN} * d) : 0;
    };

    if (wFixed && hFixed) {
        gint w = 0, h = 0;
        gst_structure_get_int(out, "width", &w);
        gst_structure_get_int(out, "height", &h);
        fixateParFor(w, h);
    } else if (wFixed || hFixed) {
        const char* open = wFixed ? "height" : "width";
        gint fixed = 0;
        gst_structure_get_int(out, wFixed ? "width" : "height", &fixed);
        const gint n = parOpen ? fromParN : parN, d = parOpen ? fromParD : parD;
        const gint want = wFixed ? heightFor(fixed, n, d) : widthFor(fixed, n, d);
        if (fixateExactly(out, open, want > 0 ? want : (wFixed ? fromH : fromW))) {
            if (parOpen)
                gst_structure_fixate_field_nearest_fraction(out, "pixel-aspect-ratio", n, d);
        } else {
            gint w = 0, h = 0;
            gst_structure_get_int(out, "width", &w);
            gst_structure_get_int(out, "height", &h);
            fixateParFor(w, h);
        }
    } else {
        if (parOpen) {
            gst_structure_fixate_field_nearest_fraction(out, "pixel-aspect-ratio", fromParN,
                                                        fromParD);
            gst_structure_get_fraction(out, "pixel-aspect-ratio", &parN, &parD);
        }
        // Keep the input's height, else its width, else come as near as downstream allows.
        GstStructure* attempt = gst_structure_copy(out);
        if (fixateExactly(attempt, "height", fromH) &&
            fixateExactly(attempt, "width", widthFor(fromH, parN, parD))) {
            gst_structure_set(out, "width", G_TYPE_INT, widthFor(fromH, parN, parD), "height",
                              G_TYPE_INT, fromH, nullptr);
        } else {
            gst_structure_free(attempt);
            attempt = gst_structure_copy(out);
            if (fixateExactly(attempt, "width", fromW) &&
                fixateExactly(attempt, "height", heightFor(fromW, parN, parD))) {
                gst_structure_set(out, "width", G_TYPE_INT, fromW, "height", G_TYPE_INT,
                                  heightFor(fromW, parN, parD), nullptr);
            } else {
                gst_structure_fixate_field_nearest_int(out, "width", fromW);
                gst_structure_fixate_field_nearest_int(out, "height", fromH);
            }
        }
        gst_structure_free(attempt);
    }
    GST_DEBUG_OBJECT(trans, "fixated to %" GST_PTR_FORMAT, static_cast<void*>(othercaps));
    return gst_caps_fixate(othercaps);
}

// Caps the templates do not take (another format, deeper samples, interlacing): the element
// says so itself, naming the formats it takes. The pad refuses such caps before any event
// function runs, so this is a probe on the sink pad; upstream still ends with not-negotiated.
GstPadProbeReturn refuseUnknownCaps(GstPad* pad, GstPadProbeInfo* info, gpointer element) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    GstCaps* templateCaps = gst_pad_get_pad_template_caps(pad);
    if (!gst_caps_can_intersect(caps, templateCaps)) {
        const GstStructure* s = gst_caps_get_size(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
        const gchar* format = s ? gst_structure_get_string(s, "format") : nullptr;
        gchar* text = gst_caps_to_string(caps);
        GST_ELEMENT_ERROR(element, STREAM, FORMAT,
                          ("%s cannot scale %s%s%s: it takes progressive 8-bit raw video in "
                           "the formats " BRESENHAM_SCALE_FORMATS
                           " (10- to 16-bit, tiled and compressed formats need videoconvert "
                           "in front)",
                           GST_ELEMENT_NAME(element), s ? gst_structure_get_name(s) : "no caps",
                           format ? " format " : "", format ? format : ""),
                          ("refused caps %s", text));
        g_free(text);
    }
    gst_caps_unref(templateCaps);
    return GST_PAD_PROBE_OK;
}

ImageScaling& addImage(Scaler& scaler, guint plane, std::int32_t channels, std::int32_t sw,
                       std::int32_t sh, std::int32_t tw, std::int32_t th) {
    auto image = std::make_unique<ImageScaling>();
    image->plane = plane;
    image->channels = channels;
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

// The plans and bands for one pair of caps; std::bad_alloc where memory cannot be had.
std::unique_ptr<Scaler> makeScaler(const GstVideoInfo* inInfo, const GstVideoInfo* outInfo,
                                   unsigned threads) {
    auto scaler = std::make_unique<Scaler>();
    const GstVideoFormatInfo* format = inInfo->finfo;
    if (GST_VIDEO_FORMAT_INFO_PSTRIDE(format, 0) == 2 && GST_VIDEO_INFO_N_PLANES(inInfo) == 1) {
        // Packed 4:2:2: luma (component 0) every 2 bytes, each chroma every 4.
        auto packed = std::make_unique<Packed422>();
        packed->lumaByte = GST_VIDEO_FORMAT_INFO_POFFSET(format, 0);
        const ImageScaling& chroma = addImage(
            *scaler, 0, 4, GST_VIDEO_INFO_COMP_WIDTH(inInfo, 1), GST_VIDEO_INFO_HEIGHT(inInfo),
            GST_VIDEO_INFO_COMP_WIDTH(outInfo, 1), GST_VIDEO_INFO_HEIGHT(outInfo));
        const ImageScaling& luma =
            addImage(*scaler, 0, 2, GST_VIDEO_INFO_WIDTH(inInfo), GST_VIDEO_INFO_HEIGHT(inInfo),
                     GST_VIDEO_INFO_WIDTH(outInfo), GST_VIDEO_INFO_HEIGHT(outInfo));
        packed->chroma = 0;
        packed->luma = 1;
        const std::int64_t rowBytes = std::int64_t{luma.targetWidth} * 2;
        packed->chunkRows = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(kLumaChunkBytes / rowBytes, 1, luma.targetHeight));
        cutIntoBands(scaler->bands, packed->chroma, chroma.targetHeight, threads);
        packed->scratch.resize(scaler->bands.size() * std::size_t(packed->chunkRows) *
                               std::size_t(rowBytes));
        scaler->packed422 = std::move(packed);
    } else {
        for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(inInfo); ++p) {
            // The first component stored in the plane gives its size; its pixel stride is the
            // plane's channel count, padding bytes (RGBx) counted as a channel.
            guint c = 0;
            while (GST_VIDEO_FORMAT_INFO_PLANE(format, c) != p)
                ++c;
            const ImageScaling& image = addImage(
                *scaler, p, GST_VIDEO_FORMAT_INFO_PSTRIDE(format, c),
                GST_VIDEO_INFO_COMP_WIDTH(inInfo, c), GST_VIDEO_INFO_COMP_HEIGHT(inInfo, c),
                GST_VIDEO_INFO_COMP_WIDTH(outInfo, c), GST_VIDEO_INFO_COMP_HEIGHT(outInfo, c));
            cutIntoBands(scaler->bands, static_cast<unsigned>(scaler->images.size() - 1),
                         image.targetHeight, threads);
        }
    }
    const std::int64_t bytes = GST_VIDEO_INFO_SIZE(outInfo);
    scaler->helpers = static_cast<unsigned>(
        std::clamp<std::int64_t>((bytes + kBytesPerThread - 1) / kBytesPerThread, 1, threads) - 1);
    return scaler;
}

void postNoMemory(GstBresenhamScale* self, const GstVideoInfo* inInfo,
                  const GstVideoInfo* outInfo) {
    GST_ELEMENT_ERROR(self, RESOURCE, FAILED,
                      ("Not enough memory to scale %dx%d to %dx%d", GST_VIDEO_INFO_WIDTH(inInfo),
                       GST_VIDEO_INFO_HEIGHT(inInfo), GST_VIDEO_INFO_WIDTH(outInfo),
                       GST_VIDEO_INFO_HEIGHT(outInfo)),
                      (nullptr));
}

gboolean setInfo(GstVideoFilter* filter, GstCaps*, GstVideoInfo* inInfo, GstCaps*,
                 GstVideoInfo* outInfo) {
    GstBresenhamScale* self = GST_BRESENHAM_SCALE(filter);
    GstBresenhamScalePrivate* priv = privateOf(self);
    priv->scaler.reset();
    const bool sameSize = GST_VIDEO_INFO_WIDTH(inInfo) == GST_VIDEO_INFO_WIDTH(outInfo) &&
                          GST_VIDEO_INFO_HEIGHT(inInfo) == GST_VIDEO_INFO_HEIGHT(outInfo);
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(filter), sameSize);
    if (sameSize)
        return TRUE;
    try {
        priv->scaler = makeScaler(inInfo, outInfo, priv->pool ? priv->pool->threads() : 1);
    } catch (const std::bad_alloc&) {
        postNoMemory(self, inInfo, outInfo);
        return FALSE;
    }
    GST_DEBUG_OBJECT(self, "%zu images in %zu bands", priv->scaler->images.size(),
                     priv->scaler->bands.size());
    return TRUE;
}

// Band's rows of an image, read from and written to the frame in place.
void scaleBand(const ImageScaling& image, const FramePlanes& frame, std::int32_t first,
               std::int32_t count) {
    const guint p = image.plane;
    const scaling::SourceImage source{frame.source[p], image.sourceWidth, image.sourceHeight,
                                      image.channels, frame.sourceStride[p]};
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
    const scaling::SourceImage lumaSource{frame.source[0], luma.sourceWidth, luma.sourceHeight, 2,
                                          frame.sourceStride[0]};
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

// Whether every image fits the frame's rows: a buffer's own video meta can give strides the
// caps do not, and the library would write nothing for rows shorter than their pixels.
bool stridesFit(const Scaler& scaler, const FramePlanes& frame) {
    for (const auto& image : scaler.images) {
        const std::int64_t sourceRow = std::int64_t{image->sourceWidth} * image->channels;
        const std::int64_t targetRow = std::int64_t{image->targetWidth} * image->channels;
        if (magnitude(frame.sourceStride[image->plane]) < sourceRow ||
            magnitude(frame.targetStride[image->plane]) < targetRow)
            return false;
    }
    return true;
}

GstFlowReturn transformFrame(GstVideoFilter* filter, GstVideoFrame* in, GstVideoFrame* out) {
    GstBresenhamScalePrivate* priv = privateOf(filter);
    if (!priv->scaler || !priv->pool)
        return GST_FLOW_NOT_NEGOTIATED;
    Scaler& scaler = *priv->scaler;
    FramePlanes frame{};
    for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(in); ++p) {
        frame.source[p] = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(in, p));
        frame.sourceStride[p] = GST_VIDEO_FRAME_PLANE_STRIDE(in, p);
        frame.target[p] = static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(out, p));
        frame.targetStride[p] = GST_VIDEO_FRAME_PLANE_STRIDE(out, p);
    }
    if (!stridesFit(scaler, frame)) {
        GST_ELEMENT_ERROR(
            filter, STREAM, FORMAT, ("A frame's rows are shorter than its pixels"),
            ("%s, first plane's strides %d in and %d out", GST_VIDEO_INFO_NAME(&in->info),
             GST_VIDEO_FRAME_PLANE_STRIDE(in, 0), GST_VIDEO_FRAME_PLANE_STRIDE(out, 0)));
        return GST_FLOW_ERROR;
    }
    auto scale = [&scaler, &frame](unsigned i) {
        if (scaler.packed422) {
            scalePacked422Band(scaler, i, frame);
            return;
        }
        const Band& band = scaler.bands[i];
        scaleBand(*scaler.images[band.image], frame, band.first, band.count);
    };
    priv->pool->run(static_cast<unsigned>(scaler.bands.size()), scale, scaler.helpers);
    return GST_FLOW_OK;
}

// Pointer positions from downstream are in output pixels: upstream wants them in its own.
gboolean srcEvent(GstBaseTransform* trans, GstEvent* event) {
    GstVideoFilter* filter = GST_VIDEO_FILTER(trans);
    const gint inW = GST_VIDEO_INFO_WIDTH(&filter->in_info);
    const gint inH = GST_VIDEO_INFO_HEIGHT(&filter->in_info);
    const gint outW = GST_VIDEO_INFO_WIDTH(&filter->out_info);
    const gint outH = GST_VIDEO_INFO_HEIGHT(&filter->out_info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_NAVIGATION && outW > 0 && outH > 0 &&
        (inW != outW || inH != outH)) {
        event = GST_EVENT(gst_mini_object_make_writable(GST_MINI_OBJECT_CAST(event)));
        GstStructure* s = gst_event_writable_structure(event);
        gdouble x = 0, y = 0;
        if (gst_structure_get_double(s, "pointer_x", &x))
            gst_structure_set(s, "pointer_x", G_TYPE_DOUBLE, x * inW / outW, nullptr);
        if (gst_structure_get_double(s, "pointer_y", &y))
            gst_structure_set(s, "pointer_y", G_TYPE_DOUBLE, y * inH / outH, nullptr);
    }
    return GST_BASE_TRANSFORM_CLASS(gst_bresenham_scale_parent_class)->src_event(trans, event);
}

}  // namespace

static void gst_bresenham_scale_class_init(GstBresenhamScaleClass* klass) {
    GObjectClass* objectClass = G_OBJECT_CLASS(klass);
    GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* transformClass = GST_BASE_TRANSFORM_CLASS(klass);
    GstVideoFilterClass* filterClass = GST_VIDEO_FILTER_CLASS(klass);

    objectClass->set_property = setProperty;
    objectClass->get_property = getProperty;
    objectClass->finalize = finalize;
    g_object_class_install_property(
        objectClass, PROP_N_THREADS,
        g_param_spec_uint(
            "n-threads", "Threads",
            "Threads that scale bands of each frame at once (taken when the element starts)", 1,
            kMaxThreads, kDefaultThreads,
            static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                     GST_PARAM_MUTABLE_READY)));

    gst_element_class_set_static_metadata(
        elementClass, "Bresenham scaler", "Filter/Converter/Video/Scaler",
        "Scales 8-bit raw video (planar, semi-planar such as NV12, packed RGB and YUV, packed "
        "4:2:2 such as YUY2) with an integer Bresenham-style scaler, every channel on its own; "
        "10- to 16-bit, tiled and compressed formats need a videoconvert upstream",
        "bresenham-viewer developers");
    gst_element_class_add_static_metadata(elementClass, "examples", kExamples);
    GstCaps* caps = gst_caps_from_string(kCaps);
    gst_element_class_add_pad_template(
        elementClass, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
    gst_element_class_add_pad_template(
        elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);

    transformClass->start = start;
    transformClass->stop = stop;
    transformClass->transform_caps = transformCaps;
    transformClass->fixate_caps = fixateCaps;
    transformClass->src_event = srcEvent;
    filterClass->set_info = setInfo;
    filterClass->transform_frame = transformFrame;
}

static void gst_bresenham_scale_init(GstBresenhamScale* self) {
    new (privateOf(self)) GstBresenhamScalePrivate;
    gst_pad_add_probe(GST_BASE_TRANSFORM_SINK_PAD(self), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
                      refuseUnknownCaps, self, nullptr);
}

gboolean bresenhamScaleRegister(GstPlugin* plugin) {
    GST_DEBUG_CATEGORY_INIT(bresenham_scale_debug, "bresenhamscale", 0, "Bresenham scaler");
    return gst_element_register(plugin, "bresenhamscale", GST_RANK_NONE, GST_TYPE_BRESENHAM_SCALE);
}
