// SPDX-License-Identifier: MIT
/**
 * SECTION:element-bresenhamscale
 * @title: bresenhamscale
 *
 * Scales raw video of 8- to 16-bit samples with an integer Bresenham-style scaler: every channel
 * of every plane on
 * its own, at the size its format subsamples it to, read and written in the frames as they lie
 * in memory (any row stride, channels interleaved as the format has them). The samples keep their
 * meaning, so the output states the input's colorimetry and chroma siting.
 *
 * Formats: planar (GRAY8, I420, YV12, Y41B, Y42B, Y444, YUV9, YVU9, A420, GBR, GBRA, RGBP, BGRP),
 * semi-planar (NV12, NV21, NV16, NV61, NV24), packed RGB and YUV (RGB, BGR, RGBx, BGRx, xRGB,
 * xBGR, RGBA, BGRA, ARGB, ABGR, AYUV, VUYA, v308) and packed 4:2:2 (YUY2, YVYU, UYVY, VYUY).
 * 10- to 16-bit: GRAY16, P010_10, P012, P016, I420_10, I420_12, I422_10, I422_12, Y444_10,
 * Y444_12, Y444_16, GBR_10, GBR_12 and Y212 in either byte order (_LE, _BE), Y210, AYUV64 and
 * ARGB64, each sample scaled at its format's own depth. Other deep formats (v210, ...),
 * tiled and compressed ones need videoconvert.
 * Interlaced video with both fields in each frame (interleaved) is scaled field by field; a crop
 * meta's region is scaled from the frame itself.
 *
 * The picture keeps its shape: where downstream fixes only the width or only the height, the other
 * side follows at the input's pixel aspect ratio; where it fixes both, the pixel aspect ratio
 * keeps the display aspect ratio unless downstream fixes that too.
 *
 * ## Example pipelines
 * |[
 * gst-launch-1.0 v4l2src ! bresenhamscale ! video/x-raw,width=1280 ! videoconvert ! autovideosink
 * ]| A camera's YUY2 or NV12 frames, 1280 wide and as high as their shape makes them.
 * |[
 * gst-launch-1.0 filesrc location=movie.mp4 ! decodebin ! bresenhamscale n-threads=0 ! \
 *   video/x-raw,width=3840,height=2160 ! videoconvert ! autovideosink
 * ]| A decoder's NV12 or I420 frames to 4K on one thread per processor.
 */
#include "bresenham_scale.hpp"

#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

#include "caps_negotiation.hpp"
#include "frame_plan.hpp"
#include "picture_region.hpp"
#include "shared_pool.hpp"

GST_DEBUG_CATEGORY(bresenham_scale_debug);
#define GST_CAT_DEFAULT bresenham_scale_debug

namespace {

using gstreamer_scale::FramePlanes;
using gstreamer_scale::Scaler;

constexpr guint kDefaultThreads = 1;
constexpr guint kMaxThreads = 256;

// The documentation block's example pipelines, which gst-inspect-1.0 shows with the metadata
// (the lines after the first indented to its column).
const char kExamples[] =
    "gst-launch-1.0 v4l2src ! bresenhamscale ! video/x-raw,width=1280 ! videoconvert ! "
    "autovideosink\n"
    "                           (a camera's YUY2 or NV12 frames, 1280 wide and as high as their "
    "shape makes them)\n"
    "                           gst-launch-1.0 filesrc location=movie.mp4 ! decodebin ! "
    "bresenhamscale n-threads=0 ! video/x-raw,width=3840,height=2160 ! videoconvert ! "
    "autovideosink\n"
    "                           (a decoder's NV12 or I420 frames to 4K on one thread per "
    "processor)";

}  // namespace

struct GstBresenhamScale {
    GstVideoFilter parent;
};

struct GstBresenhamScaleClass {
    GstVideoFilterClass parent_class;
};

// Constructed in the instance's private memory when the instance is, destroyed in finalize.
struct GstBresenhamScalePrivate {
    guint threads = kDefaultThreads;      // the property, under the object lock
    scaling::ThreadPool* pool = nullptr;  // the shared pool, from start to stop
    std::unique_ptr<Scaler> scaler;       // null in passthrough
    bool warned = false;                  // warnOnce has said something since the caps were set
    // The caps last refused for their size, in and out, so that the refusal is said once.
    GstCaps* refused[2] = {nullptr, nullptr};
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

// The threads a frame is scaled on: the property's, 0 all of the pool's (one per processor this
// process may run on), and never more than the pool holds.
guint threadsOf(gpointer self, const scaling::ThreadPool& pool) {
    GST_OBJECT_LOCK(self);
    const guint threads = privateOf(self)->threads;
    GST_OBJECT_UNLOCK(self);
    return threads > 0 ? std::min(threads, pool.threads()) : pool.threads();
}

void postNoThreads(gpointer self, guint threads, const std::exception& e) {
    GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("Could not start %u threads", threads),
                      ("%s", e.what()));
}

