// SPDX-License-Identifier: MIT
#include "caps_negotiation.hpp"

#include <gst/video/video.h>

GST_DEBUG_CATEGORY_EXTERN(bresenham_scale_debug);
#define GST_CAT_DEFAULT bresenham_scale_debug

namespace gstreamer_scale {

const char kCaps[] = GST_VIDEO_CAPS_MAKE("{ " BRESENHAM_SCALE_FORMATS
                                         " }") ", interlace-mode = (string) progressive";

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

}  // namespace gstreamer_scale
