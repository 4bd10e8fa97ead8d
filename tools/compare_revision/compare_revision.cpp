// SPDX-License-Identifier: MIT
// An earlier scaling library (its symbols renamed to the scalold namespace by
// compare_revision.sh) against the working tree's, in one process.
//   compare_revision bytes: every entry of both, variant by variant, over random sizes, midpoint
//     fractions and bands, and over the benchmark's cases; exits 1 when any byte differs.
//   compare_revision speed VARIANT ROUNDS BYTES PERCENT: scalePlane of the benchmark's sources at
//     its percentages (or only PERCENT), new ÷ old per round, the two timed one after the other in
//     alternating order, each over BYTES of output; the median and the spread per case.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scaling/plan.hpp"
#include "scaling/scaling.hpp"

// The variant switch both revisions keep for tests and benchmarks
// (scaling/src/dispatch/variants.hpp).
namespace scaling::detail {
bool useVariant(const std::string& name);
}

// The earlier revision's entries, renamed: the installed interface as both revisions declare it.
namespace scalold {
struct ScalePlan;
struct SourceRows {
    std::int32_t first;
    std::int32_t count;
};
void scaleLine(std::uint8_t*, const std::uint8_t*, std::int32_t, std::int32_t, float);
void scalePlane(std::uint8_t*, const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t,
                std::int32_t, float);
ScalePlan* makeScalePlan(std::int32_t, std::int32_t, std::int32_t, std::int32_t, float);
void releaseScalePlan(ScalePlan*);
SourceRows sourceRowsFor(const ScalePlan*, std::int32_t, std::int32_t);
void scalePlaneRows(const ScalePlan*, std::uint8_t*, const std::uint8_t*, std::int32_t,
                    std::int32_t, std::int32_t);
namespace detail {
bool useVariant(const std::string& name);
}
}  // namespace scalold

using Bytes = std::vector<std::uint8_t>;
static std::mt19937 rng(12345);

static Bytes randomBytes(std::size_t n) {
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

static long failures = 0, checks = 0, narrowerBands = 0;

static void checkPlane(int sw, int sh, int tw, int th, float f) {
    Bytes src = randomBytes(std::size_t(sw) * sh);
    Bytes a(std::size_t(tw) * th + 1, 0xA5), b(std::size_t(tw) * th + 1, 0xA5);
    scalold::scalePlane(a.data(), src.data(), sw, sh, tw, th, f);
    scaling::scalePlane(b.data(), src.data(), sw, sh, tw, th, f);
    ++checks;
    if (a != b) {
        if (++failures < 20)
            std::printf("PLANE DIFF %dx%d -> %dx%d f=%g\n", sw, sh, tw, th, f);
    }
    // The band entries, in bands of random height, each given only the rows it names.
    if (tw == 0 || th == 0)
        return;
    scalold::ScalePlan* po = scalold::makeScalePlan(sw, sh, tw, th, f);
    scaling::ScalePlan* pn = scaling::makeScalePlan(sw, sh, tw, th, f);
    if (!po || !pn) {
        std::printf("no plan %dx%d\n", sw, sh);
        ++failures;
        return;
    }
    std::fill(a.begin(), a.end(), 0x5A);
    std::fill(b.begin(), b.end(), 0x5A);
    int row = 0;
    while (row < th) {
        int count = std::min<int>(th - row, 1 + int(rng() % 7));
        auto ro = scalold::sourceRowsFor(po, row, count);
        auto rn = scaling::sourceRowsFor(pn, row, count);
        ++checks;
        // A band may name one row fewer than before (the row below, which only a blended last
        // row reads): the bytes, checked below, say whether it needed it.
        if (rn.first != ro.first || rn.count > ro.count || rn.count < ro.count - 1) {
            if (++failures < 20)
                std::printf("ROWS DIFF %dx%d -> %dx%d\n", sw, sh, tw, th);
        } else if (rn.count != ro.count) {
            ++narrowerBands;
        }
        scalold::scalePlaneRows(po, a.data() + std::size_t(row) * tw,
                                src.data() + std::size_t(ro.first) * sw, ro.first, row, count);
        scaling::scalePlaneRows(pn, b.data() + std::size_t(row) * tw,
                                src.data() + std::size_t(rn.first) * sw, rn.first, row, count);
        row += count;
    }
    ++checks;
    if (a != b) {
        if (++failures < 20)
            std::printf("BANDS DIFF %dx%d -> %dx%d f=%g\n", sw, sh, tw, th, f);
    }
    scalold::releaseScalePlan(po);
    scaling::releaseScalePlan(pn);
}

static void checkLine(int sl, int tl, float f) {
    Bytes src = randomBytes(sl);
    Bytes a(tl + 1, 1), b(tl + 1, 1);
    scalold::scaleLine(a.data(), src.data(), sl, tl, f);
    scaling::scaleLine(b.data(), src.data(), sl, tl, f);
    ++checks;
    if (a != b && ++failures < 20)
        std::printf("LINE DIFF %d -> %d f=%g\n", sl, tl, f);
}

static const int kPercents[] = {1,   10,  25,  33,  50,  66,  75,  99, 100,
                                101, 125, 150, 200, 250, 300, 400, 500};
static const int kSources[][2] = {{640, 480}, {1280, 720}, {1920, 1080}, {3840, 2160}};

static int scaled(int v, int p) {
    return int(std::int64_t(v) * p / 100);
}

// Every variant of the list; those a library or this processor lacks are skipped.
#define SCALING_VARIANT_ROW(name, family, kernels, features, file, flags) name,
static const std::vector<std::string> kVariants = {
#include "../../scaling/src/dispatch/variant_list.def"
};
#undef SCALING_VARIANT_ROW

static void bytes(const std::vector<std::string>& variants) {
    const float fractions[] = {0.5f, 0.0f, 1.0f, 0.25f, 0.75f, 0.3f};
    for (const auto& v : variants) {
        if (!scalold::detail::useVariant(v) || !scaling::detail::useVariant(v)) {
            std::printf("variant %s: not in both\n", v.c_str());
            continue;
        }
        long before = failures, c0 = checks;
        for (int i = 0; i < 3000; ++i) {
            int sw = 1 + rng() % 300, sh = 1 + rng() % 120;
            int tw = rng() % 700, th = rng() % 200;
            if (i % 3 == 0)
                tw = sw * (1 + rng() % 4), th = sh;  // multiples
            if (i % 3 == 1)
                tw = std::max(1, sw / int(1 + rng() % 6));
            checkPlane(sw, sh, tw, th, fractions[i % 6]);
        }
        for (int i = 0; i < 5000; ++i)
            checkLine(1 + rng() % 5000, rng() % 9000, fractions[i % 6]);
        for (auto& s : kSources)
            for (int p : kPercents)
                checkPlane(s[0], s[1], scaled(s[0], p), scaled(s[1], p), 0.5f);
        checkPlane(1920, 1080, 1920, 1620, 0.5f);
        std::printf("variant %-11s %ld checks, %ld differ\n", v.c_str(), checks - c0,
                    failures - before);
    }
}

template <class F>
static double timeIt(F f, int iterations) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i)
        f();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count() / iterations;
}