void finalize(GObject* object) {
    GstBresenhamScalePrivate* priv = privateOf(object);
    gst_caps_replace(&priv->refused[0], nullptr);
    gst_caps_replace(&priv->refused[1], nullptr);
    priv->~GstBresenhamScalePrivate();
    G_OBJECT_CLASS(gst_bresenham_scale_parent_class)->finalize(object);
}

// The first element to start makes the shared pool, so frames never start a thread. A worker
// that cannot start is left out of it (the frames run on the threads there are), so only a pool
// that cannot be made at all fails here.
gboolean start(GstBaseTransform* trans) {
    GstBresenhamScale* self = GST_BRESENHAM_SCALE(trans);
    try {
        privateOf(self)->pool = &gstreamer_scale::sharedPool();
    } catch (const std::exception& e) {
        postNoThreads(self, scaling::ThreadPool::processorCount(), e);
        return FALSE;
    }
    return TRUE;
}

gboolean stop(GstBaseTransform* trans) {
    GstBresenhamScalePrivate* priv = privateOf(trans);
    priv->scaler.reset();
    priv->pool = nullptr;
    return TRUE;
}

void postNoMemory(GstBresenhamScale* self, const GstVideoInfo* inInfo,
                  const GstVideoInfo* outInfo) {
    GST_ELEMENT_ERROR(self, RESOURCE, FAILED,
                      ("Not enough memory to scale %dx%d to %dx%d", GST_VIDEO_INFO_WIDTH(inInfo),
                       GST_VIDEO_INFO_HEIGHT(inInfo), GST_VIDEO_INFO_WIDTH(outInfo),
                       GST_VIDEO_INFO_HEIGHT(outInfo)),
                      (nullptr));
}

// Caps the framework cannot make frames of are refused with the element's own error, said once
// although the framework asks again when the next buffer comes.
gboolean setCaps(GstBaseTransform* trans, GstCaps* incaps, GstCaps* outcaps) {
    GstBresenhamScalePrivate* priv = privateOf(trans);
    const bool again = priv->refused[0] && gst_caps_is_equal(priv->refused[0], incaps) &&
                       gst_caps_is_equal(priv->refused[1], outcaps);
    if (!gstreamer_scale::framesFit(GST_ELEMENT(trans), incaps, outcaps, !again)) {
        gst_caps_replace(&priv->refused[0], incaps);
        gst_caps_replace(&priv->refused[1], outcaps);
        return FALSE;
    }
    gst_caps_replace(&priv->refused[0], nullptr);
    gst_caps_replace(&priv->refused[1], nullptr);
    return GST_BASE_TRANSFORM_CLASS(gst_bresenham_scale_parent_class)
        ->set_caps(trans, incaps, outcaps);
}

void postFieldWithoutRows(gpointer self, const GstVideoInfo* inInfo, const GstVideoInfo* outInfo,
                          const std::exception& e) {
    GST_ELEMENT_ERROR(self, STREAM, FORMAT,
                      ("Cannot scale interlaced %dx%d to %dx%d: every field of every plane needs "
                       "a row",
                       GST_VIDEO_INFO_WIDTH(inInfo), GST_VIDEO_INFO_HEIGHT(inInfo),
                       GST_VIDEO_INFO_WIDTH(outInfo), GST_VIDEO_INFO_HEIGHT(outInfo)),
                      ("%s", e.what()));
}

gboolean setInfo(GstVideoFilter* filter, GstCaps*, GstVideoInfo* inInfo, GstCaps*,
                 GstVideoInfo* outInfo) {
    GstBresenhamScale* self = GST_BRESENHAM_SCALE(filter);
    GstBresenhamScalePrivate* priv = privateOf(self);
    priv->scaler.reset();
    priv->warned = false;
    const bool sameSize = GST_VIDEO_INFO_WIDTH(inInfo) == GST_VIDEO_INFO_WIDTH(outInfo) &&
                          GST_VIDEO_INFO_HEIGHT(inInfo) == GST_VIDEO_INFO_HEIGHT(outInfo);
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(filter), sameSize);
    if (sameSize)
        return TRUE;
    try {
        priv->scaler = gstreamer_scale::makeScaler(inInfo, outInfo,
                                                   priv->pool ? threadsOf(self, *priv->pool) : 1);
    } catch (const std::bad_alloc&) {
        postNoMemory(self, inInfo, outInfo);
        return FALSE;
    } catch (const gstreamer_scale::FieldWithoutRows& e) {
        postFieldWithoutRows(self, inInfo, outInfo, e);
        return FALSE;
    }
    GST_DEBUG_OBJECT(self, "%zu images in %zu bands", priv->scaler->images.size(),
                     priv->scaler->bands.size());
    return TRUE;
}

