// SPDX-License-Identifier: MIT
// bresenhamscale in real pipelines: frames from videotestsrc through the element, caught on both
// of its pads, and every output plane compared byte for byte with scalePlane of the input plane.
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>
#include <scaling/scaling.hpp>

#include "bresenham_scale.hpp"
#include "named_threads.hpp"
#include "shared_pool.hpp"
#include "support/variant_switch.hpp"

namespace {

// Where each channel of a format lies, written out here rather than taken from GStreamer, so that
// a channel scaled at the wrong size or read from the wrong bytes shows: its plane, its first
// byte in a pixel, the bytes from one of its samples to the next, and its subsampling as a power
// of two across and down. Padding and alpha bytes are channels too.
struct Channel {
    int plane;
    int offset;
    int step;
    int across;
    int down;
};

// A sample is `bytes` bytes: one for the 8-bit formats, else a 16-bit word in the byte order given,
// whose value of the format's depth starts at bit `shift` (P010's 10 bits are its words' high
// bits), the bits below it kept at zero.
struct Format {
    const char* name;
    std::vector<Channel> channels;
    int bytes = 1;
    int shift = 0;
    bool bigEndian = false;
};

// Planes of one sample (of `bytes` bytes) per pixel, each subsampled as given.
std::vector<Channel> planar(std::vector<std::pair<int, int>> subsampling, int bytes = 1) {
    std::vector<Channel> channels;
    for (std::size_t p = 0; p < subsampling.size(); ++p)
        channels.push_back({int(p), 0, bytes, subsampling[p].first, subsampling[p].second});
    return channels;
}

// One plane of pixels of n interleaved samples.
std::vector<Channel> packed(int n, int bytes = 1) {
    std::vector<Channel> channels;
    for (int c = 0; c < n; ++c)
        channels.push_back({0, c * bytes, n * bytes, 0, 0});
    return channels;
}

// Luma, then a plane of chroma pairs subsampled as given.
std::vector<Channel> semiPlanar(int across, int down, int bytes = 1) {
    return {
        {0, 0, bytes, 0, 0}, {1, 0, 2 * bytes, across, down}, {1, bytes, 2 * bytes, across, down}};
}

// Macropixels of two luma samples and one of each chroma: which of its four samples are the first
// luma and the chroma.
std::vector<Channel> packed422(int luma, int u, int v, int bytes = 1) {
    return {{0, luma * bytes, 2 * bytes, 0, 0},
            {0, u * bytes, 4 * bytes, 1, 0},
            {0, v * bytes, 4 * bytes, 1, 0}};
}

// The three planes of 4:2:0, 4:2:2 and 4:4:4.
const std::vector<std::pair<int, int>> k420 = {{0, 0}, {1, 1}, {1, 1}};
const std::vector<std::pair<int, int>> k422 = {{0, 0}, {1, 0}, {1, 0}};
const std::vector<std::pair<int, int>> k444 = {{0, 0}, {0, 0}, {0, 0}};

const std::vector<Format>& formats() {
    static const std::vector<Format> all = {
        {"GRAY8", planar({{0, 0}})},
        {"I420", planar({{0, 0}, {1, 1}, {1, 1}})},
        {"YV12", planar({{0, 0}, {1, 1}, {1, 1}})},
        {"Y41B", planar({{0, 0}, {2, 0}, {2, 0}})},
        {"Y42B", planar({{0, 0}, {1, 0}, {1, 0}})},
        {"Y444", planar({{0, 0}, {0, 0}, {0, 0}})},
        {"YUV9", planar({{0, 0}, {2, 2}, {2, 2}})},
        {"YVU9", planar({{0, 0}, {2, 2}, {2, 2}})},
        {"A420", planar({{0, 0}, {1, 1}, {1, 1}, {0, 0}})},
        {"GBR", planar({{0, 0}, {0, 0}, {0, 0}})},
        {"GBRA", planar({{0, 0}, {0, 0}, {0, 0}, {0, 0}})},
        {"RGBP", planar({{0, 0}, {0, 0}, {0, 0}})},
        {"BGRP", planar({{0, 0}, {0, 0}, {0, 0}})},
        {"NV12", semiPlanar(1, 1)},
        {"NV21", semiPlanar(1, 1)},
        {"NV16", semiPlanar(1, 0)},
        {"NV61", semiPlanar(1, 0)},
        {"NV24", semiPlanar(0, 0)},
        {"RGB", packed(3)},
        {"BGR", packed(3)},
        {"v308", packed(3)},
        {"RGBx", packed(4)},
        {"BGRx", packed(4)},
        {"xRGB", packed(4)},
        {"xBGR", packed(4)},
        {"RGBA", packed(4)},
        {"BGRA", packed(4)},
        {"ARGB", packed(4)},
        {"ABGR", packed(4)},
        {"AYUV", packed(4)},
        {"VUYA", packed(4)},
        {"YUY2", packed422(0, 1, 3)},
        {"YVYU", packed422(0, 3, 1)},
        {"UYVY", packed422(1, 0, 2)},
        {"VYUY", packed422(1, 2, 0)},
        {"GRAY16_LE", planar({{0, 0}}, 2), 2},
        {"GRAY16_BE", planar({{0, 0}}, 2), 2, 0, true},
        {"P010_10LE", semiPlanar(1, 1, 2), 2, 6},
        {"P012_LE", semiPlanar(1, 1, 2), 2, 4},
        {"P016_LE", semiPlanar(1, 1, 2), 2},
        {"I420_10LE", planar(k420, 2), 2},
        {"I420_12LE", planar(k420, 2), 2},
        {"I422_10LE", planar(k422, 2), 2},
        {"I422_12LE", planar(k422, 2), 2},
        {"Y444_10LE", planar(k444, 2), 2},
        {"Y444_12LE", planar(k444, 2), 2},
        {"Y444_16LE", planar(k444, 2), 2},
        {"GBR_10LE", planar(k444, 2), 2},
        {"GBR_12LE", planar(k444, 2), 2},
        {"Y210", packed422(0, 1, 3, 2), 2, 6},
        {"Y212_LE", packed422(0, 1, 3, 2), 2, 4},
        {"AYUV64", packed(4, 2), 2},
        {"ARGB64", packed(4, 2), 2},
        {"P010_10BE", semiPlanar(1, 1, 2), 2, 6, true},
        {"P012_BE", semiPlanar(1, 1, 2), 2, 4, true},
        {"P016_BE", semiPlanar(1, 1, 2), 2, 0, true},
        {"I420_10BE", planar(k420, 2), 2, 0, true},
        {"I420_12BE", planar(k420, 2), 2, 0, true},
        {"I422_10BE", planar(k422, 2), 2, 0, true},
        {"I422_12BE", planar(k422, 2), 2, 0, true},
        {"Y444_10BE", planar(k444, 2), 2, 0, true},
        {"Y444_12BE", planar(k444, 2), 2, 0, true},
        {"Y444_16BE", planar(k444, 2), 2, 0, true},
        {"GBR_10BE", planar(k444, 2), 2, 0, true},
        {"GBR_12BE", planar(k444, 2), 2, 0, true},
        {"Y212_BE", packed422(0, 1, 3, 2), 2, 4, true},
    };
    return all;
}

const Format& formatNamed(const std::string& name) {
    for (const Format& f : formats())
        if (name == f.name)
            return f;
    ADD_FAILURE() << "no such format in the table: " << name;
    return formats().front();
}

std::int32_t planeLength(std::int32_t length, int shift) {
    return (length + (1 << shift) - 1) >> shift;
}

// The rows of a channel subsampled by 2^down of a frame of height rows: of interleaved fields,
// each field's rows subsampled on their own (GStreamer's layout of interlaced 4:2:0 and 4:1:0).
std::int32_t planeRows(std::int32_t height, int down, bool interleaved) {
    if (!interleaved)
        return planeLength(height, down);
    return planeLength((height + 1) / 2, down) + planeLength(height / 2, down);
}

// One frame as it passed a pad: its picture's size, each channel of the picture as a gap-free
// plane, and its rows' strides. The picture is the region its crop meta names, where it has one
// (clipped to the frame: a crop's channels start at the sample covering its first pixel and are
// as wide as a frame of its size has them), else the frame.
struct Frame {
    std::string format;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool cropped = false;              // had a crop meta
    bool interleaved = false;          // of interleaved fields
    const GstMemory* block = nullptr;  // its buffer's first memory
    std::string caps;
    const void* memory = nullptr;  // where its first plane was
    // Each sample as it lies, a 16-bit format's words read in its byte order.
    std::vector<std::vector<std::uint16_t>> channels;
    std::vector<int> strides;  // of each plane
};

Frame copyFrame(GstPad* pad, GstBuffer* buffer) {
    Frame frame;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    GstVideoInfo info;
    const bool known = caps && gst_video_info_from_caps(&info, caps);
    if (caps) {
        gchar* text = gst_caps_to_string(caps);
        frame.caps = text;
        g_free(text);
        gst_caps_unref(caps);
    }
    if (!known) {
        ADD_FAILURE() << "a buffer without video caps";
        return frame;
    }
    frame.format = GST_VIDEO_INFO_NAME(&info);
    frame.interleaved =
        GST_VIDEO_INFO_INTERLACE_MODE(&info) == GST_VIDEO_INTERLACE_MODE_INTERLEAVED;
    frame.width = GST_VIDEO_INFO_WIDTH(&info);
    frame.height = GST_VIDEO_INFO_HEIGHT(&info);
    GstVideoFrame mapped;
    if (!gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ)) {
        ADD_FAILURE() << "a buffer that cannot be mapped";
        return frame;
    }
    std::int64_t x = 0, y = 0;
    if (const GstVideoCropMeta* crop = gst_buffer_get_video_crop_meta(buffer)) {
        frame.cropped = true;
        x = crop->x;
        y = crop->y;
        const std::int64_t w = GST_VIDEO_FRAME_WIDTH(&mapped), h = GST_VIDEO_FRAME_HEIGHT(&mapped);
        frame.width = std::int32_t(std::max<std::int64_t>(0, std::min(x + crop->width, w) - x));
        frame.height = std::int32_t(std::max<std::int64_t>(0, std::min(y + crop->height, h) - y));
    }
    frame.memory = GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0);
    frame.block = gst_buffer_peek_memory(buffer, 0);
    for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(&mapped); ++p)
        frame.strides.push_back(GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, p));
    const Format& format = formatNamed(frame.format);
    for (const Channel& c : format.channels) {
        const std::int32_t w = planeLength(frame.width, c.across);
        const std::int32_t h = planeRows(frame.height, c.down, frame.interleaved);
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, c.plane);
        const std::int64_t first = (x >> c.across) * c.step;  // the sample covering pixel x
        const auto* data =
            static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, c.plane)) + first;
        // The frame's row of the picture's row r. Subsampled rows of interleaved fields
        // alternate between the fields, a row of each field for every 2 << c.down rows (as
        // GStreamer's interlaced 4:2:0 and 4:1:0 lay them out).
        auto frameRow = [&](std::int64_t r) {
            if (!frame.interleaved)
                return (y >> c.down) + r;
            const std::int64_t fieldRow = y + (r & 1);  // the picture's first row in r's field
            return ((fieldRow >> (c.down + 1)) << 1) + (fieldRow & 1) + (r & ~std::int64_t{1});
        };
        auto sample = [&format](const std::uint8_t* at) {
            if (format.bytes == 1)
                return std::uint16_t(at[0]);
            return std::uint16_t(format.bigEndian ? at[0] << 8 | at[1] : at[1] << 8 | at[0]);
        };
        std::vector<std::uint16_t> plane;
        plane.reserve(std::size_t(w) * std::size_t(h));
        for (std::int32_t r = 0; r < h; ++r)
            for (std::int32_t x = 0; x < w; ++x)
                plane.push_back(sample(data + frameRow(r) * stride + c.offset + x * c.step));
        frame.channels.push_back(std::move(plane));
    }
    gst_video_frame_unmap(&mapped);
    return frame;
}

