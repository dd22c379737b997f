// Area-averaging reductions (InterpSuperSample) per processor variant (the
// argument is the variant index), beside OpenCV's INTER_AREA on one thread
// when OpenCV is installed. Shapes: a whole ratio (8000 x 4000 -> 2000 x 1000),
// a fractional one (8000 x 4000 -> 2048 x 1024) and a large fractional one
// (16000 x 8000 -> 4096 x 2048), as the picture cache and the export pyramid
// make them.
#include "BenchVariants.h"
#include "primitives/Primitives.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#ifdef HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

bool SelectVariant(benchmark::State& state) { return SelectBenchVariant(state, int(state.range(0))); }

// One source image at a time, kept while the benchmarks of one shape run (the
// largest is 1.5 GB).
struct Source
{
    // No sample type yields -1, so the first call of SourceImage always fills the cache.
    int32_t type = -1, channels = 0;
    ImageSize size{0, 0};
    std::unique_ptr<uint8_t[]> bytes;
    int32_t step = 0;
};

// Returns packed pseudo-random pixels and their row step in bytes. The cache keeps ownership: the
// pointer holds until a call for the same T asks for other channels or another size. The static
// belongs to one instantiation, so each T has its own cache.
template <typename T>
const T* SourceImage(ImageSize size, int32_t channels, int32_t* step)
{
    static Source cached;
    // Gives 1 for uint8_t, 2 for uint16_t and 20 for float; the added 16 keeps float apart from a
    // 4-byte integer type.
    const int32_t type = int32_t(sizeof(T)) + (std::is_same_v<T, float> ? 16 : 0);
    if (cached.type != type || cached.channels != channels || cached.size.width != size.width ||
        cached.size.height != size.height) {
        // Frees the old image before the new one is allocated, so that the two never take up
        // memory together.
        cached.bytes.reset();
        cached.type = type;
        cached.channels = channels;
        cached.size = size;
        cached.step = size.width * channels * int32_t(sizeof(T));
        const size_t count = size_t(size.width) * size.height * channels;
        cached.bytes.reset(new uint8_t[count * sizeof(T)]);
        T* p = reinterpret_cast<T*>(cached.bytes.get());
        // The fixed seed gives the same pixels in every run, so variants and OpenCV work on equal
        // input. The unsigned product wraps by definition.
        uint32_t x = 12345;
        for (size_t i = 0; i < count; ++i) {
            x = x * 1664525u + 1013904223u;
            // Both branches use the high bits of x, as the low bits of such a generator repeat
            // quickly. Float scales the upper 24 bits by 1/2^24, which is exact and stays in 0 up
            // to but not including 1; uint8_t shifts by 24 and uint16_t by 16.
            if constexpr (std::is_same_v<T, float>)
                p[i] = float(x >> 8) * (1.0f / 16777216.0f);
            else
                p[i] = T(x >> (32 - 8 * sizeof(T)));
        }
    }
    *step = cached.step;
    return reinterpret_cast<const T*>(cached.bytes.get());
}

// Channels does not appear in the signature, so the compiler accepts an entry for another channel
// count; the caller has to pair them correctly.
template <typename T, int Channels>
using Entry = PrimitiveStatus (*)(const T*, ImageSize, int32_t, ImageRect, T*, int32_t, ImageRect, double, double,
                                  double, double, int32_t, uint8_t*);

