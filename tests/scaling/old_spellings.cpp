// SPDX-License-Identifier: MIT
// Calls written against the 8-bit entries before they had 16-bit forms, as C++11 code: that this
// file compiles is the test that they still do, and running it that they mean what they meant
// (averageSamples of other integers converts them to 8 bits, as it always did). Addresses taken
// with the entry's type named still name the 8-bit form.
#include <scaling/image.hpp>
#include <scaling/plan.hpp>
#include <scaling/scaling.hpp>

#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace {

int failures = 0;

void expect(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

typedef void (*LineFn)(std::uint8_t*, const std::uint8_t*, std::int32_t, std::int32_t, float);
typedef void (*PlaneFn)(std::uint8_t*, const std::uint8_t*, std::int32_t, std::int32_t,
                        std::int32_t, std::int32_t, float);

// A caller that takes the entry as a typed template argument.
template <LineFn line>
void lineThrough(std::uint8_t* target, const std::uint8_t* source) {
    line(target, source, 2, 3, 0.5f);
}

}  // namespace

int main() {
    // Integers of other types than the samples', literals among them: the 8-bit mean, of each
    // converted to 8 bits, and of the 8-bit type.
    static_assert(std::is_same<decltype(scaling::averageSamples(1, 2)), std::uint8_t>::value,
                  "an int pair takes the 8-bit form");
    const int wide = 300;  // 44 as 8 bits
    expect(scaling::averageSamples(wide, 2) == 23, "averageSamples(int, int)");
    expect(scaling::averageSamples(std::uint8_t{200}, 100) == 150, "averageSamples(uint8_t, int)");
    expect(scaling::averageSamples(std::uint16_t{40000}, 1u) == 32,
           "averageSamples(uint16_t, unsigned) as 8 bits: (64 + 1) >> 1");
    expect(scaling::averageSamples('a', 'c') == 'b', "averageSamples(char, char)");
    // Two 16-bit samples take the 16-bit form.
    expect(scaling::averageSamples(std::uint16_t{40000}, std::uint16_t{50001}) == 45000,
           "averageSamples(uint16_t, uint16_t)");

    // Addresses with the 8-bit type named.
    std::uint8_t (*mean)(std::uint8_t, std::uint8_t) = &scaling::averageSamples;
    const LineFn line = &scaling::scaleLine;
    const PlaneFn plane = scaling::scalePlane;
    void (*image)(const scaling::TargetImage&, const scaling::SourceImage&, float) =
        &scaling::scaleImage;
    void (*imageRows)(const scaling::ScalePlan*, const scaling::TargetImage&,
                      const scaling::SourceImage&, std::int32_t, std::int32_t) =
        &scaling::scaleImageRows;
    void (*planeRows)(const scaling::ScalePlan*, std::uint8_t*, const std::uint8_t*, std::int32_t,
                      std::int32_t, std::int32_t) = &scaling::scalePlaneRows;
    scaling::ScalePlan* (*imagePlan)(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t, float) = &scaling::makeImagePlan;

    expect(mean(10, 21) == 15, "mean through its address");
    const std::uint8_t source[] = {10, 30, 50, 70};
    std::uint8_t target[9] = {};
    line(target, source, 2, 3, 0.5f);
    expect(target[0] == 10 && target[1] == 20 && target[2] == 30, "scaleLine through its address");
    std::uint8_t again[3] = {};
    lineThrough<&scaling::scaleLine>(again, source);
    expect(again[1] == 20, "scaleLine as a template argument");
    plane(target, source, 2, 2, 3, 3, 0.5f);
    expect(target[4] == 40, "scalePlane through its address: (20 + 60) >> 1");
    std::uint8_t pixels[9] = {};
    image(scaling::TargetImage{pixels, 3, 3, 1, 3}, scaling::SourceImage{source, 2, 2, 1, 2}, 0.5f);
    expect(pixels[4] == 40, "scaleImage through its address");
    scaling::ScalePlan* plan = imagePlan(2, 2, 3, 3, 1, 0.5f);
    expect(plan != nullptr, "makeImagePlan through its address");
    std::uint8_t rows[9] = {};
    planeRows(plan, rows, source, 0, 0, 3);
    expect(rows[4] == 40, "scalePlaneRows through its address");
    std::uint8_t band[9] = {};
    imageRows(plan, scaling::TargetImage{band, 3, 3, 1, 3},
              scaling::SourceImage{source, 2, 2, 1, 2}, 0, 0);
    expect(band[4] == 40, "scaleImageRows through its address");
    scaling::releaseScalePlan(plan);

    if (failures == 0) {
        std::puts("old spellings ok");
    }
    return failures == 0 ? 0 : 1;
}
