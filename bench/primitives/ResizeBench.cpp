// Resize timings per processor variant (the argument is the variant index).
#include "BenchVariants.h"
#include "primitives/Primitives.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#ifdef HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// False means the variant cannot be run here; callers then return before allocating or timing
// anything.
bool SelectVariant(benchmark::State& state) { return SelectBenchVariant(state, int(state.range(0))); }

// Times one resize entry on packed images. Buffers, source pixels and scale factors are set up
// before the loop, so only the entry call and its status check are measured.
template <typename T, int Channels>
void RunResize(benchmark::State& state, ImageSize from, ImageSize to, int32_t interpolation,
               PrimitiveStatus (*entry)(const T*, ImageSize, int32_t, ImageRect, T*, int32_t, ImageRect,
                                        double, double, double, double, int32_t, uint8_t*))
{
    if (!SelectVariant(state))
        return;
    // Steps count bytes, not samples: a 4000 pixel row of three channels takes 12000 bytes as
    // uint8_t and 48000 as float.
    const int32_t srcStep = from.width * Channels * int32_t(sizeof(T));
    const int32_t dstStep = to.width * Channels * int32_t(sizeof(T));
    std::vector<T> src(size_t(from.width) * from.height * Channels);
    // Repeatable pattern without a random generator. Where size_t has 64 bits the product is not
    // cut to 32: i = 2 gives 316, which float keeps and uint8_t reduces to 60.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = T((i * 2654435761u) >> 24);
    std::vector<T> dst(size_t(to.width) * to.height * Channels);
    const ImageRect srcRoi{0, 0, from.width, from.height}, dstRoi{0, 0, to.width, to.height};
    int32_t size = 0;
    // The work buffer is sized from the same rectangles, channel count and interpolation that
    // entry gets below; change them together.
    ResizeBufferSize(srcRoi, dstRoi, Channels, interpolation, &size);
    std::vector<uint8_t> work(static_cast<size_t>(size));
    const double xFactor = double(to.width) / from.width, yFactor = double(to.height) / from.height;
    for (auto _ : state) {
        const PrimitiveStatus status = entry(src.data(), from, srcStep, srcRoi, dst.data(), dstStep, dstRoi,
                                             xFactor, yFactor, 0.0, 0.0, interpolation, work.data());
        // SkipWithError does not end a range-for loop by itself, so the break is needed.
        if (status != StatusNoError) {
            state.SkipWithError("resize failed");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    // The rate counts destination pixels: enlarging to 6000 x 3000 adds 18 Mpix per iteration, and
    // kIsRate divides the total by the measured time.
    state.counters["Mpix/s"] = benchmark::Counter(double(to.width) * to.height * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
    // The selected variant outlives this function, so the first one is put back, after a failed
    // resize too.
    SelectPrimitiveVariant(BenchVariantCodes[0]);
}

void BilinearEnlarge8uC3(benchmark::State& state)
{
    RunResize<uint8_t, 3>(state, {4000, 2000}, {6000, 3000}, InterpLinear, ResizeImage8uC3);
}
// DenseRange includes both ends, so this registers four runs, with variant indices 0, 1, 2 and 3.
BENCHMARK(BilinearEnlarge8uC3)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Factor 0.65 on both axes; the rate counts the 3.38 Mpix written, not the 8 Mpix read.
void BilinearShrink8uC3(benchmark::State& state)
{
    RunResize<uint8_t, 3>(state, {4000, 2000}, {2600, 1300}, InterpLinear, ResizeImage8uC3);
}
BENCHMARK(BilinearShrink8uC3)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BilinearEnlarge32fC3(benchmark::State& state)
{
    RunResize<float, 3>(state, {4000, 2000}, {6000, 3000}, InterpLinear, ResizeImage32fC3);
}
BENCHMARK(BilinearEnlarge32fC3)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Same images as BilinearEnlarge8uC3, so the difference in time is the cost of the interpolation.
void NearestEnlarge8uC3(benchmark::State& state)
{
    RunResize<uint8_t, 3>(state, {4000, 2000}, {6000, 3000}, InterpNearest, ResizeImage8uC3);
}
BENCHMARK(NearestEnlarge8uC3)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Bicubic enlargements, as the image container enlarges pictures.
void CubicEnlarge4x8uC3(benchmark::State& state)
{
    RunResize<uint8_t, 3>(state, {2000, 1000}, {8000, 4000}, InterpCubic, ResizeImage8uC3);
}
BENCHMARK(CubicEnlarge4x8uC3)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void CubicEnlargeSlight8uC3(benchmark::State& state)
{
    RunResize<uint8_t, 3>(state, {4000, 2000}, {4096, 2048}, InterpCubic, ResizeImage8uC3);
}
BENCHMARK(CubicEnlargeSlight8uC3)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

#ifdef HAVE_OPENCV
// One thread, to compare with a single call of the entries above. The first resize allocates dst;
// later iterations reuse it because size and type stay the same.
void OpenCvCubicEnlarge(benchmark::State& state, cv::Size from, cv::Size to)
{
    cv::setNumThreads(1);
    cv::Mat src(from, CV_8UC3), dst;
    cv::randu(src, 0, 255);
    for (auto _ : state) {
        cv::resize(src, dst, to, 0, 0, cv::INTER_CUBIC);
        benchmark::DoNotOptimize(dst.data);
    }
    state.counters["Mpix/s"] = benchmark::Counter(double(to.width) * to.height * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void OpenCvCubicEnlarge4x8uC3(benchmark::State& state)
{
    OpenCvCubicEnlarge(state, cv::Size(2000, 1000), cv::Size(8000, 4000));
}
BENCHMARK(OpenCvCubicEnlarge4x8uC3)->Unit(benchmark::kMillisecond);

void OpenCvCubicEnlargeSlight8uC3(benchmark::State& state)
{
    OpenCvCubicEnlarge(state, cv::Size(4000, 2000), cv::Size(4096, 2048));
}
BENCHMARK(OpenCvCubicEnlargeSlight8uC3)->Unit(benchmark::kMillisecond);

void OpenCvBilinearEnlarge8uC3(benchmark::State& state)
{
    cv::setNumThreads(1);
    // This constructor takes rows before columns, while cv::Size takes width first: both describe
    // 4000 x 2000.
    cv::Mat src(2000, 4000, CV_8UC3), dst;
    cv::randu(src, 0, 255);
    for (auto _ : state) {
        cv::resize(src, dst, cv::Size(6000, 3000), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(OpenCvBilinearEnlarge8uC3)->Unit(benchmark::kMillisecond);
#endif

} // namespace
