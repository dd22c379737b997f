// Radiance HDR: the full float load of an 8000 x 4000 run-length file beside
// OpenCV's reader (cv::imread with IMREAD_ANYDEPTH | IMREAD_COLOR).
#include "KitBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#if HAVE_OPENCV
#include <opencv2/imgcodecs.hpp>
#endif

namespace
{
// Written once through the kit's own HDR writer from a smooth float picture.
std::string BigHdr()
{
    const std::string path =
        (std::filesystem::temp_directory_path() / "imagekit-bench-8000x4000.hdr").string();
    if (std::filesystem::exists(path))
        return path;
    const int width = 8000, height = 4000;
    GflBitmap* b = nullptr;
    imagekit::NewBitmap(GFL_RGB, width, height, 32, 1, false, &b);
    for (int y = 0; y < height; ++y)
    {
        float* row = reinterpret_cast<float*>(b->Data + size_t(y) * b->BytesPerLine);
        for (int x = 0; x < width; ++x)
        {
            // Sky-like: bands of equal values (runs) and gradients (literals).
            const float sky = 2.0f + float(y / 40) * 0.05f;
            row[x * 3] = x < 4000 ? sky : 0.1f + 0.3f * std::sin(x * 0.01f);
            row[x * 3 + 1] = x < 4000 ? sky * 0.8f : 0.2f + 0.2f * std::cos(y * 0.02f);
            row[x * 3 + 2] = x < 4000 ? sky * 1.2f : 0.05f;
        }
    }
    GflSaveParams p;
    DefaultSaveParams(&p);
    p.FormatIndex = FormatIndexByName("hdri");
    p.Compression = 1;
    SaveBitmap(path.c_str(), b, &p);
    FreeBitmap(b);
    return path;
}

void BM_HdrLoadFloat8000x4000(benchmark::State& state)
{
    kitbench::TimeFloatLoad(state, BigHdr());
}
BENCHMARK(BM_HdrLoadFloat8000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HdrLoadFloatAnchor_OpenCV(benchmark::State& state)
{
#if HAVE_OPENCV
    const std::string path = BigHdr();
    for (auto _ : state)
    {
        cv::Mat m = cv::imread(path, cv::IMREAD_ANYDEPTH | cv::IMREAD_COLOR);
        if (m.empty() || m.depth() != CV_32F)
            state.SkipWithError("imread failed");
        benchmark::DoNotOptimize(m.data);
    }
#else
    state.SkipWithError("anchor missing: OpenCV not installed (scripts/install-deps.sh --bench)");
#endif
}
BENCHMARK(BM_HdrLoadFloatAnchor_OpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