// Frames caught on the element's two pads, in order.
struct Catch {
    std::mutex mutex;
    std::vector<Frame> in;
    std::vector<Frame> out;

    // Adds the buffer passing pad to frames; how many frames there are now.
    std::size_t keep(std::vector<Frame>& frames, GstPad* pad, GstPadProbeInfo* info) {
        Frame f = copyFrame(pad, GST_PAD_PROBE_INFO_BUFFER(info));
        std::lock_guard<std::mutex> lock(mutex);
        frames.push_back(std::move(f));
        return frames.size();
    }
};

struct Outcome {
    bool eos = false;
    GError* error = nullptr;  // the first error on the bus
    std::string debug;        // its details
    std::vector<std::string> warnings;
    ~Outcome() {
        if (error)
            g_error_free(error);
    }
};

// Plays pipeline to its end or to its first error, for a minute at most, keeping the warnings.
void play(GstElement* pipeline, Outcome& outcome) {
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstMessage* message = nullptr;
    for (;;) {
        message = gst_bus_timed_pop_filtered(
            bus, 60 * GST_SECOND,
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_WARNING));
        if (!message || GST_MESSAGE_TYPE(message) != GST_MESSAGE_WARNING)
            break;
        GError* warning = nullptr;
        gst_message_parse_warning(message, &warning, nullptr);
        outcome.warnings.push_back(warning->message);
        g_error_free(warning);
        gst_message_unref(message);
    }
    if (message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        gchar* debug = nullptr;
        gst_message_parse_error(message, &outcome.error, &debug);
        if (debug)
            outcome.debug = debug;
        g_free(debug);
    } else if (message) {
        outcome.eos = true;
    }
    if (message)
        gst_message_unref(message);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
}

GstElement* parse(const std::string& description) {
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (error) {
        ADD_FAILURE() << description << ": " << error->message;
        g_error_free(error);
    }
    return pipeline;
}

// Plays description, whose element "scale" is bresenhamscale, catching what passes it; onOutput,
// where given, is called in the streaming thread after each output frame with the count so far,
// and beforePlay with the pipeline before it plays.
void playCaught(const std::string& description, Catch& caught,
                void (*onOutput)(GstElement*, Catch&, std::size_t) = nullptr,
                const std::function<void(GstElement*)>& beforePlay = nullptr,
                std::vector<std::string>* warnings = nullptr) {
    GstElement* pipeline = parse(description);
    ASSERT_NE(pipeline, nullptr);
    if (beforePlay)
        beforePlay(pipeline);
    GstElement* scale = gst_bin_get_by_name(GST_BIN(pipeline), "scale");
    ASSERT_NE(scale, nullptr);
    GstPad* sink = gst_element_get_static_pad(scale, "sink");
    GstPad* src = gst_element_get_static_pad(scale, "src");
    gst_pad_add_probe(
        sink, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad* pad, GstPadProbeInfo* info, gpointer data) {
            auto* c = static_cast<Catch*>(data);
            c->keep(c->in, pad, info);
            return GST_PAD_PROBE_OK;
        },
        &caught, nullptr);
    struct Hook {
        Catch* caught;
        GstElement* pipeline;
        void (*onOutput)(GstElement*, Catch&, std::size_t);
    } hook{&caught, pipeline, onOutput};
    gst_pad_add_probe(
        src, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad* pad, GstPadProbeInfo* info, gpointer data) {
            auto* h = static_cast<Hook*>(data);
            const std::size_t frames = h->caught->keep(h->caught->out, pad, info);
            if (h->onOutput)
                h->onOutput(h->pipeline, *h->caught, frames);
            return GST_PAD_PROBE_OK;
        },
        &hook, nullptr);
    Outcome outcome;
    play(pipeline, outcome);
    EXPECT_TRUE(outcome.eos) << description << ": "
                             << (outcome.error ? outcome.error->message : "no end");
    if (warnings)
        *warnings = outcome.warnings;
    gst_object_unref(sink);
    gst_object_unref(src);
    gst_object_unref(scale);
    gst_object_unref(pipeline);
}

template <typename Sample>
std::vector<Sample> scaledPlane(const std::vector<Sample>& plane, std::int32_t sw, std::int32_t sh,
                                std::int32_t tw, std::int32_t th) {
    std::vector<Sample> scaled(std::size_t(tw) * std::size_t(th));
    scaling::scalePlane(scaled.data(), plane.data(), sw, sh, tw, th, 0.5f);
    return scaled;
}

// A plane of interleaved fields scaled field by field: its even rows scaled to the target's even
// rows, its odd rows to its odd rows.
template <typename Sample>
std::vector<Sample> scaledFields(const std::vector<Sample>& plane, std::int32_t sw, std::int32_t sh,
                                 std::int32_t tw, std::int32_t th) {
    std::vector<Sample> scaled(std::size_t(tw) * std::size_t(th));
    for (std::int32_t field = 0; field < 2; ++field) {
        const std::int32_t fieldSource = (sh - field + 1) / 2, fieldTarget = (th - field + 1) / 2;
        if (fieldTarget == 0)
            continue;
        std::vector<Sample> rows;
        for (std::int32_t r = field; r < sh; r += 2)
            rows.insert(rows.end(), plane.begin() + std::ptrdiff_t(r) * sw,
                        plane.begin() + std::ptrdiff_t(r + 1) * sw);
        const std::vector<Sample> fieldScaled = scaledPlane(rows, sw, fieldSource, tw, fieldTarget);
        for (std::int32_t r = 0; r < fieldTarget; ++r)
            std::copy_n(fieldScaled.begin() + std::ptrdiff_t(r) * tw, tw,
                        scaled.begin() + std::ptrdiff_t(2 * r + field) * tw);
    }
    return scaled;
}

// A channel of samples as they lie scaled as its format's reading has it: 8-bit samples by the
// 8-bit scalePlane; 16-bit ones at the format's depth (shifted down), by the 16-bit one, and
// shifted back up, so the bits below the value are zero.
std::vector<std::uint16_t> scaledChannel(const Format& format, const std::vector<std::uint16_t>& in,
                                         bool interleaved, std::int32_t sw, std::int32_t sh,
                                         std::int32_t tw, std::int32_t th) {
    if (format.bytes == 1) {
        const std::vector<std::uint8_t> bytes(in.begin(), in.end());
        const std::vector<std::uint8_t> scaled =
            interleaved ? scaledFields(bytes, sw, sh, tw, th) : scaledPlane(bytes, sw, sh, tw, th);
        return {scaled.begin(), scaled.end()};
    }
    std::vector<std::uint16_t> values(in.size());
    std::transform(in.begin(), in.end(), values.begin(),
                   [&format](std::uint16_t v) { return std::uint16_t(v >> format.shift); });
    std::vector<std::uint16_t> out =
        interleaved ? scaledFields(values, sw, sh, tw, th) : scaledPlane(values, sw, sh, tw, th);
    for (std::uint16_t& v : out)
        v = std::uint16_t(v << format.shift);
    return out;
}

// Every output frame against scalePlane of the input frame it came from, channel by channel
// (field by field for interleaved video), and the bits a 16-bit format keeps at zero zero.
void expectScaledChannels(const Catch& caught, const std::string& what) {
    ASSERT_EQ(caught.in.size(), caught.out.size()) << what;
    for (std::size_t i = 0; i < caught.in.size(); ++i) {
        const Frame& in = caught.in[i];
        const Frame& out = caught.out[i];
        ASSERT_EQ(in.format, out.format) << what;
        const Format& format = formatNamed(in.format);
        ASSERT_EQ(in.channels.size(), format.channels.size());
        ASSERT_EQ(out.channels.size(), format.channels.size());
        // The reference, whatever variant the element ran on.
        const testsupport::ScopedVariant reference("plain");
        ASSERT_TRUE(reference);
        for (std::size_t c = 0; c < format.channels.size(); ++c) {
            const std::int32_t sw = planeLength(in.width, format.channels[c].across);
            const std::int32_t sh = planeRows(in.height, format.channels[c].down, in.interleaved);
            const std::int32_t tw = planeLength(out.width, format.channels[c].across);
            const std::int32_t th = planeRows(out.height, format.channels[c].down, out.interleaved);
            const std::vector<std::uint16_t> expected =
                scaledChannel(format, in.channels[c], in.interleaved, sw, sh, tw, th);
            const std::uint16_t lowBits = std::uint16_t((1u << format.shift) - 1);
            const auto set =
                std::find_if(out.channels[c].begin(), out.channels[c].end(),
                             [lowBits](std::uint16_t v) { return (v & lowBits) != 0; });
            ASSERT_TRUE(set == out.channels[c].end())
                << what << ": frame " << i << ", channel " << c << ": sample "
                << (set - out.channels[c].begin()) << " is " << *set << ", its low " << format.shift
                << " bits not zero";
            ASSERT_EQ(out.channels[c].size(), expected.size())
                << what << ": frame " << i << ", channel " << c;
            const auto [got, want] =
                std::mismatch(out.channels[c].begin(), out.channels[c].end(), expected.begin());
            ASSERT_TRUE(got == out.channels[c].end())
                << what << ": frame " << i << ", channel " << c << ", " << sw << "x" << sh << " to "
                << tw << "x" << th << ": sample " << (got - out.channels[c].begin()) << " is "
                << int(*got) << ", not " << int(*want);
        }
    }
}

