// Median and Sobel filters on the polar image of a 4000 x 4000 fisheye circle
// detection (364 x 1832 int16), and batches of 3 x 3 solves, per processor
// variant (the argument), beside OpenCV on one thread.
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

// Times median, vertical Sobel and 3 x 3 solves on generated input, each in the four processor
// variants and then with the matching OpenCV call. PolarPlane and RandomSystems use fixed seeds,
// so both sides and repeated runs work on the same numbers. Each run on our side selects its
// variant first, prepares its data outside the timed loop and restores the baseline at the end.
// Without OpenCV a single placeholder benchmark reports that the comparison is absent.
constexpr int32_t PolarWidth = 364, PolarHeight = 1832, Margin = 2;

// The plane with a two-pixel margin all round, values of a smooth picture
// with noise.
std::vector<int16_t> PolarPlane()
{
    const int32_t stride = PolarWidth + 2 * Margin;
    std::vector<int16_t> v(size_t(stride) * (PolarHeight + 2 * Margin));
    uint32_t seed = 12345;
    for (size_t i = 0; i < v.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        // A ramp of 40 per column plus noise from -128 to 127. The last of the 368 columns reaches
        // at most 367 * 40 + 127 = 14807, so the cast to int16 loses nothing.
        v[i] = int16_t(int(i % size_t(stride)) * 40 + int(seed >> 24) - 128);
    }
    return v;
}

