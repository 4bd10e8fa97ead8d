// SPDX-License-Identifier: MIT
#include "caps_negotiation.hpp"

#include <gst/video/video.h>

#include <algorithm>

GST_DEBUG_CATEGORY_EXTERN(bresenham_scale_debug);
#define GST_CAT_DEFAULT bresenham_scale_debug

namespace gstreamer_scale {

const char kCaps[] = GST_VIDEO_CAPS_MAKE(
    "{ " BRESENHAM_SCALE_FORMATS " }") ", interlace-mode = (string) { progressive, interleaved }";

namespace {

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

// a * b / c rounded to the nearest integer (a, b, c positive; 0 otherwise), in the framework's
// 128-bit arithmetic, so no ratio overflows it. May pass G_MAXINT: see sideOrZero and clampSide.
guint64 scaledRounded(gint a, gint64 b, gint64 c) {
    if (a <= 0 || b <= 0 || c <= 0)
        return 0;
    return gst_util_uint64_scale_round(guint64(a), guint64(b), guint64(c));
}

// A computed side that is a size, or 0 where it is none (rounds to 0 or passes G_MAXINT).
gint sideOrZero(guint64 side) {
    return side > guint64(G_MAXINT) ? 0 : static_cast<gint>(side);
}

// The size nearest a computed side: where it rounds to 0 or passes G_MAXINT, the nearest end.
gint clampSide(guint64 side) {
    return static_cast<gint>(std::clamp<guint64>(side, 1, guint64(G_MAXINT)));
}

// The value of field of s nearest to want that s allows (want where s leaves it free).
gint nearestAllowed(const GstStructure* s, const char* field, gint want) {
    const GValue* value = gst_structure_get_value(s, field);
    if (!value)
        return want;
    GstStructure* t = gst_structure_new_empty("allowed");
    gst_structure_set_value(t, field, value);
    gst_structure_fixate_field_nearest_int(t, field, want);
    gint got = want;
    gst_structure_get_int(t, field, &got);
    gst_structure_free(t);
    return got;
}

bool allows(const GstStructure* s, const char* field, gint side) {
    return side > 0 && nearestAllowed(s, field, side) == side;
}

// The input's display aspect ratio, and the sides that keep it at a pixel aspect ratio.
struct Shape {
    gint width = 0, height = 0, parN = 1, parD = 1;
    gint darN = 0, darD = 0;
    bool known = false;