static double budget = 4e6;
static int onlyPercent = 0;
static void speed(const std::string& variant, int rounds) {
    scalold::detail::useVariant(variant);
    scaling::detail::useVariant(variant);
    std::printf("\nspeed, variant %s: new / old, median of %d interleaved rounds [min..max]\n",
                variant.c_str(), rounds);
    std::printf("%-11s", "source");
    for (int p : kPercents)
        std::printf(" %6d%%", p);
    std::printf("\n");
    std::vector<double> all;
    for (auto& s : kSources) {
        int sw = s[0], sh = s[1];
        Bytes src = randomBytes(std::size_t(sw) * sh);
        std::printf("%4dx%-6d", sw, sh);
        std::string spread;
        for (int p : kPercents) {
            if (onlyPercent && p != onlyPercent)
                continue;
            int tw = scaled(sw, p), th = scaled(sh, p);
            Bytes dst(std::size_t(tw) * th + 64);
            double bytesOut = double(tw) * th;
            int iterations = std::max(1, int(budget / std::max(1.0, bytesOut)));
            auto runOld = [&] {
                scalold::scalePlane(dst.data(), src.data(), sw, sh, tw, th, 0.5f);
            };
            auto runNew = [&] {
                scaling::scalePlane(dst.data(), src.data(), sw, sh, tw, th, 0.5f);
            };
            runOld();
            runNew();
            std::vector<double> ratios;
            for (int r = 0; r < rounds; ++r) {
                double o, n;
                if (r % 2) {
                    o = timeIt(runOld, iterations);
                    n = timeIt(runNew, iterations);
                } else {
                    n = timeIt(runNew, iterations);
                    o = timeIt(runOld, iterations);
                }
                ratios.push_back(n / o);
            }
            std::sort(ratios.begin(), ratios.end());
            double med = ratios[ratios.size() / 2];
            all.push_back(med);
            std::printf(" %7.3f", med);
            char buf[64];
            std::snprintf(buf, sizeof buf, " [%.2f..%.2f]", ratios.front(), ratios.back());
            spread += buf;
        }
        std::printf("\n    spread:%s\n", spread.c_str());
    }
    std::sort(all.begin(), all.end());
    std::printf("all cases: median %.3f, min %.3f, max %.3f\n", all[all.size() / 2], all.front(),
                all.back());
}

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "bytes";
    if (mode == "bytes") {
        bytes(kVariants);
        std::printf("total %ld checks, %ld differ; %ld bands name one row fewer\n", checks,
                    failures, narrowerBands);
        return failures ? 1 : 0;
    }
    std::string variant = argc > 2 ? argv[2] : "AVX2";
    int rounds = argc > 3 ? std::atoi(argv[3]) : 11;
    if (argc > 4)
        budget = std::atof(argv[4]);
    if (argc > 5)
        onlyPercent = std::atoi(argv[5]);
    speed(variant, rounds);
    return 0;
}