void RunMedian(benchmark::State& state, int32_t mask)
{
    if (!SelectBenchVariant(state, int(state.range(0))))
        return;
    const int32_t stride = PolarWidth + 2 * Margin;
    const std::vector<int16_t> src = PolarPlane();
    std::vector<int16_t> dst(size_t(PolarWidth) * PolarHeight);
    for (auto _ : state) {
        // The source pointer skips two rows and two columns, 2 * 368 + 2 = 738 elements, to the
        // first pixel inside the margin, so a window reaching up to two pixels out still reads
        // allocated values. Steps are in bytes, hence the factor 2 for int16; the destination has
        // no margin.
        if (MedianFilter16sC1(src.data() + Margin * stride + Margin, stride * 2, dst.data(), PolarWidth * 2,
                              {PolarWidth, PolarHeight}, mask) != StatusNoError) {
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            state.SkipWithError("median failed");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    SelectPrimitiveVariant(BenchVariantCodes[0]);
}

void Median55(benchmark::State& state) { RunMedian(state, 55); }
BENCHMARK(Median55)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
void Median33(benchmark::State& state) { RunMedian(state, 33); }
BENCHMARK(Median33)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void SobelVertical(benchmark::State& state)
{
    if (!SelectBenchVariant(state, int(state.range(0))))
        return;
    const int32_t stride = PolarWidth + 2 * Margin;
    const std::vector<int16_t> src = PolarPlane();
    std::vector<int16_t> dst(size_t(PolarWidth) * PolarHeight);
    for (auto _ : state) {
        // Same addressing as in RunMedian: start inside the margin, steps in bytes, and a
        // destination of just the picture's size.
        if (SobelVertical16sC1(src.data() + Margin * stride + Margin, stride * 2, dst.data(), PolarWidth * 2,
                               {PolarWidth, PolarHeight}) != StatusNoError) {
            state.SkipWithError("Sobel failed");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    SelectPrimitiveVariant(BenchVariantCodes[0]);
}
BENCHMARK(SobelVertical)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// 10,000 systems of three equations, one right-hand side each.
constexpr int Systems = 10000;

std::vector<float> RandomSystems()
{
    std::vector<float> v(size_t(Systems) * 12);
    uint32_t seed = 99;
    for (size_t i = 0; i < v.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The top 12 bits of the seed give values from -4 to just under 4. Elements 0, 4 and 8 of
        // each group of 12 are the matrix diagonal and get 9 added, which puts them between 5 and
        // 13; elements 9 to 11 are the right-hand side.
        v[i] = float(int(seed >> 20) - 2048) / 512.0f + (i % 12 == 0 || i % 12 == 4 || i % 12 == 8 ? 9.0f : 0.0f);
    }
    return v;
}

void Solve3x3(benchmark::State& state)
{
    if (!SelectBenchVariant(state, int(state.range(0))))
        return;
    const std::vector<float> systems = RandomSystems();  // a (9) then b (3)
    float lu[9], x[3];
    int32_t perm[3];
    for (auto _ : state) {
        for (int s = 0; s < Systems; ++s) {
            const float* a = &systems[size_t(s) * 12];
            // Factorising comes first because the solve reads the lu and perm it fills. Both calls
            // are timed together, as cv::solve also does both steps in one call.
            MatrixFactorise32f(a, 12, 4, perm, lu, 12, 4, 3);
            MatrixSolve32f(lu, 12, 4, perm, a + 9, 12, 4, x, 12, 4, 3, 1);
            benchmark::DoNotOptimize(x);
        }
    }
    SelectPrimitiveVariant(BenchVariantCodes[0]);
}
BENCHMARK(Solve3x3)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

#ifdef HAVE_OPENCV
// Copies the picture without its margin into a matrix of its own, so OpenCV makes up its border
// pixels itself.
cv::Mat PolarMat(int depth)
{
    const int32_t stride = PolarWidth + 2 * Margin;
    const std::vector<int16_t> v = PolarPlane();
    cv::Mat m(PolarHeight, PolarWidth, depth);
    for (int y = 0; y < PolarHeight; ++y)
        for (int x = 0; x < PolarWidth; ++x) {
            const int16_t s = v[size_t((y + Margin) * stride + x + Margin)];
            // Adding 32768 maps the int16 range onto uint16 without changing the order of values,
            // so the median falls on the same pixel: -128 becomes 32640.
            if (depth == CV_16U)
                m.at<uint16_t>(y, x) = uint16_t(s + 32768);
            else
                m.at<int16_t>(y, x) = s;
        }
    return m;
}

void OpenCvMedianBlur(benchmark::State& state, int ksize)
{
    cv::setNumThreads(1);
    const cv::Mat src = PolarMat(CV_16U);  // medianBlur's 16-bit depth
    cv::Mat dst;
    for (auto _ : state) {
        cv::medianBlur(src, dst, ksize);
        benchmark::DoNotOptimize(dst.data);
    }
}
void OpenCvMedianBlur5(benchmark::State& state) { OpenCvMedianBlur(state, 5); }
BENCHMARK(OpenCvMedianBlur5)->Unit(benchmark::kMicrosecond);
void OpenCvMedianBlur3(benchmark::State& state) { OpenCvMedianBlur(state, 3); }
BENCHMARK(OpenCvMedianBlur3)->Unit(benchmark::kMicrosecond);

void OpenCvSobel(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat src = PolarMat(CV_16S);
    cv::Mat dst;
    for (auto _ : state) {
        // Orders 0 in x and 1 in y with a 3 x 3 kernel: the derivative down the columns.
        cv::Sobel(src, dst, CV_16S, 0, 1, 3);
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(OpenCvSobel)->Unit(benchmark::kMicrosecond);

void OpenCvSolve3x3(benchmark::State& state)
{
    cv::setNumThreads(1);
    const std::vector<float> systems = RandomSystems();
    cv::Mat x;
    for (auto _ : state) {
        for (int s = 0; s < Systems; ++s) {
            // These headers wrap the system's floats without copying them. The cast is needed
            // because cv::Mat takes a non-const pointer; cv::solve only reads its two inputs.
            const cv::Mat a(3, 3, CV_32F, const_cast<float*>(&systems[size_t(s) * 12]));
            const cv::Mat b(3, 1, CV_32F, const_cast<float*>(&systems[size_t(s) * 12 + 9]));
            cv::solve(a, b, x, cv::DECOMP_LU);
            benchmark::DoNotOptimize(x.data);
        }
    }
}
BENCHMARK(OpenCvSolve3x3)->Unit(benchmark::kMicrosecond);
#else
void OpenCvFilterAnchors(benchmark::State& state)
{
    for (auto _ : state) {
    }
    state.SkipWithError("anchors missing: OpenCV cv::medianBlur, cv::Sobel, cv::solve (install libopencv-dev)");
}
BENCHMARK(OpenCvFilterAnchors);
#endif

} // namespace
