// Test helpers: run an operation under every processor variant this machine
// can execute, and compare the variants' outputs with the baseline's.
#pragma once

#include "primitives/Primitives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// The variants the running processor can execute (the baseline always).
inline std::vector<int> SupportedVariants()
{
    uint64_t mask = 0;
    std::vector<int> variants{CpuVariantBaseline};
    if (GetCpuInfo(&mask, nullptr) != StatusNoError)
        return variants;
    if (mask & CpuFeatureSse3)
        variants.push_back(CpuVariantSse3);
    if (mask & CpuFeatureSsse3)
        variants.push_back(CpuVariantSsse3);
    if (mask & CpuFeatureSse41)
        variants.push_back(CpuVariantSse41);
    return variants;
}

// Selects each supported variant in turn, calls fn(variant), then restores the
// variant that was selected before.
template <class F>
void ForEachVariant(F&& fn)
{
    static const int codes[CpuVariantCount] = {0, 32, 33, 35};
    const int32_t saved = PrimitiveVariantIndex;
    for (int v : SupportedVariants()) {
        SelectPrimitiveVariant(codes[v]);
        SCOPED_TRACE("variant " + std::to_string(v));
        fn(v);
    }
    PrimitiveVariantIndex = saved;
}

// Runs fn(variant) -> std::vector<uint8_t> (the bytes produced) under every
// supported variant and expects each result to equal the baseline's.
template <class F>
void ExpectSameBytesInEveryVariant(F&& fn)
{
    std::vector<uint8_t> baseline;
    ForEachVariant([&](int v) {
        std::vector<uint8_t> bytes = fn(v);
        if (v == CpuVariantBaseline)
            baseline = std::move(bytes);
        else
            EXPECT_TRUE(bytes == baseline) << "variant " << v << " differs from the baseline";
    });
}

// A byte buffer filled with a reproducible pseudo-random pattern.
inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}
