// SPDX-License-Identifier: MIT
#include "escape_key.hpp"

namespace {

constexpr int escapeCode = 27;
constexpr int modifierFlags = 0xFF << 16;

}  // namespace

bool isEscapeKeyCode(int code) {
    return (code & ~modifierFlags) == escapeCode;
}