// A frame whose crop meta's region lies partly or wholly outside it, or whose buffer holds fewer
// rows than its fields need: said once per caps.
void warnOnce(GstVideoFilter* filter, GstBuffer* buffer, const char* what) {
    GstBresenhamScalePrivate* priv = privateOf(filter);
    if (priv->warned)
        return;
    priv->warned = true;
    const GstVideoCropMeta* crop = gst_buffer_get_video_crop_meta(buffer);
    GST_ELEMENT_WARNING(
        filter, STREAM, FORMAT, ("%s", what),
        ("crop %ux%u at %u,%u in a frame of %dx%d, a buffer of %" G_GSIZE_FORMAT " bytes",
         crop ? crop->width : 0, crop ? crop->height : 0, crop ? crop->x : 0, crop ? crop->y : 0,
         GST_VIDEO_INFO_WIDTH(&filter->in_info), GST_VIDEO_INFO_HEIGHT(&filter->in_info),
         gst_buffer_get_size(buffer)));
}

GstFlowReturn transformFrame(GstVideoFilter* filter, GstVideoFrame* in, GstVideoFrame* out) {
    GstBresenhamScalePrivate* priv = privateOf(filter);
    if (!priv->scaler || !priv->pool)
        return GST_FLOW_NOT_NEGOTIATED;
    const gstreamer_scale::PictureRegion region =
        gstreamer_scale::pictureRegion(in->buffer, &filter->in_info, &in->info);
    if (region.width == 0) {
        warnOnce(filter, in->buffer, "A frame's crop region lies outside it: the frame is dropped");
        return GST_BASE_TRANSFORM_FLOW_DROPPED;
    }
    if (region.clipped)
        warnOnce(filter, in->buffer,
                 "A frame's crop region reaches outside it: the part inside is scaled");
    const guint threads = threadsOf(filter, *priv->pool);
    try {
        // A crop of another size than the plans were made for (the caps' size, or the crop
        // before): plans for it, kept while the crop keeps its size.
        if (region.width != priv->scaler->sourceWidth ||
            region.height != priv->scaler->sourceHeight) {
            GstVideoInfo regionInfo;
            gst_video_info_set_interlaced_format(&regionInfo,
                                                 GST_VIDEO_INFO_FORMAT(&filter->in_info),
                                                 GST_VIDEO_INFO_INTERLACE_MODE(&filter->in_info),
                                                 guint(region.width), guint(region.height));
            priv->scaler = gstreamer_scale::makeScaler(&regionInfo, &filter->out_info, threads);
        }
        // n-threads changed while playing: the bands cut for the new threads from this frame on.
        if (threads != priv->scaler->threads)
            gstreamer_scale::cutBands(*priv->scaler, threads);
    } catch (const std::bad_alloc&) {
        postNoMemory(GST_BRESENHAM_SCALE(filter), &filter->in_info, &filter->out_info);
        return GST_FLOW_ERROR;
    } catch (const gstreamer_scale::FieldWithoutRows& e) {
        postFieldWithoutRows(filter, &filter->in_info, &filter->out_info, e);
        return GST_FLOW_ERROR;
    }
    Scaler& scaler = *priv->scaler;
    FramePlanes frame{};
    frame.sourceX = region.x;
    frame.sourceY = region.y;
    for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(in); ++p) {
        frame.source[p] = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(in, p));
        frame.sourceStride[p] = GST_VIDEO_FRAME_PLANE_STRIDE(in, p);
        frame.target[p] = static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(out, p));
        frame.targetStride[p] = GST_VIDEO_FRAME_PLANE_STRIDE(out, p);
    }
    gstreamer_scale::frameRows(in, frame.sourceRows);
    gstreamer_scale::frameRows(out, frame.targetRows);
    if (!gstreamer_scale::stridesFit(scaler, frame)) {
        GST_ELEMENT_ERROR(
            filter, STREAM, FORMAT, ("A frame's rows are shorter than its pixels"),
            ("%s, first plane's strides %d in and %d out", GST_VIDEO_INFO_NAME(&in->info),
             GST_VIDEO_FRAME_PLANE_STRIDE(in, 0), GST_VIDEO_FRAME_PLANE_STRIDE(out, 0)));
        return GST_FLOW_ERROR;
    }
    if (!gstreamer_scale::targetsAligned(scaler, frame)) {
        GST_ELEMENT_ERROR(filter, STREAM, FORMAT,
                          ("An output buffer's 16-bit samples lie at odd addresses"),
                          ("%s, first plane's stride %d", GST_VIDEO_INFO_NAME(&out->info),
                           GST_VIDEO_FRAME_PLANE_STRIDE(out, 0)));
        return GST_FLOW_ERROR;
    }
    if (!gstreamer_scale::sourceRowsFit(scaler, frame)) {
        warnOnce(filter, in->buffer,
                 "A frame's buffer holds fewer rows than its fields need: the frame is dropped");
        return GST_BASE_TRANSFORM_FLOW_DROPPED;
    }
    if (!gstreamer_scale::targetRowsFit(scaler, frame)) {
        GST_ELEMENT_ERROR(filter, STREAM, FORMAT,
                          ("An output buffer holds fewer rows than its frame's fields"),
                          ("%s %dx%d, %" G_GSIZE_FORMAT " bytes", GST_VIDEO_INFO_NAME(&out->info),
                           GST_VIDEO_INFO_WIDTH(&out->info), GST_VIDEO_INFO_HEIGHT(&out->info),
                           gst_buffer_get_size(out->buffer)));
        return GST_FLOW_ERROR;
    }
    gstreamer_scale::scaleFrame(scaler, frame, *priv->pool);
    return GST_FLOW_OK;
}