// Plays description and expects frames output frames of width x height, each one exact.
void expectScaled(const std::string& description, Catch& caught, std::size_t frames,
                  std::int32_t width, std::int32_t height) {
    playCaught(description, caught);
    ASSERT_EQ(caught.out.size(), frames) << description;
    for (const Frame& frame : caught.out) {
        EXPECT_EQ(frame.width, width) << description;
        EXPECT_EQ(frame.height, height) << description;
    }
    expectScaledChannels(caught, description);
}

struct SizeCase {
    std::int32_t fromWidth, fromHeight, toWidth, toHeight;
};

// Up and down, odd sizes, sides of 1 and 2, widths that are not a multiple of 4 (so the frames'
// rows are padded on both sides), and the input's own size (passthrough).
const SizeCase kSizes[] = {
    {64, 48, 96, 72},  {64, 48, 32, 24}, {64, 48, 63, 17}, {64, 48, 1, 1},   {64, 48, 2, 3},
    {64, 48, 130, 49}, {64, 48, 64, 48}, {37, 23, 55, 35}, {37, 23, 18, 11}, {37, 23, 1, 1},
    {37, 23, 2, 3},    {1, 1, 5, 3},     {2, 3, 1, 1},     {2, 3, 37, 29},   {101, 7, 13, 61},
};

struct ExactCase {
    const char* format;
    unsigned threads;
};

void PrintTo(const ExactCase& c, std::ostream* os) {
    *os << c.format << ", n-threads=" << c.threads;
}

class EveryFormat : public testing::TestWithParam<ExactCase> {};

TEST_P(EveryFormat, EachChannelEqualsScalePlaneOfThatInputChannel) {
    const ExactCase& c = GetParam();
    for (const char* pattern : {"snow", "smpte", "ball", "circular"}) {
        for (const SizeCase& s : kSizes) {
            char description[512];
            std::snprintf(description, sizeof description,
                          "videotestsrc pattern=%s num-buffers=2 ! "
                          "video/x-raw,format=%s,width=%d,height=%d ! "
                          "bresenhamscale name=scale n-threads=%u ! video/x-raw,width=%d,height=%d "
                          "! fakesink",
                          pattern, c.format, s.fromWidth, s.fromHeight, c.threads, s.toWidth,
                          s.toHeight);
            Catch caught;
            ASSERT_NO_FATAL_FAILURE(expectScaled(description, caught, 2, s.toWidth, s.toHeight));
        }
    }
}

std::vector<ExactCase> exactCases() {
    std::vector<ExactCase> cases;
    for (const Format& f : formats())
        for (unsigned threads : {1u, 4u})
            cases.push_back({f.name, threads});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, testing::ValuesIn(exactCases()),
                         [](const testing::TestParamInfo<ExactCase>& info) {
                             return std::string(info.param.format) + "_threads" +
                                    std::to_string(info.param.threads);
                         });

// The element on every variant this processor runs, a format of each family (planar 4:2:0 and
// 4:4:4, semi-planar, packed 4:2:2, packed of 1, 3 and 4 channels, 16-bit ones in place and
// staged), against the plain scaler.
TEST(EveryVariant, EachFamilyEqualsThePlainScaler) {
    for (const auto& variant : scaling::detail::availableVariants()) {
        const testsupport::ScopedVariant chosen(variant.name);
        ASSERT_TRUE(chosen) << variant.name;
        for (const char* format : {"I420", "Y444", "NV12", "YUY2", "GRAY8", "RGB", "BGRx",
                                   "I420_10LE", "P010_10LE", "Y210"}) {
            for (const SizeCase& s : kSizes) {
                for (unsigned threads : {1u, 4u}) {
                    char description[512];
                    std::snprintf(
                        description, sizeof description,
                        "videotestsrc pattern=snow num-buffers=1 ! "
                        "video/x-raw,format=%s,width=%d,height=%d ! "
                        "bresenhamscale name=scale n-threads=%u ! video/x-raw,width=%d,height=%d "
                        "! fakesink",
                        format, s.fromWidth, s.fromHeight, threads, s.toWidth, s.toHeight);
                    Catch caught;
                    SCOPED_TRACE(std::string(variant.name));
                    ASSERT_NO_FATAL_FAILURE(
                        expectScaled(description, caught, 1, s.toWidth, s.toHeight));
                }
            }
        }
    }
}

// At the input's own size the element hands on the input buffers themselves; at another it writes
// buffers of its own.
TEST(Passthrough, OnlyAtTheInputSize) {
    for (const char* output : {"width=64,height=48", "width=64,height=47"}) {
        const bool same = std::string(output) == "width=64,height=48";
        Catch caught;
        playCaught(std::string("videotestsrc num-buffers=3 ! "
                               "video/x-raw,format=I420,width=64,height=48 ! "
                               "bresenhamscale name=scale ! video/x-raw,") +
                       output + " ! fakesink",
                   caught);
        ASSERT_EQ(caught.out.size(), 3u) << output;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(caught.in[i].memory == caught.out[i].memory, same)
                << output << ", frame " << i;
    }
}

// Bands on several threads make the same bytes as one thread, on frames big enough for the
// element to wake every thread and for each to get rows of its own in every plane.
TEST(Threads, SeveralThreadsMakeTheBytesOfOne) {
    for (const char* format : {"I420", "NV12", "YUY2", "BGRx"}) {
        std::vector<Frame> outputs[2];
        const unsigned threads[2] = {1, 6};
        for (int i = 0; i < 2; ++i) {
            char description[512];
            std::snprintf(description, sizeof description,
                          "videotestsrc pattern=snow num-buffers=3 ! "
                          "video/x-raw,format=%s,width=1281,height=723 ! "
                          "bresenhamscale name=scale n-threads=%u ! "
                          "video/x-raw,width=1921,height=1083 ! fakesink",
                          format, threads[i]);
            Catch caught;
            playCaught(description, caught);
            expectScaledChannels(caught, description);
            outputs[i] = std::move(caught.out);
        }
        ASSERT_EQ(outputs[0].size(), 3u) << format;
        ASSERT_EQ(outputs[1].size(), 3u) << format;
        // snow is the same sequence in every run, so the outputs themselves must agree.
        for (std::size_t f = 0; f < 3; ++f)
            EXPECT_EQ(outputs[0][f].channels, outputs[1][f].channels) << format << ", frame " << f;
    }
}

// The workers of the pool every element of the process shares, by the name the element gives
// them.
int poolWorkers() {
    return namedThreads(gstreamer_scale::kThreadName);
}

// The bands of the element's frames as its trace tells which thread scaled which band: per frame,
// how many bands, on how many threads, and whether on the streaming thread alone. The trace is on
// while one lives, and GStreamer's own printing of it off.
class BandTrace {
  public:
    struct Frame {
        std::size_t bands;
        std::size_t threads;
        bool streamingAlone;
        bool operator==(const Frame& o) const {
            return bands == o.bands && threads == o.threads && streamingAlone == o.streamingAlone;
        }
    };

    BandTrace() {
        gst_debug_remove_log_function(gst_debug_log_default);
        gst_debug_add_log_function(&BandTrace::log, this, nullptr);
        gst_debug_set_threshold_for_name("bresenhamscale", GST_LEVEL_TRACE);
    }
    ~BandTrace() {
        gst_debug_unset_threshold_for_name("bresenhamscale");
        gst_debug_remove_log_function(&BandTrace::log);
        gst_debug_add_log_function(gst_debug_log_default, nullptr, nullptr);
    }
    BandTrace(const BandTrace&) = delete;
    BandTrace& operator=(const BandTrace&) = delete;

    // Called in the streaming thread once the element has pushed a frame, every band of it
    // scaled.
    void frameDone() {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::set<std::thread::id> threads(pending_.begin(), pending_.end());
        frames_.push_back({pending_.size(), threads.size(),
                           threads.size() == 1 && *threads.begin() == std::this_thread::get_id()});
        pending_.clear();
    }

    std::vector<Frame> frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }

  private:
    static void log(GstDebugCategory* category, GstDebugLevel level, const gchar*, const gchar*,
                    gint, GObject*, GstDebugMessage* message, gpointer data) {
        if (level != GST_LEVEL_TRACE ||
            std::strcmp(gst_debug_category_get_name(category), "bresenhamscale") != 0 ||
            std::strncmp(gst_debug_message_get(message), "band ", 5) != 0)
            return;
        auto* self = static_cast<BandTrace*>(data);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->pending_.push_back(std::this_thread::get_id());
    }

    std::mutex mutex_;
    std::vector<std::thread::id> pending_;  // the threads of the bands since the last frame
    std::vector<Frame> frames_;
};

std::ostream& operator<<(std::ostream& os, const BandTrace::Frame& f) {
    return os << "{" << f.bands << " bands on " << f.threads << " threads"
              << (f.streamingAlone ? ", the streaming thread alone}" : "}");
}

// What the hooks of the thread tests saw, frame by frame (the hooks run in the streaming thread).
std::vector<int> seenThreads;
BandTrace* bandTrace = nullptr;

