// SPDX-License-Identifier: MIT
// Doubles a 2 x 2 plane, and a 2 x 2 image of two channels with padded rows, and checks known
// results, then doubles the plane's rows on the thread pool, band by band, so that a link that
// resolves to the wrong library or a broken header fails here.
#include <scaling/image.hpp>
#include <scaling/plan.hpp>
#include <scaling/scaling.hpp>
#include <scaling/thread_pool.hpp>

#include <cstdint>
#include <cstdio>

namespace {

bool holds(const std::uint8_t* made, const std::uint8_t* expected, int count, const char* what) {
    for (int i = 0; i < count; ++i) {
        if (made[i] != expected[i]) {
            std::fprintf(stderr, "%s: sample %d is %d, expected %d\n", what, i, made[i],
                         expected[i]);
            return false;
        }
    }
    return true;
}

}  // namespace

int main() {
    const std::uint8_t source[] = {0, 100, 200, 50};
    std::uint8_t target[16] = {};
    scaling::scalePlane(target, source, 2, 2, 4, 4, 0.5f);
    const std::uint8_t expected[] = {0,   50,  100, 100, 100, 87,  75, 75,
                                     200, 125, 50,  50,  200, 125, 50, 50};
    if (!holds(target, expected, 16, "plane")) {
        return 1;
    }

    // The same plane in channel 0, another in channel 1; 2 bytes of padding after each row.
    const std::uint8_t pixels[] = {0, 10, 100, 20, 99, 99, 200, 30, 50, 40, 99, 99};
    const scaling::SourceImage image = {pixels, 2, 2, 2, 6};
    std::uint8_t scaled[4 * 8] = {};
    const scaling::TargetImage into = {scaled, 4, 4, 2, 8};
    scaling::scaleImage(into, image, 0.5f);
    const std::uint8_t expectedImage[] = {0,  10, 50,  15, 100, 20,  100, 20,  100, 20, 87,
                                          25, 75, 30,  75, 30,  200, 30,  125, 35,  50, 40,
                                          50, 40, 200, 30, 125, 35,  50,  40,  50,  40};
    if (!holds(scaled, expectedImage, 32, "image")) {
        return 1;
    }

    // The plane again, one target row per job on up to four threads.
    scaling::ScalePlan* plan = scaling::makeScalePlan(2, 2, 4, 4, 0.5f);
    if (plan == nullptr) {
        std::fprintf(stderr, "no plan\n");
        return 1;
    }
    std::uint8_t banded[16] = {};
    struct Row {
        const scaling::ScalePlan* plan;
        const std::uint8_t* source;
        std::uint8_t* target;
        void operator()(unsigned row) const {
            scaling::scalePlaneRows(plan, target + 4 * row, source, 0, static_cast<int>(row), 1);
        }
    } row = {plan, source, banded};
    scaling::ThreadPool pool(4);
    pool.run(4, row);
    scaling::releaseScalePlan(plan);
    if (!holds(banded, expected, 16, "rows on the pool")) {
        return 1;
    }
    std::puts("consumer ok");
    return 0;
}
