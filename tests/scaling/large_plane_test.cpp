// SPDX-License-Identifier: MIT
// Planes of more than 2^31 samples: offsets into them must not wrap at 32 bits. The memory is
// mapped lazily, so only the pages the scaler touches are ever backed.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "scaling/scaling.hpp"
#include "support/closed_form_model.hpp"

namespace {

class LazyPlane {
  public:
    explicit LazyPlane(std::size_t size) : size_(size) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        data_ = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
    }
    LazyPlane(const LazyPlane&) = delete;
    LazyPlane& operator=(const LazyPlane&) = delete;
    ~LazyPlane() {
        if (data_ != nullptr)
            munmap(data_, size_);
    }
    std::uint8_t* data() { return data_; }

  private:
    std::size_t size_;
    std::uint8_t* data_;
};

constexpr std::size_t k2To31 = std::size_t{1} << 31;

// A 65536 x 49153 source reduced to 3 rows reads rows 0, 16384 and 32768 (past 2^31 samples) and
// the rows below them.
TEST(LargePlane, ReadsRowsPastTwoToThe31) {
    const std::int32_t SW = 65536, SH = 49153, TW = 4, TH = 3;
    LazyPlane source(static_cast<std::size_t>(SW) * SH);
    ASSERT_NE(source.data(), nullptr);
    for (std::int64_t row : {0, 1, 16384, 16385, 32768, 32769}) {
        for (std::int64_t x = 0; x < SW; x += 4096) {
            source.data()[row * SW + x] = static_cast<std::uint8_t>(row * 3 + x / 4096 * 29 + 1);
        }
    }
    ASSERT_GE(std::size_t{32768} * SW, k2To31);
    testsupport::Samples target(TW * TH);
    scaling::scalePlane(target.data(), source.data(), SW, SH, TW, TH, 0.5f);
    EXPECT_EQ(target, testsupport::modelPlane(source.data(), SW, SH, TW, TH));
    EXPECT_NE(target[2 * TW], 0);  // the row past 2^31 was really read
}

// A two-row column enlarged to 65536 x 32769 writes past 2^31 samples of target.
TEST(LargePlane, WritesRowsPastTwoToThe31) {
    const std::int32_t TW = 65536, TH = 32769;
    const std::uint8_t source[] = {10, 200};
    LazyPlane target(static_cast<std::size_t>(TW) * TH);
    ASSERT_NE(target.data(), nullptr);
    ASSERT_GT(static_cast<std::size_t>(TW) * TH, k2To31);
    scaling::scalePlane(target.data(), source, 1, 2, TW, TH, 0.5f);
    const testsupport::Samples column = testsupport::modelPlane(source, 1, 2, 1, TH);
    for (std::int64_t t = 0; t < TH; ++t) {
        const std::uint8_t* row = target.data() + t * TW;
        ASSERT_EQ(row[0], column[t]) << t;
        ASSERT_EQ(std::memcmp(row, row + 1, TW - 1), 0) << t;  // the row is constant
    }
}

}  // namespace
