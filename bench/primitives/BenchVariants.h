// Selecting a processor variant for a benchmark run (the argument is the
// variant index 0 to 3: baseline, SSE3, SSSE3, SSE4.1).
#pragma once

#include "primitives/Primitives.h"

#include <benchmark/benchmark.h>

// SelectPrimitiveVariant codes that select variants 0 to 3.
inline constexpr int32_t BenchVariantCodes[CpuVariantCount] = {0, 32, 33, 35};

// Selects the variant, or marks the run skipped when the processor lacks it.
inline bool SelectBenchVariant(benchmark::State& state, int variant)
{
    static const uint64_t needs[CpuVariantCount] = {0, CpuFeatureSse3, CpuFeatureSsse3, CpuFeatureSse41};
    uint64_t mask = 0;
    GetCpuInfo(&mask, nullptr);
    if ((mask & needs[variant]) != needs[variant]) {
        state.SkipWithError("variant not supported by this processor");
        return false;
    }
    SelectPrimitiveVariant(BenchVariantCodes[variant]);
    return true;
}