// Times one area-averaging reduction. The source comes from the cache only after the variant is
// accepted, and filling it stays outside the timed loop.
template <typename T, int Channels>
void Reduce(benchmark::State& state, ImageSize from, ImageSize to, Entry<T, Channels> entry)
{
    if (!SelectVariant(state))
        return;
    int32_t srcStep = 0;
    const T* src = SourceImage<T>(from, Channels, &srcStep);
    const int32_t dstStep = to.width * Channels * int32_t(sizeof(T));
    std::vector<T> dst(size_t(to.width) * to.height * Channels);
    const ImageRect srcRoi{0, 0, from.width, from.height}, dstRoi{0, 0, to.width, to.height};
    int32_t size = 0;
    // Must describe the same rectangles, channels and interpolation as the entry call, which works
    // in this buffer.
    ResizeBufferSize(srcRoi, dstRoi, Channels, InterpSuperSample, &size);
    std::vector<uint8_t> work(static_cast<size_t>(size));
    // 8000 to 2000 gives 0.25, 8000 to 2048 gives 0.256.
    const double xFactor = double(to.width) / from.width, yFactor = double(to.height) / from.height;
    for (auto _ : state) {
        const PrimitiveStatus status = entry(src, from, srcStep, srcRoi, dst.data(), dstStep, dstRoi, xFactor,
                                             yFactor, 0.0, 0.0, InterpSuperSample, work.data());
        // The loop has to be left by hand after SkipWithError; the reset of the variant below
        // still runs.
        if (status != StatusNoError) {
            state.SkipWithError("resize failed");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    // Counts source pixels, since averaging has to read them all: 32 Mpix per iteration for Big,
    // whatever the output size.
    state.counters["Mpix/s"] = benchmark::Counter(double(from.width) * from.height * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
    SelectPrimitiveVariant(BenchVariantCodes[0]);
}

#ifdef HAVE_OPENCV
template <typename T, int Channels>
void OpenCvArea(benchmark::State& state, ImageSize from, ImageSize to)
{
    cv::setNumThreads(1);
    int32_t srcStep = 0;
    const T* data = SourceImage<T>(from, Channels, &srcStep);
    const int depth = std::is_same_v<T, uint8_t> ? CV_8U : std::is_same_v<T, uint16_t> ? CV_16U : CV_32F;
    // Wraps the cached pixels without copying them. The constructor wants a non-const pointer,
    // hence the cast; src is only read.
    const cv::Mat src(from.height, from.width, CV_MAKETYPE(depth, Channels), const_cast<T*>(data), size_t(srcStep));
    cv::Mat dst;
    for (auto _ : state) {
        cv::resize(src, dst, cv::Size(to.width, to.height), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(dst.data);
    }
    state.counters["Mpix/s"] = benchmark::Counter(double(from.width) * from.height * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}

#endif

// Whole takes exactly 4 source pixels per output pixel on each axis; both fractional shapes take
// 3.90625, so output pixels share source pixels at their borders.
const ImageSize Big{8000, 4000}, Huge{16000, 8000};
const ImageSize Whole{2000, 1000}, Fraction{2048, 1024}, HugeFraction{4096, 2048};

// Each shape in every variant, then OpenCV on the same source.
#ifdef HAVE_OPENCV
#define OPENCV_BENCH(Name, T, C, From, To)                                                         \
    void OpenCvArea##Name(benchmark::State& state) { OpenCvArea<T, C>(state, From, To); }          \
    BENCHMARK(OpenCvArea##Name)->Unit(benchmark::kMillisecond);
#else
// Expands to nothing, so SUPER_BENCH needs no second form for builds without OpenCV.
#define OPENCV_BENCH(Name, T, C, From, To)
#endif
// Name is pasted into both function names, so it must be unique. Registration order is the default
// run order: four variants, then OpenCV on the image still cached.
#define SUPER_BENCH(Name, T, C, Entry, From, To)                                                   \
    void SuperSample##Name(benchmark::State& state) { Reduce<T, C>(state, From, To, Entry); }      \
    BENCHMARK(SuperSample##Name)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);                 \
    OPENCV_BENCH(Name, T, C, From, To)

// Lines with the same type, channels and source size stand together, so that SourceImage fills the
// image once for both; interleaving them would refill it each time.
SUPER_BENCH(Whole8uC3, uint8_t, 3, ResizeImage8uC3, Big, Whole)
SUPER_BENCH(Fraction8uC3, uint8_t, 3, ResizeImage8uC3, Big, Fraction)
SUPER_BENCH(Whole8uC4, uint8_t, 4, ResizeImage8uC4, Big, Whole)
SUPER_BENCH(Fraction8uC4, uint8_t, 4, ResizeImage8uC4, Big, Fraction)
SUPER_BENCH(Whole16uC3, uint16_t, 3, ResizeImage16uC3, Big, Whole)
SUPER_BENCH(Fraction16uC3, uint16_t, 3, ResizeImage16uC3, Big, Fraction)
SUPER_BENCH(Whole32fC3, float, 3, ResizeImage32fC3, Big, Whole)
SUPER_BENCH(Fraction32fC3, float, 3, ResizeImage32fC3, Big, Fraction)
SUPER_BENCH(Huge8uC3, uint8_t, 3, ResizeImage8uC3, Huge, HugeFraction)
SUPER_BENCH(Huge8uC4, uint8_t, 4, ResizeImage8uC4, Huge, HugeFraction)
SUPER_BENCH(Huge16uC3, uint16_t, 3, ResizeImage16uC3, Huge, HugeFraction)
SUPER_BENCH(Huge32fC3, float, 3, ResizeImage32fC3, Huge, HugeFraction)
#undef SUPER_BENCH
#undef OPENCV_BENCH

} // namespace
