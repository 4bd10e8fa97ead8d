// SPDX-License-Identifier: MIT
// bresenhamscale: every plane of a planar 8-bit frame scaled on its own, at the size its format
// subsamples it to, by the scaling library's plan and band interface.
#include "bresenham_scale.hpp"

#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <scaling/plan.hpp>

#include "band_pool.hpp"

GST_DEBUG_CATEGORY_STATIC(bresenham_scale_debug);
#define GST_CAT_DEFAULT bresenham_scale_debug

namespace {

constexpr float kMidpointFraction = 0.5f;
constexpr guint kMaxThreads = 256;

// Formats whose every plane holds one 8-bit sample per pixel of that plane: the only layout the
// scaler reads and writes. Packed and semi-planar formats go through videoconvert first.
#define BRESENHAM_SCALE_FORMATS \
    "{ GRAY8, I420, YV12, Y41B, Y42B, Y444, YUV9, YVU9, A420, GBR, GBRA, RGBP, BGRP }"
const char kCaps[] =
    GST_VIDEO_CAPS_MAKE(BRESENHAM_SCALE_FORMATS) ", interlace-mode = (string) progressive";

// One plane of the current caps: its plan, its sizes, and for frames whose rows are padded the
// rows without padding (the library reads and writes rows with no gap between them).
struct PlaneScaling {
    scaling::ScalePlan* plan = nullptr;
    std::int32_t sourceWidth = 0;
    std::int32_t sourceHeight = 0;
    std::int32_t targetWidth = 0;
    std::int32_t targetHeight = 0;
    std::vector<std::uint8_t> packedSource;
    std::vector<std::uint8_t> packedTarget;

    // Of the frame being scaled.
    const std::uint8_t* frameSource = nullptr;
    std::ptrdiff_t sourceStride = 0;
    std::uint8_t* frameTarget = nullptr;
    std::ptrdiff_t targetStride = 0;
    const std::uint8_t* source = nullptr;  // frameSource or packedSource
    std::uint8_t* target = nullptr;        // frameTarget or packedTarget

    // Memory for rows without padding where the strides pad them; kept while the caps last.
    void fitStrides(std::ptrdiff_t sourceStride, std::ptrdiff_t targetStride) {
        if (sourceStride != sourceWidth && packedSource.empty())
            packedSource.resize(std::size_t(sourceWidth) * std::size_t(sourceHeight));
        if (targetStride != targetWidth && packedTarget.empty())
            packedTarget.resize(std::size_t(targetWidth) * std::size_t(targetHeight));
    }

    PlaneScaling() = default;
    PlaneScaling(const PlaneScaling&) = delete;
    PlaneScaling& operator=(const PlaneScaling&) = delete;
    ~PlaneScaling() { scaling::releaseScalePlan(plan); }
};

// A run of rows of one plane, handed to one thread.
struct Rows {
    unsigned plane;
    std::int32_t first;
    std::int32_t count;
};

// What scaling one pair of caps takes, made when the caps are set.
struct Scaler {
    std::vector<std::unique_ptr<PlaneScaling>> planes;
    std::vector<Rows> targetBands;  // every plane's target cut into bands
    std::vector<Rows> sourceBands;  // every plane's source cut likewise, for removing row padding
};

struct Private {
    guint threads = 1;  // the property, under the object lock
    std::unique_ptr<gstreamer_scale::BandPool> pool;
    std::unique_ptr<Scaler> scaler;  // null in passthrough
};

// Rows 0 .. rows - 1 cut into at most parts bands of nearly equal height.
void cutIntoBands(std::vector<Rows>& bands, unsigned plane, std::int32_t rows, unsigned parts) {
    const auto n = static_cast<std::int64_t>(std::min<std::int64_t>(parts, rows));
    for (std::int64_t i = 0; i < n; ++i) {
        const auto first = static_cast<std::int32_t>(rows * i / n);
        const auto next = static_cast<std::int32_t>(rows * (i + 1) / n);
        bands.push_back({plane, first, next - first});
    }
}

void copyRows(std::uint8_t* target, std::ptrdiff_t targetStride, const std::uint8_t* source,
              std::ptrdiff_t sourceStride, std::int32_t width, std::int32_t rows) {
    for (std::int32_t r = 0; r < rows; ++r)
        std::memcpy(target + r * targetStride, source + r * sourceStride,
                    static_cast<std::size_t>(width));
}

// The component stored in plane (the first, where several share it).
gint componentOfPlane(const GstVideoFormatInfo* format, guint plane) {
    for (guint c = 0; c < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(format); ++c)
        if (GST_VIDEO_FORMAT_INFO_PLANE(format, c) == plane)
            return static_cast<gint>(c);
    return -1;
}

}  // namespace

