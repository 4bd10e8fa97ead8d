// SPDX-License-Identifier: MIT
// The band interface as a C++11 user sees it: a plane made in two bands from the rows each needs
// equals scalePlane's plane.
#include <scaling/plan.hpp>
#include <scaling/scaling.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main() {
    const std::int32_t sourceWidth = 37, sourceHeight = 23, targetWidth = 80, targetHeight = 51;
    std::vector<std::uint8_t> source(sourceWidth * sourceHeight);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    std::vector<std::uint8_t> whole(targetWidth * targetHeight), bands(whole.size());
    scaling::scalePlane(&whole[0], &source[0], sourceWidth, sourceHeight, targetWidth, targetHeight,
                        0.5f);
    scaling::ScalePlan* plan =
        scaling::makeScalePlan(sourceWidth, sourceHeight, targetWidth, targetHeight, 0.5f);
    if (plan == nullptr) {
        std::fputs("no plan\n", stderr);
        return 1;
    }
    const std::int32_t split = 20;
    const std::int32_t firsts[] = {0, split}, counts[] = {split, targetHeight - split};
    for (int b = 0; b < 2; ++b) {
        const scaling::SourceRows needed = scaling::sourceRowsFor(plan, firsts[b], counts[b]);
        // Only the rows named, copied out, so that a read of any other would show.
        std::vector<std::uint8_t> rows(
            &source[needed.first * sourceWidth],
            &source[(needed.first + needed.count) * sourceWidth - 1] + 1);
        scaling::scalePlaneRows(plan, &bands[firsts[b] * targetWidth], &rows[0], needed.first,
                                firsts[b], counts[b]);
    }
    scaling::releaseScalePlan(plan);
    if (std::memcmp(&whole[0], &bands[0], whole.size()) != 0) {
        std::fputs("bands differ from scalePlane\n", stderr);
        return 1;
    }
    std::puts("band interface ok");
    return 0;
}
