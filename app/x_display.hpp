// The X display the windows go to, asked before any window exists: without one Qt aborts.
#pragma once

#include <optional>

// The width in pixels of the default screen of the display DISPLAY names, or nothing when that
// display cannot be reached (DISPLAY unset, no server there, or one that refuses this user).
std::optional<int> reachableScreenWidth();
