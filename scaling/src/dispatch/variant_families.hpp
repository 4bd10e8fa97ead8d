// SPDX-License-Identifier: MIT
// The families of the variant list (variant_list.def) this build holds: SCALING_IN_BUILD_<family>
// gives its arguments for a family the build holds and nothing for any other. The one reading of
// a row's family in the sources: the table and the kernel sets' declarations both go through it
// (CMake reads the list for the files it compiles).
#pragma once

#if !defined(SCALING_PLAIN_ONLY) && (defined(__x86_64__) || defined(__i386__))
#define SCALING_IN_BUILD_x86(...) __VA_ARGS__
#else
#define SCALING_IN_BUILD_x86(...)
#endif

#if !defined(SCALING_PLAIN_ONLY) && defined(__aarch64__)
#define SCALING_IN_BUILD_arm64(...) __VA_ARGS__
#else
#define SCALING_IN_BUILD_arm64(...)
#endif

#if !defined(SCALING_PLAIN_ONLY)
#define SCALING_IN_BUILD_portable(...) __VA_ARGS__
#else
#define SCALING_IN_BUILD_portable(...)
#endif

#define SCALING_IN_BUILD_reference(...) __VA_ARGS__
