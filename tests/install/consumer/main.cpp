// SPDX-License-Identifier: MIT
// Doubles a 2 x 2 plane and checks one known result, so that a link that resolves to the wrong
// library or a broken header fails here.
#include <scaling/scaling.hpp>

#include <cstdint>
#include <cstdio>

int main() {
    const std::uint8_t source[] = {0, 100, 200, 50};
    std::uint8_t target[16] = {};
    scaling::scalePlane(target, source, 2, 2, 4, 4, 0.5f);
    const std::uint8_t expected[] = {0,   50,  100, 100, 100, 87,  75, 75,
                                     200, 125, 50,  50,  200, 125, 50, 50};
    for (int i = 0; i < 16; ++i) {
        if (target[i] != expected[i]) {
            std::fprintf(stderr, "sample %d is %d, expected %d\n", i, target[i], expected[i]);
            return 1;
        }
    }
    std::puts("consumer ok");
    return 0;
}
