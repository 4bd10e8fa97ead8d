// SPDX-License-Identifier: MIT
// The sizes of a source and a target plane: one case of a table of scales.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace testsupport {

struct PlaneSizes {
    std::int32_t sourceWidth, sourceHeight, targetWidth, targetHeight;

    bool valid() const {
        return sourceWidth >= 1 && sourceHeight >= 1 && targetWidth >= 1 && targetHeight >= 1;
    }
    std::size_t sourceSamples() const {
        return static_cast<std::size_t>(sourceWidth) * static_cast<std::size_t>(sourceHeight);
    }
    std::size_t targetSamples() const {
        return static_cast<std::size_t>(targetWidth) * static_cast<std::size_t>(targetHeight);
    }
};

// As failure messages name a case: "640x480 -> 320x240".
inline std::ostream& operator<<(std::ostream& out, const PlaneSizes& s) {
    return out << s.sourceWidth << "x" << s.sourceHeight << " -> " << s.targetWidth << "x"
               << s.targetHeight;
}

}  // namespace testsupport