// n-threads=0 reads back as 0 and cuts every image into one band per processor this process may
// run on, with a pool of as many threads (the streaming thread and the workers). A frame too small
// to pay for waking a worker is scaled on the streaming thread alone.
TEST(Threads, ZeroIsOnePerProcessor) {
    seenThreads.clear();
    BandTrace trace;
    bandTrace = &trace;
    Catch caught;
    playCaught(
        "videotestsrc pattern=snow num-buffers=2 ! video/x-raw,format=NV12,width=64,height=48 ! "
        "bresenhamscale name=scale n-threads=0 ! video/x-raw,width=97,height=31 ! fakesink",
        caught, [](GstElement* pipeline, Catch&, std::size_t) {
            bandTrace->frameDone();
            GstElement* scale = gst_bin_get_by_name(GST_BIN(pipeline), "scale");
            guint threads = 99;
            g_object_get(scale, "n-threads", &threads, nullptr);
            gst_object_unref(scale);
            seenThreads.push_back(int(threads));
            seenThreads.push_back(poolWorkers());
        });
    bandTrace = nullptr;
    ASSERT_EQ(caught.out.size(), 2u);
    expectScaledChannels(caught, "n-threads=0");
    const int processors = int(scaling::ThreadPool::processorCount());
    EXPECT_EQ(seenThreads, (std::vector<int>{0, processors - 1, 0, processors - 1}));
    // Luma 31 rows, the chroma plane 16: each in as many bands as processors, or rows.
    const std::size_t bands = std::min(processors, 31) + std::min(processors, 16);
    const BandTrace::Frame frame{bands, 1, true};
    EXPECT_EQ(trace.frames(), (std::vector<BandTrace::Frame>{frame, frame}));
}

// n-threads set while playing takes effect from the next frame: the bands are cut anew for it and
// no frame takes more threads than it says, the pool's workers staying as they are; every frame
// is still exact. Packed 4:2:2 at a size that wakes every thread, so bands cut for the new threads
// but scratch rows left for the old ones would write outside them (the sanitizer build fails).
TEST(Threads, AChangeWhilePlayingAppliesFromTheNextFrame) {
    seenThreads.clear();
    BandTrace trace;
    bandTrace = &trace;
    Catch caught;
    playCaught(
        "videotestsrc pattern=snow num-buffers=6 ! video/x-raw,format=YUY2,width=1281,height=723 "
        "! bresenhamscale name=scale n-threads=1 ! video/x-raw,width=1921,height=1083 ! fakesink",
        caught, [](GstElement* pipeline, Catch&, std::size_t frames) {
            bandTrace->frameDone();
            seenThreads.push_back(poolWorkers());
            const guint next = frames == 2 ? 4 : frames == 4 ? 2 : 0;
            if (next == 0)
                return;
            GstElement* scale = gst_bin_get_by_name(GST_BIN(pipeline), "scale");
            g_object_set(scale, "n-threads", next, nullptr);
            gst_object_unref(scale);
        });
    bandTrace = nullptr;
    ASSERT_EQ(caught.out.size(), 6u);
    expectScaledChannels(caught, "n-threads changed while playing");
    const int processors = int(scaling::ThreadPool::processorCount());
    EXPECT_EQ(seenThreads, std::vector<int>(6, processors - 1));
    // A single image: four bands per thread on several threads (the frame has rows for many
    // more), threads capped at the processors.
    const std::size_t asked[6] = {1, 1, 4, 4, 2, 2};
    const std::vector<BandTrace::Frame> frames = trace.frames();
    ASSERT_EQ(frames.size(), 6u);
    for (std::size_t f = 0; f < 6; ++f) {
        const std::size_t threads = std::min<std::size_t>(asked[f], processors);
        EXPECT_EQ(frames[f].bands, threads > 1 ? 4 * threads : 1) << "frame " << f;
        EXPECT_LE(frames[f].threads, threads) << "frame " << f;
        if (threads == 1) {
            EXPECT_TRUE(frames[f].streamingAlone) << "frame " << f;
        }
    }
}

// Several elements streaming at once, each on a thread of its own and each asking for every
// processor, share one pool: its workers do not multiply, and stay for the next pipeline.
TEST(Threads, ElementsShareOnePool) {
    seenThreads.clear();
    Catch caught;
    playCaught(
        "videotestsrc pattern=snow num-buffers=4 ! video/x-raw,format=I420,width=1281,height=723 "
        "! bresenhamscale name=scale n-threads=0 ! video/x-raw,width=1921,height=1083 ! queue ! "
        "bresenhamscale n-threads=0 ! video/x-raw,width=641,height=361 ! queue ! "
        "bresenhamscale n-threads=3 ! video/x-raw,width=1283,height=725 ! fakesink",
        caught, [](GstElement*, Catch&, std::size_t) { seenThreads.push_back(poolWorkers()); });
    ASSERT_EQ(caught.out.size(), 4u);
    expectScaledChannels(caught, "three elements");
    const int processors = int(scaling::ThreadPool::processorCount());
    EXPECT_EQ(seenThreads, std::vector<int>(4, processors - 1));
    EXPECT_EQ(poolWorkers(), processors - 1) << "after the pipeline ended";
}

// The output size changes after the 4th frame, the input size after the 8th: the element takes
// new caps mid-stream and every frame is still exact at its own sizes.
TEST(Renegotiation, SizesChangeMidStream) {
    Catch caught;
    playCaught(
        "videotestsrc pattern=snow num-buffers=12 ! capsfilter name=before "
        "caps=video/x-raw,format=Y42B,width=64,height=48 ! bresenhamscale name=scale n-threads=2 ! "
        "capsfilter name=after caps=video/x-raw,width=96,height=72 ! fakesink",
        caught, [](GstElement* pipeline, Catch&, std::size_t frames) {
            const char* name = frames == 4 ? "after" : frames == 8 ? "before" : nullptr;
            if (!name)
                return;
            GstElement* filter = gst_bin_get_by_name(GST_BIN(pipeline), name);
            GstCaps* caps =
                gst_caps_from_string(frames == 4 ? "video/x-raw,width=33,height=101"
                                                 : "video/x-raw,format=Y42B,width=50,height=21");
            g_object_set(filter, "caps", caps, nullptr);
            gst_caps_unref(caps);
            gst_object_unref(filter);
        });
    ASSERT_EQ(caught.out.size(), 12u);
    expectScaledChannels(caught, "renegotiation");
    EXPECT_EQ(caught.out.front().width, 96);
    EXPECT_EQ(caught.in.front().width, 64);
    EXPECT_EQ(caught.out.back().width, 33);
    EXPECT_EQ(caught.out.back().height, 101);
    EXPECT_EQ(caught.in.back().width, 50);
    EXPECT_EQ(caught.in.back().height, 21);
}

// The format changes from semi-planar to packed after the 4th frame: the element makes new plans
// for the new layout and every frame is exact in its own.
TEST(Renegotiation, FormatChangesMidStream) {
    Catch caught;
    playCaught(
        "videotestsrc pattern=snow num-buffers=8 ! capsfilter name=before "
        "caps=video/x-raw,format=NV12,width=64,height=48 ! bresenhamscale name=scale n-threads=2 ! "
        "video/x-raw,width=97,height=31 ! fakesink",
        caught, [](GstElement* pipeline, Catch&, std::size_t frames) {
            if (frames != 4)
                return;
            GstElement* filter = gst_bin_get_by_name(GST_BIN(pipeline), "before");
            GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx,width=50,height=21");
            g_object_set(filter, "caps", caps, nullptr);
            gst_caps_unref(caps);
            gst_object_unref(filter);
        });
    ASSERT_EQ(caught.out.size(), 8u);
    expectScaledChannels(caught, "renegotiation");
    EXPECT_EQ(caught.out.front().format, "NV12");
    EXPECT_EQ(caught.out.back().format, "BGRx");
    EXPECT_EQ(caught.in.back().width, 50);
}

// What sources commonly give: a camera's YUY2 at 640 x 480 (v4l2src's caps, emulated), to
// sizes whose packed 4:2:2 luma is made in several runs of scratch rows.
TEST(Sources, ACamerasYuy2) {
    for (const char* target : {"width=1280,height=720", "width=320,height=240"}) {
        for (unsigned threads : {1u, 4u}) {
            const std::string description =
                "videotestsrc pattern=ball num-buffers=3 ! "
                "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1,"
                "pixel-aspect-ratio=1/1,colorimetry=bt601,interlace-mode=progressive ! "
                "bresenhamscale name=scale n-threads=" +
                std::to_string(threads) + " ! video/x-raw," + target + " ! fakesink";
            Catch caught;
            playCaught(description, caught);
            ASSERT_EQ(caught.out.size(), 3u) << description;
            expectScaledChannels(caught, description);
        }
    }
}

// Worked by hand: a 2 x 2 frame to 1 x 1 blends across and down. At 10 bits, luma 1, 2 over 2, 3
// gives (1 + 2) >> 1 = 1 and (2 + 3) >> 1 = 2, then (1 + 2) >> 1 = 1. P010's words (the values
// shifted up by 6) scaled as plain 16-bit values would give 96 and 160, then 128, which reads as 2;
// with the low bits of the input set, they would survive. GRAY16_BE's 255 over 257 gives 256; its
// bytes taken in the other order would give 128.
TEST(DeepSamples, BlendsAtTheFormatsDepthByHand) {
    const struct {
        const char* format;
        bool bigEndian;
        std::uint16_t words[4];  // the luma words, row by row
        std::uint16_t want;
    } cases[] = {
        {"P010_10LE", false, {1 << 6, 2 << 6, 2 << 6, 3 << 6}, 1 << 6},
        {"P010_10LE", false, {1 << 6 | 63, 2 << 6 | 63, 2 << 6 | 63, 3 << 6 | 63}, 1 << 6},
        {"I420_10LE", false, {1, 2, 2, 3}, 1},
        {"GRAY16_BE", true, {255, 255, 257, 257}, 256},
    };
    for (const auto& c : cases) {
        const std::string description =
            std::string("appsrc name=source format=time caps=\"video/x-raw,format=") + c.format +
            ",width=2,height=2,framerate=10/1\" ! bresenhamscale name=scale ! "
            "video/x-raw,width=1,height=1 ! fakesink";
        Catch caught;
        playCaught(description, caught, nullptr, [&c](GstElement* pipeline) {
            GstVideoInfo info;
            gst_video_info_set_format(&info, gst_video_format_from_string(c.format), 2, 2);
            GstBuffer* buffer =
                gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
            GstMapInfo map;
            gst_buffer_map(buffer, &map, GST_MAP_WRITE);
            std::memset(map.data, 0, map.size);
            for (int i = 0; i < 4; ++i) {
                std::uint8_t* at = map.data + GST_VIDEO_INFO_PLANE_OFFSET(&info, 0) +
                                   (i / 2) * GST_VIDEO_INFO_PLANE_STRIDE(&info, 0) + (i % 2) * 2;
                at[c.bigEndian ? 1 : 0] = std::uint8_t(c.words[i]);
                at[c.bigEndian ? 0 : 1] = std::uint8_t(c.words[i] >> 8);
            }
            gst_buffer_unmap(buffer, &map);
            GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
            gst_app_src_push_buffer(GST_APP_SRC(source), buffer);
            gst_app_src_end_of_stream(GST_APP_SRC(source));
            gst_object_unref(source);
        });
        ASSERT_EQ(caught.out.size(), 1u) << description;
        EXPECT_EQ(caught.out[0].channels[0][0], c.want) << description;  // read in its byte order
    }
}

