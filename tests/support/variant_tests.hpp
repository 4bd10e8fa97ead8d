// SPDX-License-Identifier: MIT
// Tests made once per variant, each instance named by its variant: one variant can be run alone
// (--gtest_filter=*AVX2*) and a failure names its variant.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/variants.hpp"
#include "variant_switch.hpp"

namespace testsupport {

// The names of the variants this processor can run, best first; "plain" only when asked for.
inline std::vector<std::string> variantNames(bool withPlain) {
    std::vector<std::string> names;
    for (const scaling::detail::Variant& v : scaling::detail::availableVariants()) {
        if (withPlain || v.name != "plain") {
            names.emplace_back(v.name);
        }
    }
    return names;
}

// Test names take letters, digits and underscores only: "scalar-map" becomes "scalar_map".
inline std::string testNameOf(std::string_view variant) {
    std::string name(variant);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

inline std::string variantTestName(const testing::TestParamInfo<std::string>& info) {
    return testNameOf(info.param);
}

// A test of the variant its parameter names; while it runs the public functions go through that
// variant, and afterwards through the one they start on again.
class VariantTest : public testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        for (const scaling::detail::Variant& v : scaling::detail::availableVariants()) {
            if (v.name == GetParam()) {
                variant_ = &v;
            }
        }
        ASSERT_NE(variant_, nullptr) << GetParam();
        chosen_.emplace(variant_->name);
        ASSERT_TRUE(*chosen_);
    }

    void TearDown() override { chosen_.reset(); }

    const scaling::detail::Variant& variant() const { return *variant_; }

  private:
    const scaling::detail::Variant* variant_ = nullptr;
    std::optional<ScopedVariant> chosen_;
};

}  // namespace testsupport
