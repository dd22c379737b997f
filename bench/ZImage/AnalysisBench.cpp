// ZImage::GaussianBlur of a float RGB picture beside OpenCV's on one thread,
// and ZImage::DetectFisheyeCircle of a 4000 x 4000 fisheye picture beside a
// plain copy of the same picture.
#include "ZImage/ZImage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#ifdef HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
// Each benchmark builds its picture before the timed loop, so only the blur, the detection or the
// copy is measured. FisheyePicture gives the same synthetic disc to the detector and to the
// memcpy, which makes the copy a yardstick for going over that many pixels once. The blur and its
// OpenCV counterpart share the picture size and the blur value 5, but fill their sources
// differently.
constexpr int BlurWidth = 4000, BlurHeight = 2000;

void GaussianBlurFloatRgb(benchmark::State& state)
{
    ZImage src(BlurWidth, BlurHeight, GFL_RGB, 32, false);
    float* p = reinterpret_cast<float*>(src.getData(0, 0));
    for (size_t i = 0; i < size_t(BlurWidth) * BlurHeight * 3; ++i)
        p[i] = float((i * 2654435761u) >> 24) / 255.0f;
    ZImage dst;
    for (auto _ : state)
    {
        src.GaussianBlur(dst, 5.0f);
        benchmark::DoNotOptimize(dst.getData(0, 0));
    }
}
BENCHMARK(GaussianBlurFloatRgb)->Unit(benchmark::kMillisecond);

ZImage FisheyePicture()
{
    ZImage image(4000, 4000, GFL_GREY, 8, true);
    // Pixels nearer than 1900 to (2000, 2000) get 150 to 199 and the rest 0: (2000, 2000) gives
    // 16000 % 50 = 0, so 150, while (100, 2000) lies at exactly 1900 and stays black.
    for (int y = 0; y < 4000; ++y)
        for (int x = 0; x < 4000; ++x)
            *image.getData(x, y) = std::hypot(x - 2000.0, y - 2000.0) < 1900 ? uint8_t(150 + (x * 7 + y) % 50) : 0;
    return image;
}

void DetectFisheyeCircle4000(benchmark::State& state)
{
    const ZImage image = FisheyePicture();
    double radius = 0, x = 0, y = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(image.DetectFisheyeCircle(&radius, &x, &y, 1));
    // Holds what the last call wrote, to be compared with the drawn radius of 1900.
    state.counters["radius"] = radius;
}
BENCHMARK(DetectFisheyeCircle4000)->Unit(benchmark::kMillisecond);

void CopyFisheye4000(benchmark::State& state)
{
    const ZImage image = FisheyePicture();
    std::vector<uint8_t> copy(size_t(4000) * 4000);
    for (auto _ : state)
    {
        std::memcpy(copy.data(), image.getData(0, 0), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(CopyFisheye4000)->Unit(benchmark::kMillisecond);

#ifdef HAVE_OPENCV
void OpenCvGaussianBlurFloatRgb(benchmark::State& state)
{
    cv::setNumThreads(1);
    cv::Mat src(BlurHeight, BlurWidth, CV_32FC3), dst;
    cv::randu(src, 0.0f, 1.0f);
    for (auto _ : state)
    {
        // The empty Size makes OpenCV derive the kernel size from the sigma of 5.
        cv::GaussianBlur(src, dst, cv::Size(0, 0), 5, 5, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(OpenCvGaussianBlurFloatRgb)->Unit(benchmark::kMillisecond);
#else
void OpenCvGaussianBlurAnchor(benchmark::State& state)
{
    for (auto _ : state)
    {
    }
    state.SkipWithError("anchor missing: OpenCV cv::GaussianBlur (install libopencv-dev)");
}
BENCHMARK(OpenCvGaussianBlurAnchor);
#endif
}  // namespace