// Files of deep samples as a user has them, written here by Debian's encoders and read back
// through decodebin: 10-bit VP9 (profile 2, decoded as I420_10LE) and a 16-bit grey PNG (decoded
// as GRAY16_BE). Each frame is exact, and its samples use more than 8 bits, so the file was not
// taken at 8 bits on the way.
TEST(Sources, DeepFilesThroughDecodebin) {
    const struct {
        const char* encode;
        const char* name;
        const char* format;
        int frames;
    } files[] = {
        {"video/x-raw,format=I420_10LE,width=160,height=90,framerate=10/1 ! vp9enc deadline=1 ! "
         "webmmux",
         "deep.webm", "I420_10LE", 3},
        {"video/x-raw,format=GRAY16_BE,width=160,height=90,framerate=10/1 ! pngenc", "deep.png",
         "GRAY16_BE", 1},
    };
    char directory[] = "/tmp/bresenham-deep-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    for (const auto& file : files) {
        const std::string path = std::string(directory) + "/" + file.name;
        GstElement* writer = parse(std::string("videotestsrc pattern=ball num-buffers=") +
                                   std::to_string(file.frames) + " ! " + file.encode +
                                   " ! filesink location=" + path);
        ASSERT_NE(writer, nullptr);
        Outcome written;
        play(writer, written);
        gst_object_unref(writer);
        ASSERT_TRUE(written.eos) << file.encode << ": "
                                 << (written.error ? written.error->message : "no end");
        for (const char* target : {"width=217,height=121", "width=61,height=35"}) {
            const std::string description = "filesrc location=" + path +
                                            " ! decodebin ! bresenhamscale name=scale ! "
                                            "video/x-raw," +
                                            target + " ! fakesink";
            Catch caught;
            playCaught(description, caught);
            ASSERT_EQ(caught.out.size(), std::size_t(file.frames)) << description;
            EXPECT_EQ(caught.in[0].format, file.format) << description;
            std::uint16_t most = 0;
            for (const auto& channel : caught.out[0].channels)
                most = std::max(most, *std::max_element(channel.begin(), channel.end()));
            EXPECT_GT(most, 255) << description;
            expectScaledChannels(caught, description);
        }
        std::remove(path.c_str());
    }
    rmdir(directory);
}

// Upstream elements that crop or frame the picture hand on frames whose rows are longer than
// their pixels (rounded up to 4 bytes): each channel is still exact.
TEST(Strides, FramesFromVideocropAndVideobox) {
    for (const char* format : {"I420", "NV12", "RGB", "BGRx", "YUY2", "UYVY", "AYUV"}) {
        for (const char* upstream : {"videocrop left=3 right=8 top=2 bottom=1",
                                     "videobox left=-3 right=-8 top=2 bottom=-1"}) {
            if (std::string(format) == "NV12" && upstream[5] == 'b')
                continue;  // videobox takes no NV12
            const std::string description =
                std::string("videotestsrc pattern=snow num-buffers=2 ! video/x-raw,format=") +
                format + ",width=64,height=48 ! " + upstream +
                " ! bresenhamscale name=scale n-threads=2 ! video/x-raw,width=41,height=29 ! "
                "fakesink";
            Catch caught;
            playCaught(description, caught);
            ASSERT_EQ(caught.out.size(), 2u) << description;
            expectScaledChannels(caught, description);
        }
    }
}

// A frame of format whose rows are pad bytes longer than GStreamer makes them, as a decoder's or
// a camera's buffers carry them in their video meta: pixels in a pattern of their own, the bytes
// past them set to 0xa5.
GstBuffer* stridedFrame(const char* format, int width, int height, int pad, std::uint32_t seed,
                        bool interleaved = false) {
    GstVideoInfo info;
    gst_video_info_set_format(&info, gst_video_format_from_string(format), width, height);
    gsize offsets[GST_VIDEO_MAX_PLANES] = {};
    gint strides[GST_VIDEO_MAX_PLANES] = {};
    gint rows[GST_VIDEO_MAX_PLANES] = {};
    gsize size = 0;
    for (guint c = GST_VIDEO_INFO_N_COMPONENTS(&info); c-- > 0;)
        rows[GST_VIDEO_INFO_COMP_PLANE(&info, c)] =
            planeRows(height, GST_VIDEO_FORMAT_INFO_H_SUB(info.finfo, c), interleaved);
    for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
        offsets[p] = size;
        strides[p] = GST_VIDEO_INFO_PLANE_STRIDE(&info, p) + pad;
        size += gsize(strides[p]) * gsize(rows[p]);
    }
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    std::memset(map.data, 0xa5, map.size);
    for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p)
        for (gint r = 0; r < rows[p]; ++r)
            for (gint x = 0; x < GST_VIDEO_INFO_PLANE_STRIDE(&info, p); ++x) {
                seed = seed * 1103515245u + 12345u;
                map.data[offsets[p] + gsize(r) * gsize(strides[p]) + gsize(x)] =
                    std::uint8_t(seed >> 24);
            }
    gst_buffer_unmap(buffer, &map);
    gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_INFO_FORMAT(&info),
                                   width, height, GST_VIDEO_INFO_N_PLANES(&info), offsets, strides);
    return buffer;
}

// Rows padded by 1, 63 and 4096 bytes, in buffers with strides of their own: each channel is
// exact, so the padding was neither read nor mistaken for pixels. 16-bit rows of an odd stride
// lie at odd addresses, and their random words have the bits set that P010 and Y210 keep at zero:
// those are dropped.
TEST(Strides, BuffersWithStridesOfTheirOwn) {
    for (const char* format : {"I420", "NV12", "RGB", "BGRx", "YUY2", "AYUV", "I420_10LE",
                               "P010_10LE", "GRAY16_BE", "Y210"}) {
        for (int pad : {1, 63, 4096}) {
            const std::string description =
                std::string("appsrc name=source format=time caps=\"video/x-raw,format=") + format +
                ",width=37,height=23,framerate=10/1\" ! bresenhamscale name=scale n-threads=2 ! "
                "video/x-raw,width=55,height=35 ! fakesink";
            Catch caught;
            playCaught(description, caught, nullptr, [&](GstElement* pipeline) {
                GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
                for (std::uint32_t i = 0; i < 2; ++i) {
                    GstBuffer* buffer = stridedFrame(format, 37, 23, pad, i);
                    GST_BUFFER_PTS(buffer) = i * GST_SECOND / 10;
                    gst_app_src_push_buffer(GST_APP_SRC(source), buffer);
                }
                gst_app_src_end_of_stream(GST_APP_SRC(source));
                gst_object_unref(source);
            });
            ASSERT_EQ(caught.out.size(), 2u) << description;
            GstVideoInfo info;
            gst_video_info_set_format(&info, gst_video_format_from_string(format), 37, 23);
            EXPECT_EQ(caught.in[0].strides[0], GST_VIDEO_INFO_PLANE_STRIDE(&info, 0) + pad)
                << description;
            expectScaledChannels(caught, description + ", rows padded by " + std::to_string(pad));
        }
    }
}

// videocrop hands its input frames over with a crop meta, as the element offers to take them,
// in place of cropped copies: the element's input is videocrop's own buffer memory, the region
// is scaled exactly (odd offsets too), and the output carries no crop meta.
TEST(Crop, VideocropHandsOverItsFramesUncopied) {
    for (const char* format :
         {"I420", "Y41B", "Y42B", "NV12", "NV21", "RGB", "BGRx", "YUY2", "UYVY"}) {
        for (const char* crop : {"left=3 right=8 top=2 bottom=1", "left=10 top=5"}) {
            const std::string description =
                std::string("videotestsrc pattern=snow num-buffers=2 ! video/x-raw,format=") +
                format + ",width=64,height=48 ! videocrop name=crop " + crop +
                " ! bresenhamscale name=scale ! video/x-raw,width=41,height=29 ! fakesink";
            std::vector<const GstMemory*> memories;  // of the frames into videocrop
            Catch caught;
            playCaught(description, caught, nullptr, [&memories](GstElement* pipeline) {
                GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), "crop");
                GstPad* pad = gst_element_get_static_pad(element, "sink");
                gst_pad_add_probe(
                    pad, GST_PAD_PROBE_TYPE_BUFFER,
                    [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                        static_cast<std::vector<const GstMemory*>*>(data)->push_back(
                            gst_buffer_peek_memory(GST_PAD_PROBE_INFO_BUFFER(info), 0));
                        return GST_PAD_PROBE_OK;
                    },
                    &memories, nullptr);
                gst_object_unref(pad);
                gst_object_unref(element);
            });
            ASSERT_EQ(caught.out.size(), 2u) << description;
            ASSERT_EQ(memories.size(), 2u) << description;
            for (std::size_t i = 0; i < 2; ++i) {
                EXPECT_TRUE(caught.in[i].cropped) << description;
                EXPECT_EQ(caught.in[i].block, memories[i]) << description << ": copied";
                EXPECT_FALSE(caught.out[i].cropped) << description;
            }
            expectScaledChannels(caught, description);
        }
    }
}

// A frame of format with a crop meta of x, y, width x height (which may reach outside it).
GstBuffer* croppedFrame(const char* format, int width, int height, std::uint32_t seed,
                        const std::array<guint, 4>& crop, bool interleaved = false) {
    GstBuffer* buffer = stridedFrame(format, width, height, 5, seed, interleaved);
    GstVideoCropMeta* meta = gst_buffer_add_video_crop_meta(buffer);
    meta->x = crop[0];
    meta->y = crop[1];
    meta->width = crop[2];
    meta->height = crop[3];
    return buffer;
}

