// SPDX-License-Identifier: MIT
// Copies that must not depend on where the buffers lie. Two sweeps, every scalePlane variant but
// the plain scaler:
//   placement/<contender>/<width>x<height>/<offset>: a plane at 100 % (one whole-plane copy), the
//     target placed `offset` bytes past the source modulo 4096; memcpy of the same bytes beside.
//   pitch/<contender>/<source width>x<source height>/<target width>: 500 % in height, target rows
//     of about five times the source width, so rows just past 4096 bytes are copied down from the
//     row above at that distance. Items are output samples, for the time per sample.
// Registered on load, so the benchmark's main needs no change.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "dispatch/variants.hpp"
#include "page_aligned.hpp"
#include "scaling/scaling.hpp"
#include "support/variant_switch.hpp"
#include "test_images.hpp"

namespace bench {

namespace {

// The same samples as every other case; the source on a page, the target `offset` past one.
struct Placed {
    Placed(int width, int height, std::int64_t offset) : bytes(std::int64_t{width} * height) {
        source = pageAlignedPlane({width, height}, sourceBlock);
        testImage(width, height, 1).copyTo(source);
        to = pageAlignedPlane({static_cast<int>(bytes + offset), 1}, targetBlock).data + offset;
    }
    std::int64_t bytes;
    cv::Mat sourceBlock, targetBlock;  // the memory source and target lie in
    cv::Mat source;
    std::uint8_t* to;
};

void placedPlane(benchmark::State& state, const std::string& variant, int width, int height,
                 std::int64_t offset) {
    const testsupport::ScopedVariant chosen(variant);
    if (!chosen) {
        state.SkipWithError("variant not available");
        return;
    }
    Placed c(width, height, offset);
    for (auto _ : state) {
        scaling::scalePlane(c.to, c.source.data, width, height, width, height,
                            scaling::kIntendedMidpoint);
        benchmark::DoNotOptimize(c.to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * c.bytes);
}

void placedMemcpy(benchmark::State& state, int width, int height, std::int64_t offset) {
    Placed c(width, height, offset);
    for (auto _ : state) {
        std::memcpy(c.to, c.source.data, static_cast<std::size_t>(c.bytes));
        benchmark::DoNotOptimize(c.to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * c.bytes);
}

void pitchPlane(benchmark::State& state, const std::string& variant, int sourceWidth,
                int sourceHeight, int targetWidth) {
    const testsupport::ScopedVariant chosen(variant);
    if (!chosen) {
        state.SkipWithError("variant not available");
        return;
    }
    const int targetHeight = sourceHeight * 5;
    const cv::Mat source = testImage(sourceWidth, sourceHeight, 1);
    cv::Mat target(targetHeight, targetWidth, CV_8UC1);
    for (auto _ : state) {
        scaling::scalePlane(target.data, source.data, sourceWidth, sourceHeight, targetWidth,
                            targetHeight, scaling::kIntendedMidpoint);
        benchmark::DoNotOptimize(target.data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * targetWidth *
                            targetHeight);
}

// Appended piece by piece: GCC 12 sees a false overlap in a chain of string additions.
std::string caseName(const char* kind, const std::string& contender, int width, int height,
                     std::int64_t last) {
    std::string name = kind;
    name.append("/").append(contender).append("/").append(std::to_string(width));
    name.append("x").append(std::to_string(height)).append("/").append(std::to_string(last));
    return name;
}

bool registerPlacementBenchmarks() {
    const std::pair<int, int> planes[] = {{640, 480}, {1920, 1080}};
    const std::int64_t offsets[] = {0, 8, 16, 24, 64, 1040};
    for (const auto& [width, height] : planes) {
        for (const std::int64_t offset : offsets) {
            for (const auto& variant : scaling::detail::availableVariants()) {
                if (variant.name == "plain")
                    continue;  // the reference copies row by row; it is not what users run
                const std::string name = caseName(
                    "placement", "scalePlane:" + std::string(variant.name), width, height, offset);
                benchmark::RegisterBenchmark(name.c_str(), placedPlane, std::string(variant.name),
                                             width, height, offset);
            }
            benchmark::RegisterBenchmark(
                caseName("placement", "memcpy", width, height, offset).c_str(), placedMemcpy, width,
                height, offset);
        }
    }
    // Rows of 4116..4124 bytes lie 20..28 bytes past a page from the row above; 4136 and 4160
    // are the neighbours clear of that.
    constexpr int kSourceHeight = 216;
    for (const int targetWidth : {4116, 4118, 4120, 4122, 4124, 4136, 4160}) {
        const int sourceWidth = targetWidth / 5;
        for (const auto& variant : scaling::detail::availableVariants()) {
            if (variant.name == "plain")
                continue;
            const std::string name = caseName("pitch", "scalePlane:" + std::string(variant.name),
                                              sourceWidth, kSourceHeight, targetWidth);
            benchmark::RegisterBenchmark(name.c_str(), pitchPlane, std::string(variant.name),
                                         sourceWidth, kSourceHeight, targetWidth);
        }
    }
    return true;
}

const bool registered = registerPlacementBenchmarks();

}  // namespace

}  // namespace bench
