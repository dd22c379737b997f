// Layout copies on an 8000 x 4000 picture in every processor variant, beside a
// memcpy of the same bytes.
#include "BenchVariants.h"
#include "primitives/Primitives.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Times five layout copies of one 8000 x 4000 picture through a single template, RunCopy, with a
// plain memcpy beside them. The variant index arrives as the benchmark argument; RunCopy selects
// that variant, fills both buffers, times the copy alone and puts the baseline back. Throughput
// counts bytes read plus bytes written on both sides, so the figures compare directly.
constexpr ImageSize Picture{8000, 4000};

template <typename T, int SrcPixel, int DstPixel, class F>
void RunCopy(benchmark::State& state, F copy)
{
    if (!SelectBenchVariant(state, int(state.range(0))))
        return;
    // Steps are in bytes, not elements, with rows packed: an 8u C4 to C3 run has 8000 * 4 * 1 =
    // 32000 for the source and 24000 for the destination.
    const int32_t srcStep = Picture.width * SrcPixel * int32_t(sizeof(T));
    const int32_t dstStep = Picture.width * DstPixel * int32_t(sizeof(T));
    std::vector<T> src(size_t(srcStep / sizeof(T)) * Picture.height, T(1));
    std::vector<T> dst(size_t(dstStep / sizeof(T)) * Picture.height, T(0));
    for (auto _ : state) {
        copy(src.data(), srcStep, dst.data(), dstStep, Picture);
        // Makes the compiler assume memory is read here, so the writes into dst cannot be dropped
        // as unused.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (int64_t(srcStep) + dstStep) * Picture.height);
    // The selection outlasts this function, so the baseline goes back in for whatever runs next.
    SelectPrimitiveVariant(0);
}

void BM_CopyImage8uC4ToC3(benchmark::State& s) { RunCopy<uint8_t, 4, 3>(s, CopyImage8uC4ToC3); }
void BM_CopyImage8uC3ToC4(benchmark::State& s) { RunCopy<uint8_t, 3, 4>(s, CopyImage8uC3ToC4); }
void BM_CopyImage16uC4ToC3(benchmark::State& s) { RunCopy<uint16_t, 4, 3>(s, CopyImage16uC4ToC3); }
void BM_CopyImage8uC4ChannelToC1(benchmark::State& s)
{
    RunCopy<uint8_t, 4, 1>(s, CopyImage8uC4ChannelToC1);
}
void BM_CopyImage8uC3(benchmark::State& s) { RunCopy<uint8_t, 3, 3>(s, CopyImage8uC3); }

// memcpy of the bytes an 8u C4ToC3 copy reads (4 per pixel) into as many bytes.
void BM_Memcpy8uC4Bytes(benchmark::State& state)
{
    const size_t bytes = size_t(Picture.width) * Picture.height * 4;
    std::vector<uint8_t> src(bytes, 1), dst(bytes, 0);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes) * 2);
}

#define VARIANTS ArgName("variant")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_CopyImage8uC4ToC3)->VARIANTS;
BENCHMARK(BM_CopyImage8uC3ToC4)->VARIANTS;
BENCHMARK(BM_CopyImage16uC4ToC3)->VARIANTS;
BENCHMARK(BM_CopyImage8uC4ChannelToC1)->VARIANTS;
BENCHMARK(BM_CopyImage8uC3)->VARIANTS;
BENCHMARK(BM_Memcpy8uC4Bytes)->Unit(benchmark::kMillisecond);

} // namespace
