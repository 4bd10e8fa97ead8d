// The sizes and percentages every contender is measured at.
#pragma once

#include <vector>

namespace bench {

struct SweepPoint {
    int width;
    int height;
    int percent;
};

inline std::vector<SweepPoint> sweepPoints() {
    std::vector<SweepPoint> points;
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1280, 720}, std::pair{1920, 1080}}) {
        for (int percent : {1, 33, 50, 100, 101, 150, 200, 500}) {
            points.push_back({w, h, percent});
        }
    }
    return points;
}

void registerPlaneBenchmarks();
void registerFrameBenchmarks();
void registerThreadBenchmarks();

}  // namespace bench
