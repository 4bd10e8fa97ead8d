// SPDX-License-Identifier: MIT
// Routes the public functions through one variant for as long as it lives, then through the one
// current before it again, also when a check returns early. Not for concurrent use (useVariant).
#pragma once

#include <string>
#include <string_view>

#include "dispatch/variants.hpp"

namespace testsupport {

class ScopedVariant {
  public:
    explicit ScopedVariant(std::string_view name)
        : previous_(scaling::detail::currentVariant().name),
          chosen_(scaling::detail::useVariant(std::string(name))) {}
    ~ScopedVariant() { scaling::detail::useVariant(std::string(previous_)); }
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;

    // False where this processor cannot run the variant: nothing was changed.
    explicit operator bool() const { return chosen_; }

  private:
    std::string_view previous_;  // a name in the variant table, which lives as long as the program
    bool chosen_;
};

}  // namespace testsupport