// Buffers with crop metas of their own in every family of formats: odd offsets (a macropixel's
// second pixel in packed 4:2:2), caps of the crop's size (as decoders and videocrop send them) or
// of the whole frame, and crops that reach past the frame's right and bottom or lie outside it.
// Each region is scaled exactly; a crop reaching outside is clipped to the frame with a warning
// (the sanitizer build fails on reads past the buffer's memory), one outside it is dropped with
// one.
TEST(Crop, BuffersWithCropMetasInEveryFormatFamily) {
    const struct {
        const char* caps;  // the size in the caps
        std::array<guint, 4> crop;
        std::size_t frames;  // of the three pushed, scaled
        bool warned;
    } cases[] = {
        {"width=20,height=13", {3, 1, 20, 13}, 3, false},
        {"width=36,height=22", {1, 1, 36, 22}, 3, false},
        {"width=37,height=23", {5, 2, 9, 7}, 3, false},
        {"width=37,height=23", {30, 20, 100, 100}, 3, true},
        {"width=37,height=23", {36, 22, 4000000000u, 4000000000u}, 3, true},
        {"width=37,height=23", {40, 0, 5, 5}, 0, true},
    };
    for (const char* format : {"GRAY8", "I420", "YUV9", "Y41B", "A420", "NV12", "NV61", "RGB",
                               "BGRx", "YUY2", "UYVY", "P010_10LE", "Y212_LE", "AYUV64"}) {
        for (const auto& c : cases) {
            const std::string description =
                std::string("appsrc name=source format=time caps=\"video/x-raw,format=") + format +
                "," + c.caps +
                ",framerate=10/1\" ! bresenhamscale name=scale n-threads=2 ! "
                "video/x-raw,width=55,height=35 ! fakesink";
            const std::string what = description + ", crop " + std::to_string(c.crop[2]) + "x" +
                                     std::to_string(c.crop[3]) + " at " +
                                     std::to_string(c.crop[0]) + "," + std::to_string(c.crop[1]);
            Catch caught;
            std::vector<std::string> warnings;
            playCaught(
                description, caught, nullptr,
                [&](GstElement* pipeline) {
                    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
                    for (std::uint32_t i = 0; i < 3; ++i) {
                        GstBuffer* buffer = croppedFrame(format, 37, 23, i, c.crop);
                        GST_BUFFER_PTS(buffer) = i * GST_SECOND / 10;
                        gst_app_src_push_buffer(GST_APP_SRC(source), buffer);
                    }
                    gst_app_src_end_of_stream(GST_APP_SRC(source));
                    gst_object_unref(source);
                },
                &warnings);
            ASSERT_EQ(caught.out.size(), c.frames) << what;
            EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u) << what;
            for (const Frame& out : caught.out)
                EXPECT_FALSE(out.cropped) << what;
            if (c.frames > 0)
                expectScaledChannels(caught, what);
        }
    }
}

// Interleaved fields from appsrc in every family of formats, up and down, with odd heights
// (fields of different heights) and chroma of one row per field, whole or with a crop meta (at an
// even and an odd row): each field of each channel is scaled on its own (twice the stride), and
// the output is interleaved too. Rows of one frame mixed across fields would be blended with rows
// of another instant.
TEST(Interlaced, EachFieldIsScaledOnItsOwn) {
    const SizeCase sizes[] = {
        {37, 23, 55, 35}, {64, 48, 31, 17}, {20, 10, 64, 5}, {9, 4, 3, 2}, {37, 22, 41, 14}};
    for (const char* format : {"GRAY8", "I420", "YUV9", "Y42B", "NV12", "NV21", "RGB", "BGRx",
                               "YUY2", "UYVY", "P010_10LE", "Y210"}) {
        for (const SizeCase& size : sizes) {
            const guint w = guint(size.fromWidth), h = guint(size.fromHeight);
            const std::array<guint, 4> crops[] = {
                {0, 0, w, h}, {1, 4, w - 1, h - 4}, {3, 1, w - 3, h - 3}};
            // GStreamer 1.22 gives interlaced P010 frames ⌈h / 2⌉ chroma rows, one fewer than the
            // fields have for a height 2 more than a multiple of 4, where NV12 has them: its own
            // output buffers cannot hold such fields (docs/gstreamer.md).
            if (std::string(format) == "P010_10LE" && size.toHeight % 4 == 2)
                continue;
            for (const auto& crop : crops) {
                if (crop[3] < 2)
                    continue;
                const std::string description =
                    std::string("appsrc name=source format=time caps=\"video/x-raw,format=") +
                    format + ",width=" + std::to_string(w) + ",height=" + std::to_string(h) +
                    ",interlace-mode=interleaved,field-order=top-field-first,framerate=10/1\" ! "
                    "bresenhamscale name=scale n-threads=3 ! video/x-raw,width=" +
                    std::to_string(size.toWidth) + ",height=" + std::to_string(size.toHeight) +
                    " ! fakesink";
                const std::string what = description + ", crop at " + std::to_string(crop[0]) +
                                         "," + std::to_string(crop[1]);
                Catch caught;
                std::vector<std::string> warnings;
                playCaught(
                    description, caught, nullptr,
                    [&](GstElement* pipeline) {
                        GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
                        for (std::uint32_t i = 0; i < 2; ++i) {
                            GstBuffer* buffer = croppedFrame(format, int(w), int(h), i, crop, true);
                            GST_BUFFER_PTS(buffer) = i * GST_SECOND / 10;
                            gst_app_src_push_buffer(GST_APP_SRC(source), buffer);
                        }
                        gst_app_src_end_of_stream(GST_APP_SRC(source));
                        gst_object_unref(source);
                    },
                    &warnings);
                ASSERT_EQ(caught.out.size(), 2u) << what;
                EXPECT_TRUE(warnings.empty()) << what << ": " << warnings.front();
                EXPECT_TRUE(caught.out[0].interleaved) << caught.out[0].caps;
                EXPECT_NE(caught.out[0].caps.find("field-order=(string)top-field-first"),
                          std::string::npos)
                    << caught.out[0].caps;
                expectScaledChannels(caught, what);
            }
        }
    }
}

// A buffer of interlaced 4:2:0 with the 5 chroma rows of a 10-row frame's plane, not the 6 that
// GStreamer's layout gives its fields (3 each), and a crop at an odd row whose bottom field's
// chroma would need the 6th: the frame is dropped with a warning, and nothing past the buffer's
// rows is read.
TEST(Interlaced, ACropWhoseFieldsPassTheFrameIsDropped) {
    Catch caught;
    std::vector<std::string> warnings;
    playCaught(
        "appsrc name=source format=time caps=\"video/x-raw,format=I420,width=20,height=10,"
        "interlace-mode=interleaved,framerate=10/1\" ! bresenhamscale name=scale ! "
        "video/x-raw,width=64,height=5 ! fakesink",
        caught, nullptr,
        [](GstElement* pipeline) {
            GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
            gst_app_src_push_buffer(GST_APP_SRC(source),
                                    croppedFrame("I420", 20, 10, 0, {3, 1, 17, 9}));
            gst_app_src_end_of_stream(GST_APP_SRC(source));
            gst_object_unref(source);
        },
        &warnings);
    EXPECT_EQ(caught.out.size(), 0u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("holds fewer rows than its fields need"), std::string::npos)
        << warnings[0];
}

// A field with no rows in the source but some in the target cannot be scaled on its own: the
// element says so.
TEST(Interlaced, AFieldWithoutRowsIsRefused) {
    GstElement* pipeline = parse(
        "appsrc name=source format=time caps=\"video/x-raw,format=I420,width=64,height=1,"
        "interlace-mode=interleaved,framerate=10/1\" ! bresenhamscale ! "
        "video/x-raw,width=64,height=3 ! fakesink");
    ASSERT_NE(pipeline, nullptr);
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    gst_app_src_push_buffer(GST_APP_SRC(source), stridedFrame("I420", 64, 1, 0, 0));
    gst_app_src_end_of_stream(GST_APP_SRC(source));
    gst_object_unref(source);
    Outcome outcome;
    play(pipeline, outcome);
    gst_object_unref(pipeline);
    ASSERT_NE(outcome.error, nullptr);
    EXPECT_NE(std::string(outcome.error->message).find("Cannot scale interlaced 64x1 to 64x3"),
              std::string::npos)
        << outcome.error->message;
}

// What a fixed output caps string holds: its size and pixel aspect ratio.
struct Shape {
    gint width = 0, height = 0, parN = 1, parD = 1;
};

Shape shapeOf(const std::string& caps) {
    Shape shape;
    GstCaps* parsed = gst_caps_from_string(caps.c_str());
    if (parsed && gst_caps_get_size(parsed) > 0) {
        const GstStructure* s = gst_caps_get_structure(parsed, 0);
        gst_structure_get_int(s, "width", &shape.width);
        gst_structure_get_int(s, "height", &shape.height);
        gst_structure_get_fraction(s, "pixel-aspect-ratio", &shape.parN, &shape.parD);
    }
    if (parsed)
        gst_caps_unref(parsed);
    return shape;
}

std::string describe(const Shape& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height) + " " + std::to_string(s.parN) +
           "/" + std::to_string(s.parD);
}

// Whether out shows in's picture undistorted: one of its sides is the one in's display aspect
// ratio gives for the other at out's pixel aspect ratio, to the nearest pixel.
bool keepsShape(const Shape& in, const Shape& out) {
    const long double dar = (long double)in.width * in.parN / ((long double)in.height * in.parD);
    const long double par = (long double)out.parN / out.parD;
    const long double width = out.height * dar / par;
    const long double height = out.width * par / dar;
    const long double slack = 0.5L + 1e-9L;
    return std::fabs(out.width - width) <= slack || std::fabs(out.height - height) <= slack;
}

