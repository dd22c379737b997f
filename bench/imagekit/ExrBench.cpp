// OpenEXR: the float load of an 8000 x 4000 half RGBA ZIP file beside
// OpenCV's reader (cv::imread with IMREAD_UNCHANGED).
#include "KitBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#if HAVE_OPENCV
#include <opencv2/imgcodecs.hpp>
#endif

namespace
{
// Written once through the kit's own EXR writer (setting 3: ZIP).
std::string BigExr()
{
    // A file left by an earlier run is reused, so a change to the pixels or the save settings
    // below needs the old file deleted.
    const std::string path = (std::filesystem::temp_directory_path() / "imagekit-bench-8000x4000.exr").string();
    if (std::filesystem::exists(path))
        return path;
    const int width = 8000, height = 4000;
    GflBitmap* b = nullptr;
    imagekit::NewBitmap(GFL_RGBA, width, height, 32, 1, false, &b);
    for (int y = 0; y < height; ++y)
    {
        // BytesPerLine counts bytes, so the row offset is added before the cast to float.
        float* row = reinterpret_cast<float*>(b->Data + size_t(y) * b->BytesPerLine);
        for (int x = 0; x < width; ++x)
        {
            row[x * 4] = 0.5f + 0.4f * std::sin(x * 0.003f);
            // Green runs from 0.5 to 2.5 and so passes 1.0, which an 8-bit picture could not hold;
            // blue steps by 1/64 up to 255/64, about 3.98.
            row[x * 4 + 1] = 1.5f + std::cos(y * 0.005f);
            row[x * 4 + 2] = float((x ^ y) & 0xFF) / 64.0f;
            row[x * 4 + 3] = 1.0f;
        }
    }
    GflSaveParams p;
    DefaultSaveParams(&p);
    p.FormatIndex = FormatIndexByName("exr");
    p.Compression = 3;
    SaveBitmap(path.c_str(), b, &p);
    FreeBitmap(b);
    return path;
}

void BM_ExrLoadFloat8000x4000(benchmark::State& state)
{
    // The path is made before TimeFloatLoad starts its loop, so a first run's writing is not
    // timed.
    kitbench::TimeFloatLoad(state, BigExr());
}
// Wall time is reported, so work that a reader hands to other threads counts too.
BENCHMARK(BM_ExrLoadFloat8000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExrLoadFloatAnchor_OpenCV(benchmark::State& state)
{
#if HAVE_OPENCV
    const std::string path = BigExr();
    for (auto _ : state)
    {
        // IMREAD_UNCHANGED keeps the alpha channel and the float depth, which imread would
        // otherwise convert to 8-bit colour. The Mat is freed at the end of each iteration, within
        // the measured time.
        cv::Mat m = cv::imread(path, cv::IMREAD_UNCHANGED);
        if (m.empty())
            state.SkipWithError("imread failed");
        benchmark::DoNotOptimize(m.data);
    }
#else
    state.SkipWithError("anchor missing: OpenCV not installed (scripts/install-deps.sh --bench)");
#endif
}
BENCHMARK(BM_ExrLoadFloatAnchor_OpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
