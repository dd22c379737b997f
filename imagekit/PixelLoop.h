// Marks a loop over a row's pixels inside a reader. The fuzz tree (clang,
// ORT_FUZZ_TREE) builds it without coverage, as it builds whole files of
// pixel loops without traced compares (ORT_PIXEL_LOOP_OPTIONS): a traced
// compare of every sample made a decoder tens of times slower than in
// Release, and pixel values are no structure for the fuzzer to learn. The
// sanitizers still check it; it stays out of line, so that it is not
// instrumented as part of its caller.
#pragma once

#ifdef ORT_FUZZ_TREE
#define KIT_PIXEL_LOOP __attribute__((noinline, no_sanitize("coverage")))
#else
#define KIT_PIXEL_LOOP
#endif