// Through the element and, where both keep the picture's shape, through videoscale: the same
// caps on both sides of each. Ours is what downstream leaves open filled in so that the display
// aspect ratio stays the input's; only a downstream that fixes width, height and pixel aspect
// ratio, or whose sizes cannot hold it, gets a picture of another shape. videoscale's answers
// (GStreamer 1.22), where they differ, change the pixel aspect ratio where this element keeps
// the input's, and choose the smallest size a range allows where this element takes the
// largest.
TEST(Caps, NegotiationKeepsThePicturesShape) {
    const struct {
        const char* upstream;    // I420 into the element
        const char* downstream;  // caps asked for after it
        const char* ours;        // width x height pixel aspect ratio
        bool shapeKept;
        const char* videoscale;  // its answer, where it keeps the shape too
    } cases[] = {
        // Nothing fixed, or the pixel aspect ratio only.
        {"width=320,height=240,pixel-aspect-ratio=1/1", "format=I420", "320x240 1/1", true,
         "320x240 1/1"},
        {"width=320,height=240,pixel-aspect-ratio=1/1", "pixel-aspect-ratio=2/1", "160x240 2/1",
         true, nullptr},
        {"width=320,height=240,pixel-aspect-ratio=4/3", "pixel-aspect-ratio=1/1", "427x240 1/1",
         true, "427x240 1/1"},
        // One side fixed.
        {"width=320,height=240,pixel-aspect-ratio=1/1", "width=160", "160x120 1/1", true,
         "160x240 2/1"},
        {"width=320,height=240,pixel-aspect-ratio=1/1", "height=60", "80x60 1/1", true,
         "320x60 1/4"},
        {"width=320,height=240,pixel-aspect-ratio=4/3", "height=480", "640x480 4/3", true,
         "320x480 8/3"},
        {"width=320,height=240,pixel-aspect-ratio=1/1", "width=160,height=[1,100]", "160x100 5/6",
         true, "160x100 5/6"},
        {"width=320,height=240,pixel-aspect-ratio=1/1",
         "width=160,height=[1,100],pixel-aspect-ratio=1/1", "160x100 1/1", false, nullptr},
        // Both sides fixed: 4:3 into a 16:9 box shown as 4:3 by its pixels, unless downstream
        // fixes those too.
        {"width=320,height=240,pixel-aspect-ratio=1/1", "width=640,height=240", "640x240 1/2", true,
         "640x240 1/2"},
        {"width=1440,height=1080,pixel-aspect-ratio=1/1", "width=1280,height=720", "1280x720 3/4",
         true, "1280x720 3/4"},
        {"width=320,height=240,pixel-aspect-ratio=1/1",
         "width=640,height=240,pixel-aspect-ratio=1/1", "640x240 1/1", false, nullptr},
        // Ranges: the input's size where allowed, else the largest that keeps the shape.
        {"width=1440,height=1080,pixel-aspect-ratio=1/1", "width=[1,1280],height=[1,720]",
         "960x720 1/1", true, "1280x720 3/4"},
        {"width=1440,height=1080,pixel-aspect-ratio=1/1",
         "width=[1,1280],height=[1,720],pixel-aspect-ratio=1/1", "960x720 1/1", true,
         "960x720 1/1"},
        {"width=320,height=240,pixel-aspect-ratio=1/1", "width=[100,300],pixel-aspect-ratio=1/1",
         "300x225 1/1", true, "300x225 1/1"},
        {"width=320,height=240,pixel-aspect-ratio=1/1", "height=[1,100]", "133x100 1/1", true,
         "320x100 5/12"},
        {"width=320,height=240,pixel-aspect-ratio=1/1", "width=[640,1920],height=[480,1080]",
         "1440x1080 1/1", true, "640x480 1/1"},
        {"width=320,height=240,pixel-aspect-ratio=1/1", "width={200,400},height={100,150,300}",
         "400x300 1/1", true, "400x300 1/1"},
        // Ranges no size of the input's shape fits: the size nearest the input's with pixels
        // that keep it, else, the pixels fixed too, the allowed size nearest the shape.
        {"width=320,height=240,pixel-aspect-ratio=1/1", "width=[400,600],height=[100,150]",
         "400x150 1/2", true, "400x150 1/2"},
        {"width=320,height=240,pixel-aspect-ratio=1/1",
         "width=[400,600],height=[100,150],pixel-aspect-ratio=1/1", "400x150 1/1", false, nullptr},
        // A pixel aspect ratio so far from square that the side it gives passes 2^31: the
        // nearest side allowed, not the input's.
        {"width=2,height=2,pixel-aspect-ratio=1/2147483647",
         "width=64,height=[1,1000],pixel-aspect-ratio=1/1", "64x1000 1/1", false, nullptr},
        {"width=2,height=2,pixel-aspect-ratio=1/2147483647", "width=64,height=[1,1000]",
         "64x64 1/2147483647", true, nullptr},
    };
    for (const auto& c : cases) {
        std::string outputs[2];  // the caps each element's output had
        const char* elements[2] = {"bresenhamscale", "videoscale"};
        for (int e = 0; e < (c.videoscale ? 2 : 1); ++e) {
            const std::string description =
                std::string(
                    "videotestsrc num-buffers=1 ! "
                    "video/x-raw,format=I420,framerate=15/1,colorimetry=bt709,") +
                c.upstream + " ! " + elements[e] + " name=scale ! video/x-raw," + c.downstream +
                " ! fakesink";
            Catch caught;
            playCaught(description, caught);
            ASSERT_EQ(caught.out.size(), 1u) << description;
            outputs[e] = caught.out[0].caps;
            const Shape in = shapeOf(caught.in[0].caps);
            const Shape out = shapeOf(outputs[e]);
            if (e == 1) {
                // The row compares like with like: videoscale keeps the shape here too.
                EXPECT_TRUE(keepsShape(in, out)) << description << ": videoscale gives "
                                                 << describe(out) << ", the table " << c.videoscale;
                continue;
            }
            ASSERT_NO_FATAL_FAILURE(expectScaledChannels(caught, description));
            EXPECT_EQ(describe(out), c.ours) << description;
            EXPECT_EQ(keepsShape(in, out), c.shapeKept) << description;
            GstCaps* caps = gst_caps_from_string(outputs[0].c_str());
            ASSERT_NE(caps, nullptr) << description;
            const GstStructure* s = gst_caps_get_structure(caps, 0);
            gint n = 0, d = 0;
            EXPECT_TRUE(gst_structure_get_fraction(s, "framerate", &n, &d) && n == 15 && d == 1)
                << outputs[0];
            EXPECT_STREQ(gst_structure_get_string(s, "colorimetry"), "bt709") << outputs[0];
            gst_caps_unref(caps);
        }
    }
}

// The element changes no sample's meaning, so the output states the colorimetry and chroma
// siting the input had, also those GStreamer assumes for untagged input from its size (a matrix
// for high definition, another below), which the output's other size would otherwise change.
TEST(Caps, TheOutputStatesTheInputsColours) {
    const struct {
        const char* input;
        const char* output;
    } cases[] = {
        {"format=I420,width=1920,height=1080", "width=640,height=360"},
        {"format=NV12,width=640,height=360", "width=1920,height=1080"},
        {"format=YUY2,width=1280,height=720", "width=720,height=576"},
        {"format=NV12,width=1920,height=1080,colorimetry=bt601,chroma-site=jpeg",
         "width=640,height=360"},
        {"format=I420,width=720,height=576,colorimetry=bt709", "width=1920,height=1080"},
        {"format=BGRx,width=1920,height=1080", "width=640,height=360"},
    };
    for (const auto& c : cases) {
        const std::string description = std::string("videotestsrc num-buffers=1 ! video/x-raw,") +
                                        c.input + " ! bresenhamscale name=scale ! video/x-raw," +
                                        c.output + " ! fakesink";
        Catch caught;
        playCaught(description, caught);
        ASSERT_EQ(caught.out.size(), 1u) << description;
        GstVideoInfo info[2];
        const std::string* caps[2] = {&caught.in[0].caps, &caught.out[0].caps};
        for (int i = 0; i < 2; ++i) {
            GstCaps* parsed = gst_caps_from_string(caps[i]->c_str());
            ASSERT_TRUE(parsed && gst_video_info_from_caps(&info[i], parsed)) << *caps[i];
            gst_caps_unref(parsed);
        }
        EXPECT_TRUE(gst_video_colorimetry_is_equal(&info[0].colorimetry, &info[1].colorimetry))
            << description << "\nin:  " << *caps[0] << "\nout: " << *caps[1];
        EXPECT_EQ(info[0].chroma_site, info[1].chroma_site)
            << description << "\nin:  " << *caps[0] << "\nout: " << *caps[1];
    }
}

// Pixel aspect ratios at the ends of their range: the size that keeps the display aspect ratio
// is worked out in 128 bits, so nothing overflows (the sanitizer build checks), a size that fits
// is exact, and one that does not is the nearest allowed. Through the element's fixation
// directly: these sizes are too big for frames.
TEST(Caps, ExtremeRatiosFixateWithoutOverflow) {
    const struct {
        const char* input;
        const char* output;
        gint width, height;
        const char* par;
    } cases[] = {
        // The other side would be about 2^63: the largest allowed.
        {"width=16,height=16,pixel-aspect-ratio=1/2097152",
         "width=2097152,height=[1,2147483647],pixel-aspect-ratio=2097153/1", 2097152, 2147483647,
         "2097153/1"},
        {"width=16,height=16,pixel-aspect-ratio=2097152/1",
         "width=[1,2147483647],height=2097152,pixel-aspect-ratio=1/2097153", 2147483647, 2097152,
         "1/2097153"},
        // Products of about 2^78 whose quotient is the input's size.
        {"width=65536,height=65536,pixel-aspect-ratio=2147483647/2147483646",
         "width=[1,2147483647],height=65536,pixel-aspect-ratio=[1/2147483647,2147483647/1]", 65536,
         65536, "2147483647/2147483646"},
        // Pixels 2^62 times narrower: at the input's height the width would pass 2^31, and at its
        // width the height rounds to 0, so the widest size, one row high.
        {"width=65536,height=65536,pixel-aspect-ratio=2147483647/2147483646",
         "width=[1,2147483647],height=[1,2147483647],pixel-aspect-ratio=1/2147483647", 2147483647,
         1, "1/2147483647"},
    };
    GstElement* element = gst_element_factory_make("bresenhamscale", nullptr);
    ASSERT_NE(element, nullptr);
    GstBaseTransformClass* transform = GST_BASE_TRANSFORM_GET_CLASS(element);
    for (const auto& c : cases) {
        GstCaps* in = gst_caps_from_string(
            (std::string("video/x-raw,format=GRAY8,framerate=1/1,") + c.input).c_str());
        GstCaps* out = gst_caps_from_string(
            (std::string("video/x-raw,format=GRAY8,framerate=1/1,") + c.output).c_str());
        ASSERT_TRUE(in && out) << c.input << " to " << c.output;
        GstCaps* fixed = transform->fixate_caps(GST_BASE_TRANSFORM(element), GST_PAD_SINK, in, out);
        const GstStructure* s = gst_caps_get_structure(fixed, 0);
        gint w = 0, h = 0, n = 0, d = 0;
        EXPECT_TRUE(gst_structure_get_int(s, "width", &w) &&
                    gst_structure_get_int(s, "height", &h) &&
                    gst_structure_get_fraction(s, "pixel-aspect-ratio", &n, &d));
        EXPECT_EQ(w, c.width) << c.input << " to " << c.output;
        EXPECT_EQ(h, c.height) << c.input << " to " << c.output;
        EXPECT_EQ(std::to_string(n) + "/" + std::to_string(d), c.par)
            << c.input << " to " << c.output;
        gst_caps_unref(fixed);
        gst_caps_unref(in);
    }
    gst_object_unref(element);
}