struct GstBresenhamScale {
    GstVideoFilter parent;
    Private* priv;
};

struct GstBresenhamScaleClass {
    GstVideoFilterClass parent_class;
};

#define GST_TYPE_BRESENHAM_SCALE (gst_bresenham_scale_get_type())
#define GST_BRESENHAM_SCALE(obj) \
    (G_TYPE_CHECK_INSTANCE_CAST((obj), GST_TYPE_BRESENHAM_SCALE, GstBresenhamScale))

GType gst_bresenham_scale_get_type();
G_DEFINE_TYPE(GstBresenhamScale, gst_bresenham_scale, GST_TYPE_VIDEO_FILTER)

namespace {

enum { PROP_0, PROP_N_THREADS };

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    GstBresenhamScale* self = GST_BRESENHAM_SCALE(object);
    switch (id) {
        case PROP_N_THREADS:
            GST_OBJECT_LOCK(self);
            self->priv->threads = g_value_get_uint(value);
            GST_OBJECT_UNLOCK(self);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    GstBresenhamScale* self = GST_BRESENHAM_SCALE(object);
    switch (id) {
        case PROP_N_THREADS:
            GST_OBJECT_LOCK(self);
            g_value_set_uint(value, self->priv->threads);
            GST_OBJECT_UNLOCK(self);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

guint threadsOf(GstBresenhamScale* self) {
    GST_OBJECT_LOCK(self);
    const guint threads = self->priv->threads;
    GST_OBJECT_UNLOCK(self);
    return threads;
}

void finalize(GObject* object) {
    delete GST_BRESENHAM_SCALE(object)->priv;
    G_OBJECT_CLASS(gst_bresenham_scale_parent_class)->finalize(object);
}

// The threads exist from start to stop, so frames never start one.
gboolean start(GstBaseTransform* trans) {
    GstBresenhamScale* self = GST_BRESENHAM_SCALE(trans);
    const guint threads = threadsOf(self);
    try {
        self->priv->pool = std::make_unique<gstreamer_scale::BandPool>(threads);
    } catch (const std::exception& e) {  // a thread that cannot start, or no memory
        GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("Could not start %u threads", threads),
                          ("%s", e.what()));
        return FALSE;
    }
    return TRUE;
}

gboolean stop(GstBaseTransform* trans) {
    Private* priv = GST_BRESENHAM_SCALE(trans)->priv;
    priv->scaler.reset();
    priv->pool.reset();
    return TRUE;
}

// Any size on the other side; everything else (format, framerate, colorimetry) stays.
GstCaps* transformCaps(GstBaseTransform*, GstPadDirection, GstCaps* caps, GstCaps* filter) {
    GstCaps* result = gst_caps_new_empty();
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        GstStructure* structure = gst_caps_get_structure(caps, i);
        GstCapsFeatures* features = gst_caps_get_features(caps, i);
        if (i > 0 && gst_caps_is_subset_structure_full(result, structure, features))
            continue;
        structure = gst_structure_copy(structure);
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

// n / d rounded to the nearest integer, or 0 where it is not a positive int.
gint roundedQuotient(gint64 n, gint64 d) {
    if (n <= 0 || d <= 0)
        return 0;
    const gint64 q = (n + d / 2) / d;
    return q > G_MAXINT ? 0 : static_cast<gint>(q);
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
        return haveDar ? roundedQuotient(gint64{h} * darN * d, gint64{darD} * n) : 0;
    };
    auto heightFor = [&](gint w, gint n, gint d) {
        return haveDar ? roundedQuotient(gint64{w} * darD * n, gint64{darN} * d) : 0;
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

// The plans and bands for one pair of caps; std::bad_alloc where memory cannot be had.
std::unique_ptr<Scaler> makeScaler(const GstVideoInfo* inInfo, const GstVideoInfo* outInfo,
                                   unsigned threads) {
    auto scaler = std::make_unique<Scaler>();
    for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(inInfo); ++p) {
        const gint c = componentOfPlane(inInfo->finfo, p);
        auto plane = std::make_unique<PlaneScaling>();
        plane->sourceWidth = GST_VIDEO_INFO_COMP_WIDTH(inInfo, c);
        plane->sourceHeight = GST_VIDEO_INFO_COMP_HEIGHT(inInfo, c);
        plane->targetWidth = GST_VIDEO_INFO_COMP_WIDTH(outInfo, c);
        plane->targetHeight = GST_VIDEO_INFO_COMP_HEIGHT(outInfo, c);
        plane->plan =
            scaling::makeScalePlan(plane->sourceWidth, plane->sourceHeight, plane->targetWidth,
                                   plane->targetHeight, kMidpointFraction);
        if (!plane->plan)
            throw std::bad_alloc();
        // The pools' buffers have the caps' strides: memory for their padding is taken here.
        plane->fitStrides(GST_VIDEO_INFO_PLANE_STRIDE(inInfo, p),
                          GST_VIDEO_INFO_PLANE_STRIDE(outInfo, p));
        cutIntoBands(scaler->targetBands, p, plane->targetHeight, threads);
        cutIntoBands(scaler->sourceBands, p, plane->sourceHeight, threads);
        scaler->planes.push_back(std::move(plane));
    }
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
    Private* priv = self->priv;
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
    GST_DEBUG_OBJECT(self, "%u planes in %zu bands", GST_VIDEO_INFO_N_PLANES(inInfo),
                     priv->scaler->targetBands.size());
    return TRUE;
}

GstFlowReturn transformFrame(GstVideoFilter* filter, GstVideoFrame* in, GstVideoFrame* out) {
    Private* priv = GST_BRESENHAM_SCALE(filter)->priv;
    if (!priv->scaler || !priv->pool)
        return GST_FLOW_NOT_NEGOTIATED;
    Scaler& scaler = *priv->scaler;
    bool packSource = false;
    for (guint p = 0; p < scaler.planes.size(); ++p) {
        PlaneScaling& plane = *scaler.planes[p];
        plane.frameSource = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(in, p));
        plane.sourceStride = GST_VIDEO_FRAME_PLANE_STRIDE(in, p);
        plane.frameTarget = static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(out, p));
        plane.targetStride = GST_VIDEO_FRAME_PLANE_STRIDE(out, p);
        // A buffer's own video meta can pad where the caps do not: memory once per caps then.
        try {
            plane.fitStrides(plane.sourceStride, plane.targetStride);
        } catch (const std::bad_alloc&) {
            postNoMemory(GST_BRESENHAM_SCALE(filter), &in->info, &out->info);
            return GST_FLOW_ERROR;
        }
        const bool sourcePadded = plane.sourceStride != plane.sourceWidth;
        plane.source = sourcePadded ? plane.packedSource.data() : plane.frameSource;
        plane.target =
            plane.targetStride != plane.targetWidth ? plane.packedTarget.data() : plane.frameTarget;
        packSource = packSource || sourcePadded;
    }

    // A band reads source rows next to another band's: all the padding goes before any band runs.
    if (packSource) {
        auto pack = [&scaler](unsigned i) {
            const Rows& rows = scaler.sourceBands[i];
            PlaneScaling& plane = *scaler.planes[rows.plane];
            if (plane.source == plane.frameSource)
                return;
            copyRows(plane.packedSource.data() + std::ptrdiff_t{rows.first} * plane.sourceWidth,
                     plane.sourceWidth, plane.frameSource + rows.first * plane.sourceStride,
                     plane.sourceStride, plane.sourceWidth, rows.count);
        };
        priv->pool->run(static_cast<unsigned>(scaler.sourceBands.size()), pack);
    }
    auto scale = [&scaler](unsigned i) {
        const Rows& band = scaler.targetBands[i];
        const PlaneScaling& plane = *scaler.planes[band.plane];
        const scaling::SourceRows rows = scaling::sourceRowsFor(plane.plan, band.first, band.count);
        std::uint8_t* target = plane.target + std::ptrdiff_t{band.first} * plane.targetWidth;
        scaling::scalePlaneRows(plane.plan, target,
                                plane.source + std::ptrdiff_t{rows.first} * plane.sourceWidth,
                                rows.first, band.first, band.count);
        if (plane.target != plane.frameTarget)
            copyRows(plane.frameTarget + band.first * plane.targetStride, plane.targetStride,
                     target, plane.targetWidth, plane.targetWidth, band.count);
    };
    priv->pool->run(static_cast<unsigned>(scaler.targetBands.size()), scale);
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
            kMaxThreads, 1,
            static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                     GST_PARAM_MUTABLE_READY)));

    gst_element_class_set_static_metadata(elementClass, "Bresenham scaler",
                                          "Filter/Converter/Video/Scaler",
                                          "Scales planar 8-bit raw video (GRAY8, planar YUV and "
                                          "RGB) with an integer Bresenham-style scaler, "
                                          "every plane on its own; packed and semi-planar formats "
                                          "(RGB, BGRx, YUY2, NV12, ...) need a "
                                          "videoconvert upstream",
                                          "bresenham-viewer developers");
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
    self->priv = new Private;
}

gboolean bresenhamScaleRegister(GstPlugin* plugin) {
    GST_DEBUG_CATEGORY_INIT(bresenham_scale_debug, "bresenhamscale", 0, "Bresenham scaler");
    return gst_element_register(plugin, "bresenhamscale", GST_RANK_NONE, GST_TYPE_BRESENHAM_SCALE);
}