    explicit Shape(const GstStructure* in) {
        gst_structure_get_int(in, "width", &width);
        gst_structure_get_int(in, "height", &height);
        gst_structure_get_fraction(in, "pixel-aspect-ratio", &parN, &parD);
        known = width > 0 && height > 0 && parN > 0 && parD > 0 &&
                gst_util_fraction_multiply(width, height, parN, parD, &darN, &darD);
    }
    // The width that shows height h at the display aspect ratio with pixels of n/d; and the
    // height for width w.
    guint64 widthFor(gint h, gint n, gint d) const {
        return known ? scaledRounded(h, gint64{darN} * d, gint64{darD} * n) : 0;
    }
    guint64 heightFor(gint w, gint n, gint d) const {
        return known ? scaledRounded(w, gint64{darD} * n, gint64{darN} * d) : 0;
    }
};

}  // namespace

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

// The display aspect ratio is the input's wherever downstream leaves anything open: only a
// downstream that fixes width, height and pixel aspect ratio gets its picture stretched.
// - Width and height fixed: the pixel aspect ratio, if open, is the one that keeps it.
// - One side fixed: the other side follows at the input's pixel aspect ratio (or the one
//   downstream fixed); where downstream does not allow that side, the nearest side it allows,
//   with the pixel aspect ratio, if open, chosen to keep the display aspect ratio.
// - Neither fixed: the input's height, else its width, with the other side that keeps the
//   display aspect ratio (so a downstream that allows any size gets the input's and nothing is
//   scaled); else the largest size downstream allows that keeps it. Only where none does, the
//   size nearest the input's, with the pixel aspect ratio, if open, that keeps the display
//   aspect ratio (else the allowed size whose shape is nearest).
// The pixels stay of the input's aspect ratio wherever a size allows it, rather than a size
// being filled with pixels of another: most sinks and encoders show pixels square.
GstCaps* fixateCaps(GstBaseTransform* trans, GstPadDirection, GstCaps* caps, GstCaps* othercaps) {
    othercaps = gst_caps_make_writable(gst_caps_truncate(othercaps));
    const Shape from(gst_caps_get_structure(caps, 0));
    GstStructure* out = gst_caps_get_structure(othercaps, 0);

    const GValue* parValue = gst_structure_get_value(out, "pixel-aspect-ratio");
    // No field downstream means square pixels, and the caps keep having none.
    const bool parOpen = parValue && !gst_value_is_fixed(parValue);
    gint parN = 1, parD = 1;
    if (parValue && !parOpen) {
        parN = gst_value_get_fraction_numerator(parValue);
        parD = gst_value_get_fraction_denominator(parValue);
    }
    if (parOpen) {  // the sizes are worked out for the allowed ratio nearest the input's
        GstStructure* t = gst_structure_new_empty("allowed");
        gst_structure_set_value(t, "pixel-aspect-ratio", parValue);
        gst_structure_fixate_field_nearest_fraction(t, "pixel-aspect-ratio", from.parN, from.parD);
        gst_structure_get_fraction(t, "pixel-aspect-ratio", &parN, &parD);
        gst_structure_free(t);
    }
    const GValue* wValue = gst_structure_get_value(out, "width");
    const GValue* hValue = gst_structure_get_value(out, "height");
    const bool wFixed = wValue && gst_value_is_fixed(wValue);
    const bool hFixed = hValue && gst_value_is_fixed(hValue);

    // w x h, with the pixel aspect ratio, if open, that shows it at the input's display aspect
    // ratio (or, where keep, the one the sizes were worked out for).
    auto settle = [&](gint w, gint h, bool keep) {
        gst_structure_set(out, "width", G_TYPE_INT, w, "height", G_TYPE_INT, h, nullptr);
        if (!parOpen)
            return;
        gint n = parN, d = parD;
        if (!keep && from.known)
            gst_util_fraction_multiply(from.darN, from.darD, h, w, &n, &d);
        gst_structure_fixate_field_nearest_fraction(out, "pixel-aspect-ratio", n, d);
    };

    if (wFixed && hFixed) {
        gint w = 0, h = 0;
        gst_structure_get_int(out, "width", &w);
        gst_structure_get_int(out, "height", &h);
        settle(w, h, false);
    } else if (wFixed || hFixed) {
        gint fixed = 0;
        gst_structure_get_int(out, wFixed ? "width" : "height", &fixed);
        const guint64 want =
            wFixed ? from.heightFor(fixed, parN, parD) : from.widthFor(fixed, parN, parD);
        const gint side = nearestAllowed(out, wFixed ? "height" : "width", clampSide(want));
        settle(wFixed ? fixed : side, wFixed ? side : fixed, guint64(side) == want);
    } else {
        const gint wMax = nearestAllowed(out, "width", G_MAXINT);
        const gint hMax = nearestAllowed(out, "height", G_MAXINT);
        const gint hForInput = sideOrZero(from.heightFor(from.width, parN, parD));
        const gint wForInput = sideOrZero(from.widthFor(from.height, parN, parD));
        const gint hForMax = sideOrZero(from.heightFor(wMax, parN, parD));
        const gint wForMax = sideOrZero(from.widthFor(hMax, parN, parD));
        if (allows(out, "height", from.height) && allows(out, "width", wForInput)) {
            settle(wForInput, from.height, true);
        } else if (allows(out, "width", from.width) && allows(out, "height", hForInput)) {
            settle(from.width, hForInput, true);
        } else if (allows(out, "height", hForMax) &&
                   !(allows(out, "width", wForMax) &&
                     gint64{wForMax} * hMax > gint64{wMax} * hForMax)) {
            settle(wMax, hForMax, true);  // as wide as allowed
        } else if (allows(out, "width", wForMax)) {
            settle(wForMax, hMax, true);  // as high as allowed
        } else if (parOpen) {
            settle(nearestAllowed(out, "width", from.width),
                   nearestAllowed(out, "height", from.height), false);
        } else {
            // Too narrow for the shape (the height it needs at the least width passes the
            // greatest height), or too wide: the corner of the allowed sizes nearest it.
            const gint wMin = nearestAllowed(out, "width", 1);
            const bool narrow = from.heightFor(wMin, parN, parD) > guint64(hMax);
            settle(narrow ? wMin : wMax, narrow ? hMax : nearestAllowed(out, "height", 1), true);
        }
    }
    GST_DEBUG_OBJECT(trans, "fixated to %" GST_PTR_FORMAT, static_cast<void*>(othercaps));
    return gst_caps_fixate(othercaps);
}

// Caps the templates do not take (another format, interlacing): the element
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
        const gchar* interlace = s ? gst_structure_get_string(s, "interlace-mode") : nullptr;
        gchar* text = gst_caps_to_string(caps);
        GST_ELEMENT_ERROR(element, STREAM, FORMAT,
                          ("%s cannot scale %s%s%s%s%s: it takes progressive or interleaved "
                           "raw video in the formats " BRESENHAM_SCALE_FORMATS
                           " (other formats, tiled and compressed ones need videoconvert "
                           "in front; fields in frames of their own or mixed with progressive "
                           "frames are not taken)",
                           GST_ELEMENT_NAME(element), s ? gst_structure_get_name(s) : "no caps",
                           format ? " format " : "", format ? format : "",
                           interlace ? " interlace-mode " : "", interlace ? interlace : ""),
                          ("refused caps %s", text));
        g_free(text);
    }
    gst_caps_unref(templateCaps);
    return GST_PAD_PROBE_OK;
}

bool framesFit(GstElement* element, GstCaps* incaps, GstCaps* outcaps, bool post) {
    GstCaps* sides[2] = {incaps, outcaps};
    for (GstCaps* side : sides) {
        GstVideoInfo info;
        const GstStructure* s = gst_caps_get_size(side) ? gst_caps_get_structure(side, 0) : nullptr;
        gint w = 0, h = 0;
        if (!s || gst_video_info_from_caps(&info, side) || !gst_structure_get_int(s, "width", &w) ||
            !gst_structure_get_int(s, "height", &h))
            continue;  // a frame the framework can lay out, or caps it refuses for another cause
        if (!post)
            return false;
        const gchar* format = gst_structure_get_string(s, "format");
        GST_ELEMENT_ERROR(
            element, CORE, NEGOTIATION,
            ("%s cannot scale %s frames of %dx%d: GStreamer cannot lay out frames that large",
             GST_ELEMENT_NAME(element), format ? format : "raw", w, h),
            ("%s caps %" GST_PTR_FORMAT, side == incaps ? "input" : "output",
             static_cast<void*>(side)));
        return false;
    }
    return true;
}

}  // namespace gstreamer_scale
