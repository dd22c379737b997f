// Lanczos resize timings per processor variant (the argument is the variant
// index), beside OpenCV's cv::resize INTER_LANCZOS4 on one thread.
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

// Times Lanczos resizing at a fourfold enlargement, a slight one and one from a tiny source, in
// each processor variant and then with OpenCV. The small benchmark functions only choose element
// type, sizes and entry point; RunLanczos does the work for our side and OpenCvLanczos for the
// other. RunLanczos selects the variant, builds the source, asks for the size of the work buffer
// and allocates it, and then times nothing but the resize call. Both sides report destination
// megapixels per second.
template <typename T, int Channels>
void RunLanczos(benchmark::State& state, ImageSize from, ImageSize to,
                PrimitiveStatus (*entry)(const T*, ImageSize, int32_t, ImageRect, T*, int32_t, ImageRect, double,
                                         double, double, double, int32_t, uint8_t*))
{
    if (!SelectBenchVariant(state, int(state.range(0))))
        return;
    const int32_t srcStep = from.width * Channels * int32_t(sizeof(T));
    const int32_t dstStep = to.width * Channels * int32_t(sizeof(T));
    std::vector<T> src(size_t(from.width) * from.height * Channels);
    // A multiplicative hash gives neighbouring elements unrelated values. For bytes the cast keeps
    // the low 8 bits of the shifted product: element 1 gives 158, and element 2 gives 316, stored
    // as 60.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = T((i * 2654435761u) >> 24);
    std::vector<T> dst(size_t(to.width) * to.height * Channels);
    const ImageRect srcRoi{0, 0, from.width, from.height}, dstRoi{0, 0, to.width, to.height};
    int32_t size = 0;
    // The size depends on both rectangles, the channel count and the filter, so it must be asked
    // for with the same values the resize gets. Allocating here keeps the allocation out of the
    // timing.
    ResizeBufferSize(srcRoi, dstRoi, Channels, InterpLanczos, &size);
    std::vector<uint8_t> work(static_cast<size_t>(size));
    // Factors are destination over source, so above 1 enlarges: 8000 / 2000 = 4, 4096 / 4000 =
    // 1.024.
    const double xFactor = double(to.width) / from.width, yFactor = double(to.height) / from.height;
    for (auto _ : state) {
        if (entry(src.data(), from, srcStep, srcRoi, dst.data(), dstStep, dstRoi, xFactor, yFactor, 0.0, 0.0,
                  InterpLanczos, work.data()) != StatusNoError) {
            state.SkipWithError("resize failed");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    // kIsRate divides the total by the elapsed time. One iteration of the fourfold case adds 8000
    // * 4000 / 1e6 = 32 megapixels.
    state.counters["Mpix/s"] =
        benchmark::Counter(double(to.width) * to.height * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    SelectPrimitiveVariant(BenchVariantCodes[0]);
}

void LanczosEnlarge4x8uC3(benchmark::State& state)
{
    RunLanczos<uint8_t, 3>(state, {2000, 1000}, {8000, 4000}, ResizeImage8uC3);
}
BENCHMARK(LanczosEnlarge4x8uC3)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void LanczosEnlargeSlight8uC3(benchmark::State& state)
{
    RunLanczos<uint8_t, 3>(state, {4000, 2000}, {4096, 2048}, ResizeImage8uC3);
}
BENCHMARK(LanczosEnlargeSlight8uC3)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void LanczosEnlargeSlight32fC3(benchmark::State& state)
{
    RunLanczos<float, 3>(state, {4000, 2000}, {4096, 2048}, ResizeImage32fC3);
}
BENCHMARK(LanczosEnlargeSlight32fC3)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A 6 x 6 source: nearly every destination pixel lies in the border bands.
void LanczosFromTiny8uC3(benchmark::State& state)
{
    RunLanczos<uint8_t, 3>(state, {6, 6}, {4096, 4096}, ResizeImage8uC3);
}
BENCHMARK(LanczosFromTiny8uC3)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

#ifdef HAVE_OPENCV
// One thread, to match the single call on our side. The source is uniform random from 0 up to but
// not including 255, and dst is allocated by the first resize and reused after that.
void OpenCvLanczos(benchmark::State& state, int type, cv::Size from, cv::Size to)
{
    cv::setNumThreads(1);
    cv::Mat src(from, type), dst;
    cv::randu(src, 0, 255);
    for (auto _ : state) {
        // The two zero scales make OpenCV derive them from the sizes of src and to.
        cv::resize(src, dst, to, 0, 0, cv::INTER_LANCZOS4);
        benchmark::DoNotOptimize(dst.data);
    }
    state.counters["Mpix/s"] =
        benchmark::Counter(double(to.width) * to.height * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void OpenCvLanczosEnlarge4x8uC3(benchmark::State& state)
{
    OpenCvLanczos(state, CV_8UC3, cv::Size(2000, 1000), cv::Size(8000, 4000));
}
BENCHMARK(OpenCvLanczosEnlarge4x8uC3)->Unit(benchmark::kMillisecond);

void OpenCvLanczosEnlargeSlight8uC3(benchmark::State& state)
{
    OpenCvLanczos(state, CV_8UC3, cv::Size(4000, 2000), cv::Size(4096, 2048));
}
BENCHMARK(OpenCvLanczosEnlargeSlight8uC3)->Unit(benchmark::kMillisecond);

void OpenCvLanczosEnlargeSlight32fC3(benchmark::State& state)
{
    OpenCvLanczos(state, CV_32FC3, cv::Size(4000, 2000), cv::Size(4096, 2048));
}
BENCHMARK(OpenCvLanczosEnlargeSlight32fC3)->Unit(benchmark::kMillisecond);

void OpenCvLanczosFromTiny8uC3(benchmark::State& state)
{
    OpenCvLanczos(state, CV_8UC3, cv::Size(6, 6), cv::Size(4096, 4096));
}
BENCHMARK(OpenCvLanczosFromTiny8uC3)->Unit(benchmark::kMillisecond);
#else
// Registered in place of the OpenCV runs, so that the report shows the gap instead of silently
// leaving them out.
void OpenCvLanczosAnchor(benchmark::State& state)
{
    for (auto _ : state) {
    }
    state.SkipWithError("anchor missing: OpenCV cv::resize INTER_LANCZOS4 (install libopencv-dev)");
}
BENCHMARK(OpenCvLanczosAnchor);
#endif

} // namespace
