// SPDX-License-Identifier: MIT
// A row's bytes as samples of their type, for the sets written once for both widths.
#pragma once

#include <cstdint>

namespace scaling::detail {

// The plan's rows are whole samples apart (strides of whole samples, image.hpp), so a row of
// 16-bit samples is aligned as its samples are.
template <typename Sample>
Sample* samplesAt(std::uint8_t* p) {
    return reinterpret_cast<Sample*>(p);
}
template <typename Sample>
const Sample* samplesAt(const std::uint8_t* p) {
    return reinterpret_cast<const Sample*>(p);
}

}  // namespace scaling::detail
