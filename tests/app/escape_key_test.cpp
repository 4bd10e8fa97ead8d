// SPDX-License-Identifier: MIT
// Which key codes end the run: Escape under any modifier flags, and no character whose code ends
// in 27.
#include <gtest/gtest.h>

#include "escape_key.hpp"

namespace {

struct KeyCase {
    int code;
    bool escape;
    const char* key;
};

TEST(IsEscapeKeyCode, EscapeWithModifiersAndCharactersEndingIn27) {
    const KeyCase cases[] = {
        // cv::waitKeyEx under OpenCV 4.6's Qt windows, measured under Xvfb (docs/viewer.md):
        // Escape is 27 with any modifiers but Ctrl alone, which gives no code.
        {27, true, "Escape"},
        {0x100021B, false, "U+021B t with comma below (Romanian)"},
        {0x100011B, false, "U+011B e with caron as its Unicode keysym"},
        {0x100091B, false, "U+091B Devanagari cha (Hindi, Shift+;)"},
        {0x1EC, false, "e with caron, the Czech layout's keysym"},
        {0x6C5, false, "Cyrillic ie (Russian)"},
        {0x74, false, "t"},
        {0x101001B, false, "U+1001B, a Unicode keysym whose bits 8 to 15 are 0"},
        {0x1008FF1B, false, "XF86Search, a vendor keysym"},
        {-1, false, "no key"},
        // The keyboard's modifier state in bits 16 to 23, as OpenCV's GTK windows add it.
        {27 | 0x01 << 16, true, "Shift+Escape (GTK)"},
        {27 | 0x04 << 16, true, "Ctrl+Escape (GTK)"},
        {27 | 0x08 << 16, true, "Alt+Escape (GTK)"},
        {27 | 0x10 << 16, true, "Escape, Num Lock on (GTK)"},
        {27 | 0x02 << 16, true, "Escape, Caps Lock on (GTK)"},
        {27 | 0xFF << 16, true, "Escape, every keyboard modifier (GTK)"},
        {0x100021B | 0x01 << 16, false, "Shift and a Unicode keysym (GTK)"},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(isEscapeKeyCode(c.code), c.escape) << c.key << ", code 0x" << std::hex << c.code;
}

}  // namespace
