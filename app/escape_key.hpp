// SPDX-License-Identifier: MIT
// Which codes of cv::waitKeyEx are Escape.
#pragma once

// Whether code, as cv::waitKeyEx gives it, is Escape: 27, with nothing above it but modifier
// flags in bits 16 to 23. OpenCV's Qt windows give 27 for Escape whatever the modifiers (measured
// under Xvfb) and put none there; its GTK windows put the keyboard's modifier state there. A
// character is never Escape, though its code may end in 27: its code is the X keysym where it
// has no Latin-1 value, which sets bits 8 to 15 (the Czech ě is 0x1EC) or, as a Unicode keysym
// (0x1000000 + the code point: the Romanian ț is 0x100021B, the Hindi छ 0x100091B), bit 24.
// -1, no key, is not Escape either.
bool isEscapeKeyCode(int code);
