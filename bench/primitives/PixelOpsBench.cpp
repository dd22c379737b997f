// Per-pixel primitives on an 8000 x 4000 three-channel picture, in every
// processor variant, beside a plain memcpy of the same bytes as the memory
// bandwidth ceiling. Bytes processed count what is read plus what is written.
#include "primitives/Primitives.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr int width = 8000;
constexpr int height = 4000;
constexpr int64_t elements = int64_t(width) * height * 3;
const ImageSize picture{width, height};

struct Freer
{
    void operator()(void* p) const { AlignedFree(p); }
};
using Block = std::unique_ptr<uint8_t, Freer>;

// A picture-sized block of `bytes`, every page touched, with a pattern that
// is not all zero.
Block MakeBlock(int64_t bytes)
{
    // AlignedMalloc takes a 32-bit count; the largest picture here is 384 MB.
    Block b(static_cast<uint8_t*>(AlignedMalloc(int32_t(bytes))));
    for (int64_t i = 0; i < bytes; ++i)
        b.get()[i] = uint8_t(i * 2654435761u >> 24);
    return b;
}

// The blocks are made once and shared by every benchmark.
uint8_t* Source8u()
{
    static Block b = MakeBlock(elements);
    return b.get();
}
uint16_t* Source16u()
{
    static Block b = MakeBlock(elements * 2);
    return reinterpret_cast<uint16_t*>(b.get());
}
float* Floats()
{
    static Block b = [] {
        Block f = MakeBlock(elements * 4);
        float* p = reinterpret_cast<float*>(f.get());
        for (int64_t i = 0; i < elements; ++i)
            p[i] = float(i % 65536) / 65535.0f;
        return f;
    }();
    return reinterpret_cast<float*>(b.get());
}
uint8_t* Destination()
{
    static Block b = MakeBlock(elements * 4);
    return b.get();
}

const char* VariantName(int64_t code)
{
    switch (code) {
    case 0: return "baseline";
    case 32: return "sse3";
    case 33: return "ssse3";
    default: return "sse4.1";
    }
}

bool Select(benchmark::State& state)
{
    uint64_t mask = 0;
    GetCpuInfo(&mask, nullptr);
    const int64_t code = state.range(0);
    const uint64_t needs = code == 32 ? CpuFeatureSse3 : code == 33 ? CpuFeatureSsse3 : code == 35 ? CpuFeatureSse41 : uint64_t(0);
    if ((mask & needs) != needs) {
        state.SkipWithError("the processor lacks this variant");
        return false;
    }
    SelectPrimitiveVariant(int32_t(code));
    state.SetLabel(VariantName(code));
    return true;
}

void Finish(benchmark::State& state, int64_t bytesPerIteration)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytesPerIteration);
    SelectPrimitiveVariant(0);
}

void BM_ScaleDepth16uTo8uC3(benchmark::State& state)
{
    if (!Select(state))
        return;
    const uint16_t* src = Source16u();
    uint8_t* dst = Destination();
    for (auto _ : state)
        benchmark::DoNotOptimize(ScaleDepth16uTo8uC3(src, width * 6, dst, width * 3, picture, 1));
    Finish(state, elements * (2 + 1));
}

void BM_Convert16uTo32fC3(benchmark::State& state)
{
    if (!Select(state))
        return;
    const uint16_t* src = Source16u();
    float* dst = reinterpret_cast<float*>(Destination());
    for (auto _ : state)
        benchmark::DoNotOptimize(Convert16uTo32fC3(src, width * 6, dst, width * 12, picture));
    Finish(state, elements * (2 + 4));
}

void BM_RgbToGrey8uC3(benchmark::State& state)
{
    if (!Select(state))
        return;
    const uint8_t* src = Source8u();
    uint8_t* dst = Destination();
    for (auto _ : state)
        benchmark::DoNotOptimize(RgbToGrey8uC3(src, width * 3, dst, width, picture));
    Finish(state, elements + elements / 3);
}

void BM_MulConstInPlace32fC3(benchmark::State& state)
{
    if (!Select(state))
        return;
    float* img = Floats();
    // Multiplying by 1 keeps the picture the same from one run to the next.
    const float one[3] = {1.0f, 1.0f, 1.0f};
    for (auto _ : state)
        benchmark::DoNotOptimize(MulConstInPlace32fC3(one, img, width * 12, picture));
    Finish(state, elements * 4 * 2);
}

// memcpy of a picture's source bytes: the ceiling for an operation that reads
// and writes that much.
void BM_Memcpy(benchmark::State& state)
{
    const int64_t bytes = state.range(0);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(Floats());
    uint8_t* dst = Destination();
    for (auto _ : state) {
        std::memcpy(dst, src, size_t(bytes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes * 2);
}

void Variants(benchmark::internal::Benchmark* b)
{
    b->ArgName("cpu")->Arg(0)->Arg(32)->Arg(33)->Arg(35)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_ScaleDepth16uTo8uC3)->Apply(Variants);
BENCHMARK(BM_Convert16uTo32fC3)->Apply(Variants);
BENCHMARK(BM_RgbToGrey8uC3)->Apply(Variants);
BENCHMARK(BM_MulConstInPlace32fC3)->Apply(Variants);
// 8u, 16u and 32f three-channel pictures.
BENCHMARK(BM_Memcpy)->ArgName("bytes")->Arg(elements)->Arg(elements * 2)->Arg(elements * 4)->Unit(benchmark::kMillisecond)->UseRealTime();
