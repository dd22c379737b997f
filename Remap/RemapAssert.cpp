/*
 * Reports a failed check on stderr, then aborts.
 */
#include "Remap/RemapAssert.h"

#include <cstdio>
#include <cstdlib>

void RemapAssertFailed(const char* condition, const char* function, const char* file)
{
    std::fprintf(stderr, "Assertion failed: (%s), function %s, file %s.\n", condition, function, file);
    // Flushed first because abort need not flush streams.
    std::fflush(stderr);
    std::abort();
}
