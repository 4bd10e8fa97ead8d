// SPDX-License-Identifier: MIT
// LeakSanitizer's suppressions for the element's tests, built into the program so that they hold
// wherever it runs: when the build lists its tests, under ctest, and by hand.
//
// GLib's constructor allocates its first quark table (16 KiB) while the loader initialises the
// libraries; once a process has more quarks than fit (the registry of a machine with many plugins
// has), GLib moves to a larger table and leaves the first behind on purpose, so that lookups need
// no lock. That block is the only allocation these tests make while a library's initialiser runs:
// the element and the scaling library are linked into the program, whose own initialisers run
// after the loader's, so nothing of ours is hidden by the frame matched here.
//
// GLib is built without frame pointers, so the fast unwinder stops at g_malloc and never reaches
// the loader's frame: allocations are unwound with DWARF, as deep as that frame lies (7 frames).
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dl_init\n";
}

extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0:malloc_context_size=10";
}
#endif
