// SPDX-License-Identifier: MIT
// The stack every entry takes, in every variant, for small targets (made in closed form) and large
// ones (through a plan): within what the band interface promises, so a thread with a small stack
// can scale. Measured on a thread whose stack is painted before it runs, the same way on every
// processor (AArch64 gives no thread a stack under 128 KiB, so a small one cannot show it there).
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "scaling/plan.hpp"
#include "scaling/scaling.hpp"
#include "support/plane_sizes.hpp"
#include "support/variant_tests.hpp"

namespace {

// What the band interface promises ("a few kilobytes"), with room for the larger frames of a
// sanitizer build; scalePlane is its one-band case. scaleLine maps a row in chunks on the stack and
// so takes more, but still fits a thread of 16 KiB.
constexpr std::size_t kBandBound = 8 * 1024;
constexpr std::size_t kLineBound = 16 * 1024;

constexpr std::size_t kPaintedBytes = 1 << 20;  // above the least stack a thread may have anywhere
constexpr unsigned char kPaint = 0xA5;

struct Probe {
    const std::function<void()>* work;
    std::uintptr_t top;  // where the thread's own frame stood when the work began
};

void* runProbe(void* argument) {
    Probe& probe = *static_cast<Probe*>(argument);
    volatile unsigned char here = 0;
    probe.top = reinterpret_cast<std::uintptr_t>(&here);
    (*probe.work)();
    return nullptr;
}

// The bytes of stack work used below its thread's own frame: the deepest painted byte it changed.
std::size_t stackUsedBy(const std::function<void()>& work) {
    void* stack = mmap(nullptr, kPaintedBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
        ADD_FAILURE() << "no memory for the thread's stack";
        return 0;
    }
    std::memset(stack, kPaint, kPaintedBytes);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, kPaintedBytes);
    Probe probe{&work, 0};
    pthread_t thread;
    const int created = pthread_create(&thread, &attributes, runProbe, &probe);
    pthread_attr_destroy(&attributes);
    if (created != 0) {
        munmap(stack, kPaintedBytes);
        ADD_FAILURE() << "no thread: " << std::strerror(created);
        return 0;
    }
    pthread_join(thread, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(stack);
    std::size_t untouched = 0;
    while (untouched < kPaintedBytes && bytes[untouched] == kPaint)
        ++untouched;
    munmap(stack, kPaintedBytes);
    return probe.top - (reinterpret_cast<std::uintptr_t>(stack) + untouched);
}

class StackOfVariant : public testsupport::VariantTest {};

TEST_P(StackOfVariant, EveryEntryStaysWithinTheBoundForSmallAndLargeTargets) {
    // Small targets (the closed form) from the smallest to the widest and the tallest; large
    // ones, reduced and enlarged, wide enough for every vector kernel.
    const testsupport::PlaneSizes cases[] = {
        {640, 480, 4, 1},         {700, 300, 64, 16},     {300, 1100, 1, 1024}, {3, 2, 64, 16},
        {1000, 1000, 1500, 1500}, {1920, 1080, 640, 360}, {700, 300, 65, 15},   {5, 3, 4000, 7}};
    for (const testsupport::PlaneSizes& c : cases) {
        const std::vector<std::uint8_t> source(c.sourceSamples(), 77);
        std::vector<std::uint8_t> target(c.targetSamples());
        const std::vector<std::uint16_t> wideSource(static_cast<std::size_t>(c.sourceWidth), 7777);
        std::vector<std::uint16_t> wideTarget(static_cast<std::size_t>(c.targetWidth));
        std::unique_ptr<scaling::ScalePlan, void (*)(scaling::ScalePlan*)> plan(
            scaling::makeScalePlan(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight,
                                   0.5f),
            scaling::releaseScalePlan);
        ASSERT_NE(plan, nullptr);
        const std::int32_t bandRows = c.targetHeight < 3 ? c.targetHeight : 3;
        struct Entry {
            const char* name;
            std::size_t bound;
            std::function<void()> run;
        };
        const Entry entries[] = {
            {"scalePlane", kBandBound,
             [&] {
                 scaling::scalePlane(target.data(), source.data(), c.sourceWidth, c.sourceHeight,
                                     c.targetWidth, c.targetHeight, 0.5f);
             }},
            {"scalePlaneRows", kBandBound,
             [&] {
                 const std::int32_t first = c.targetHeight - bandRows;
                 const scaling::SourceRows rows =
                     scaling::sourceRowsFor(plan.get(), first, bandRows);
                 scaling::scalePlaneRows(
                     plan.get(), target.data(),
                     source.data() + static_cast<std::size_t>(rows.first) * c.sourceWidth,
                     rows.first, first, bandRows);
             }},
            {"scaleLine", kLineBound,
             [&] {
                 scaling::scaleLine(target.data(), source.data(), c.sourceWidth, c.targetWidth,
                                    0.5f);
             }},
            {"scaleLine of 16-bit samples", kLineBound,
             [&] {
                 scaling::scaleLine(wideTarget.data(), wideSource.data(), c.sourceWidth,
                                    c.targetWidth, 0.5f);
             }},
        };
        for (const Entry& entry : entries) {
            EXPECT_LE(stackUsedBy(entry.run), entry.bound)
                << entry.name << " " << c.sourceWidth << "x" << c.sourceHeight << " -> "
                << c.targetWidth << "x" << c.targetHeight;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Available, StackOfVariant,
                         testing::ValuesIn(testsupport::variantNames(true)),
                         testsupport::variantTestName);

}  // namespace
