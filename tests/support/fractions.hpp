// SPDX-License-Identifier: MIT
// Midpoint fractions of every kind: the intended 0.5, others in and out of range, and the IEEE
// special values. Each must keep every read inside the source.
#pragma once

#include <limits>

namespace testsupport {

inline const float kEveryKindOfFraction[] = {0.5f,
                                             0.75f,
                                             1.0f,
                                             2.0f,
                                             0.4999f,
                                             0.25f,
                                             0.0f,
                                             -0.0f,
                                             -1.0f,
                                             std::numeric_limits<float>::denorm_min(),
                                             std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity(),
                                             std::numeric_limits<float>::max(),
                                             std::numeric_limits<float>::lowest()};

}  // namespace testsupport
