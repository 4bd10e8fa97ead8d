// SPDX-License-Identifier: MIT
#include "eight_bit_colour.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

namespace {

// The frame's channels that become colour channels 0, 1 and 2: a grey channel repeated, channels
// past the third dropped.
std::array<int, 3> colourChannelsOf(const cv::Mat& frame) {
    const int last = frame.channels() - 1;
    return {0, std::min(1, last), std::min(2, last)};
}

// The colour channels of the frame as 8-bit colour: the high byte of each sample, flip moving
// signed depths up by half their range. Only those three channels are read, and the pixels are
// walked by pointer, so rows of any length and channel count work.
template <typename Sample, unsigned flip>
void highBytesOf(const cv::Mat& frame, cv::Mat& colour) {
    constexpr int shift = 8 * (sizeof(Sample) - 1);
    using Bits = std::make_unsigned_t<Sample>;
    const std::array<int, 3> channel = colourChannelsOf(frame);
    const int channels = frame.channels();
    for (int y = 0; y < frame.rows; ++y) {
        const Sample* in = frame.ptr<Sample>(y);
        std::uint8_t* out = colour.ptr<std::uint8_t>(y);
        for (int x = 0; x < frame.cols; ++x, in += channels, out += 3) {
            for (int k = 0; k < 3; ++k) {
                out[k] =
                    static_cast<std::uint8_t>((static_cast<Bits>(in[channel[k]]) >> shift) ^ flip);
            }
        }
    }
}

}  // namespace

// Integer depths by shifts, not convertTo, which takes 32-bit integers through single-precision
// floats and so rounds the high byte of values near every multiple of 2^24.
const cv::Mat& asEightBitColour(const cv::Mat& frame, cv::Mat& converted) {
    if (frame.type() == CV_8UC3) {
        return frame;
    }
    converted.create(frame.size(), CV_8UC3);
    switch (frame.depth()) {
        case CV_8S:
            highBytesOf<std::int8_t, 0x80>(frame, converted);
            return converted;
        case CV_16U:
            highBytesOf<std::uint16_t, 0>(frame, converted);
            return converted;
        case CV_16S:
            highBytesOf<std::int16_t, 0x80>(frame, converted);
            return converted;
        case CV_32S:
            highBytesOf<std::int32_t, 0x80>(frame, converted);
            return converted;
        default:
            break;
    }
    cv::Mat eightBit = frame;
    if (frame.depth() != CV_8U)
        frame.convertTo(eightBit, CV_8U, 255.0);
    const std::array<int, 3> channel = colourChannelsOf(frame);
    const int fromTo[] = {channel[0], 0, channel[1], 1, channel[2], 2};
    cv::mixChannels(&eightBit, 1, &converted, 1, fromTo, 3);
    return converted;
}