// Upstream may hand over frames with a crop meta in place of cropped copies (videocrop,
// decoders): the element scales the region from the frame itself.
gboolean proposeAllocation(GstBaseTransform* trans, GstQuery* decideQuery, GstQuery* query) {
    if (!GST_BASE_TRANSFORM_CLASS(gst_bresenham_scale_parent_class)
             ->propose_allocation(trans, decideQuery, query))
        return FALSE;
    if (decideQuery &&
        !gst_query_find_allocation_meta(query, GST_VIDEO_CROP_META_API_TYPE, nullptr))
        gst_query_add_allocation_meta(query, GST_VIDEO_CROP_META_API_TYPE, nullptr);
    return TRUE;
}

// The output is the region scaled, a whole frame: the input's crop meta is not carried over.
gboolean transformMeta(GstBaseTransform* trans, GstBuffer* outbuf, GstMeta* meta,
                       GstBuffer* inbuf) {
    if (meta->info->api == GST_VIDEO_CROP_META_API_TYPE)
        return FALSE;
    return GST_BASE_TRANSFORM_CLASS(gst_bresenham_scale_parent_class)
        ->transform_meta(trans, outbuf, meta, inbuf);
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
            "Threads that scale bands of each frame at once (0: one per processor, and never "
            "more), from one pool every element of the process shares; a change while playing "
            "applies from the next frame",
            0, kMaxThreads, kDefaultThreads,
            static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                     GST_PARAM_MUTABLE_PLAYING)));

    gst_element_class_set_static_metadata(
        elementClass, "Bresenham scaler", "Filter/Converter/Video/Scaler",
        "Scales 8- to 16-bit raw video (planar, semi-planar such as NV12 and P010, packed RGB "
        "and YUV, packed 4:2:2 such as YUY2) with an integer Bresenham-style scaler, every "
        "channel on its own at its format's depth, keeping the picture's shape: where downstream "
        "fixes only the width or the height, the other side follows at the input's pixel aspect "
        "ratio. Other packed deep formats (v210, ...), tiled and compressed formats need a "
        "videoconvert upstream",
        "bresenham-viewer developers");
    gst_element_class_add_static_metadata(elementClass, "examples", kExamples);
    GstCaps* caps = gst_caps_from_string(gstreamer_scale::kCaps);
    gst_element_class_add_pad_template(
        elementClass, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
    gst_element_class_add_pad_template(
        elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);

    transformClass->start = start;
    transformClass->stop = stop;
    transformClass->transform_caps = gstreamer_scale::transformCaps;
    transformClass->fixate_caps = gstreamer_scale::fixateCaps;
    transformClass->set_caps = setCaps;
    transformClass->propose_allocation = proposeAllocation;
    transformClass->transform_meta = transformMeta;
    transformClass->src_event = srcEvent;
    filterClass->set_info = setInfo;
    filterClass->transform_frame = transformFrame;
}

static void gst_bresenham_scale_init(GstBresenhamScale* self) {
    new (privateOf(self)) GstBresenhamScalePrivate;
    gst_pad_add_probe(GST_BASE_TRANSFORM_SINK_PAD(self), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
                      gstreamer_scale::refuseUnknownCaps, self, nullptr);
}

gboolean bresenhamScaleRegister(GstPlugin* plugin) {
    GST_DEBUG_CATEGORY_INIT(bresenham_scale_debug, "bresenhamscale", 0, "Bresenham scaler");
    return gst_element_register(plugin, "bresenhamscale", GST_RANK_NONE, GST_TYPE_BRESENHAM_SCALE);
}