// Input the element cannot scale, or a format or rate change it is asked to make, with the caps
// set after linking: negotiation refuses it with an error on the bus, and nothing crashes.
// (gst-launch-1.0 refuses such pipelines already when linking: plugin_tools_test.sh.)
TEST(Refusal, UnsupportedFormatsFailWithAGStreamerError) {
    struct {
        const char* before;
        const char* after;
    } const cases[] = {
        {"video/x-raw,format=RGB16", "video/x-raw"},
        {"video/x-raw,format=v210", "video/x-raw"},
        {"video/x-raw,format=GBRA_10LE", "video/x-raw"},
        {"video/x-raw,format=I420,interlace-mode=mixed", "video/x-raw"},
        {"video/x-raw,format=I420", "video/x-raw,format=Y444"},
        {"video/x-raw,format=I420,framerate=30/1", "video/x-raw,framerate=25/1"},
    };
    for (const auto& c : cases) {
        GstElement* pipeline = parse(
            "videotestsrc num-buffers=3 ! capsfilter name=before ! bresenhamscale ! capsfilter "
            "name=after ! "
            "fakesink");
        ASSERT_NE(pipeline, nullptr);
        for (const char* name : {"before", "after"}) {
            GstElement* filter = gst_bin_get_by_name(GST_BIN(pipeline), name);
            GstCaps* caps = gst_caps_from_string(name[0] == 'b' ? c.before : c.after);
            g_object_set(filter, "caps", caps, nullptr);
            gst_caps_unref(caps);
            gst_object_unref(filter);
        }
        Outcome outcome;
        play(pipeline, outcome);
        gst_object_unref(pipeline);
        ASSERT_NE(outcome.error, nullptr) << c.before << " to " << c.after;
        EXPECT_NE(outcome.debug.find("not-negotiated"), std::string::npos)
            << c.before << " to " << c.after << ": " << outcome.error->message << " "
            << outcome.debug;
    }
}

// Caps of a format it does not take arriving as the stream's caps (appsrc sends them without
// asking first): the error on the bus is the element's own, and names the format (and the
// interlace mode, for fields it does not take) and the formats it takes.
TEST(Refusal, TheElementNamesTheFormatsItTakes) {
    const struct {
        const char* caps;
        const char* named;
    } cases[] = {
        {"video/x-raw,format=Y410", "format Y410"},
        {"video/x-raw,format=v210", "format v210"},
        {"video/x-raw,format=NV12_10LE32", "format NV12_10LE32"},
        {"video/x-raw,format=I420,interlace-mode=mixed", "format I420 interlace-mode mixed"},
        {"video/x-raw(format:Interlaced),format=I420,interlace-mode=alternate",
         "format I420 interlace-mode alternate"},
    };
    for (const auto& c : cases) {
        GstElement* pipeline =
            parse(std::string("appsrc name=source format=time caps=\"") + c.caps +
                  ",width=64,height=48,framerate=10/1\" ! bresenhamscale name=scale ! "
                  "video/x-raw,width=32,height=24 ! fakesink");
        ASSERT_NE(pipeline, nullptr);
        GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
        gst_app_src_push_buffer(GST_APP_SRC(source),
                                gst_buffer_new_allocate(nullptr, 65536, nullptr));
        gst_app_src_end_of_stream(GST_APP_SRC(source));
        gst_object_unref(source);
        Outcome outcome;
        play(pipeline, outcome);
        gst_object_unref(pipeline);
        ASSERT_NE(outcome.error, nullptr) << c.caps;
        const std::string message = outcome.error->message;
        for (const std::string& word :
             {std::string("scale cannot scale"), std::string(c.named), std::string("NV12,"),
              std::string("BGRx"), std::string("YUY2"), std::string("videoconvert"),
              std::string("progressive or interleaved")})
            EXPECT_NE(message.find(word), std::string::npos) << word << " is not in: " << message;
    }
}

// Frames too big for GStreamer to lay out (about 4 GiB and more), asked for downstream or
// arriving from upstream: refused in negotiation with the element's own error, naming the size,
// where GStreamer would end the stream with not-negotiated alone.
TEST(Refusal, TheElementNamesSizesGStreamerCannotHold) {
    const struct {
        const char* description;
        const char* words;
    } cases[] = {
        {"videotestsrc num-buffers=1 ! video/x-raw,format=I420,width=1,height=1 ! bresenhamscale "
         "name=scale ! video/x-raw,width=65536,height=65536 ! fakesink",
         "scale cannot scale I420 frames of 65536x65536"},
        {"videotestsrc num-buffers=1 ! video/x-raw,format=BGRx,width=64,height=48 ! bresenhamscale "
         "name=scale ! video/x-raw,width=50000,height=[1,2147483647] ! fakesink",
         "scale cannot scale BGRx frames of 50000x37500"},
        {"appsrc name=source format=time caps=\"video/x-raw,format=GRAY8,width=65536,"
         "height=65536,framerate=10/1\" ! bresenhamscale name=scale ! "
         "video/x-raw,width=32,height=24 ! fakesink",
         "scale cannot scale GRAY8 frames of 65536x65536"},
    };
    for (const auto& c : cases) {
        GstElement* pipeline = parse(c.description);
        ASSERT_NE(pipeline, nullptr);
        if (GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source")) {
            gst_app_src_push_buffer(GST_APP_SRC(source),
                                    gst_buffer_new_allocate(nullptr, 16, nullptr));
            gst_app_src_end_of_stream(GST_APP_SRC(source));
            gst_object_unref(source);
        }
        Outcome outcome;
        play(pipeline, outcome);
        gst_object_unref(pipeline);
        ASSERT_NE(outcome.error, nullptr) << c.description;
        EXPECT_NE(std::string(outcome.error->message).find(c.words), std::string::npos)
            << c.description << ": " << outcome.error->message;
    }
}

// A pointer position sent upstream from the element's output arrives in input pixels.
TEST(Navigation, PointerPositionsReachUpstreamInItsPixels) {
    const struct {
        const char* output;
        double x, y;  // upstream, for a pointer at 100, 50 of the output
    } cases[] = {
        {"width=200,height=200", 50, 25},
        {"width=50,height=400", 200, 12.5},
        {"width=100,height=100", 100, 50},
    };
    for (const auto& c : cases) {
        const std::string description =
            std::string(
                "videotestsrc name=source ! video/x-raw,format=I420,width=100,height=100 ! "
                "bresenhamscale name=scale ! video/x-raw,") +
            c.output + " ! fakesink";
        GstElement* pipeline = parse(description);
        ASSERT_NE(pipeline, nullptr);
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
        ASSERT_EQ(gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND),
                  GST_STATE_CHANGE_SUCCESS);
        GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
        GstElement* scale = gst_bin_get_by_name(GST_BIN(pipeline), "scale");
        GstPad* sourcePad = gst_element_get_static_pad(source, "src");
        GstPad* scalePad = gst_element_get_static_pad(scale, "src");
        struct Seen {
            double x = -1, y = -1;
        } seen;
        gst_pad_add_probe(
            sourcePad, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
            [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
                if (GST_EVENT_TYPE(event) == GST_EVENT_NAVIGATION) {
                    auto* s = static_cast<Seen*>(data);
                    gst_structure_get_double(gst_event_get_structure(event), "pointer_x", &s->x);
                    gst_structure_get_double(gst_event_get_structure(event), "pointer_y", &s->y);
                }
                return GST_PAD_PROBE_OK;
            },
            &seen, nullptr);
        gst_pad_send_event(scalePad, gst_event_new_navigation(gst_structure_new(
                                         "application/x-gst-navigation", "event", G_TYPE_STRING,
                                         "mouse-move", "pointer_x", G_TYPE_DOUBLE, 100.0,
                                         "pointer_y", G_TYPE_DOUBLE, 50.0, nullptr)));
        EXPECT_DOUBLE_EQ(seen.x, c.x) << description;
        EXPECT_DOUBLE_EQ(seen.y, c.y) << description;
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(scalePad);
        gst_object_unref(sourcePad);
        gst_object_unref(scale);
        gst_object_unref(source);
        gst_object_unref(pipeline);
    }
}

long residentKiB() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    const bool read = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
    std::fclose(f);
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Memory after 200 frames and after 2000: a frame's worth of memory kept per frame would grow it
// by half a gigabyte.
TEST(Memory, ALongRunStaysFlat) {
    struct Marks {
        long at200 = 0;
        long at2000 = 0;
        int frames = 0;
    } marks;
    GstElement* pipeline = parse(
        "videotestsrc pattern=ball num-buffers=2000 ! video/x-raw,format=I420,width=320,height=240 "
        "! "
        "bresenhamscale name=scale n-threads=3 ! video/x-raw,width=481,height=361 ! fakesink "
        "name=sink");
    ASSERT_NE(pipeline, nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer data) {
            auto* m = static_cast<Marks*>(data);
            ++m->frames;
            if (m->frames == 200)
                m->at200 = residentKiB();
            if (m->frames == 2000)
                m->at2000 = residentKiB();
            return GST_PAD_PROBE_OK;
        },
        &marks, nullptr);
    Outcome outcome;
    play(pipeline, outcome);
    EXPECT_TRUE(outcome.eos);
    ASSERT_EQ(marks.frames, 2000);
    ASSERT_GT(marks.at200, 0);
    EXPECT_LT(marks.at2000 - marks.at200, 2048)
        << "KiB resident after 200 frames: " << marks.at200 << ", after 2000: " << marks.at2000;
    gst_object_unref(pad);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    gst_init(&argc, &argv);
    // Registered from this program, so the sanitizer build tests the element it built.
    if (!gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "bresenhamscale",
                                    "bresenhamscale", bresenhamScaleRegister, "0", "MIT/X11",
                                    "tests", "tests", "tests")) {
        std::fprintf(stderr, "the element could not be registered\n");
        return 1;
    }
    const int status = RUN_ALL_TESTS();
    gst_deinit();
    return status;
}
