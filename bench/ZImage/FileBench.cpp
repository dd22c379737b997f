// Loading a 12000 x 6000 JPEG panorama: whole (ID_Read) against the cache's
// reduced loads (ID_ReadReduced), which let the decoder work at 1/8 or 2/8
// of the size. The file is made once, in the temporary folder, on first use.
// Yardstick: TurboJPEG's scaled decode at the same DCT scale, followed by
// OpenCV's area (or cubic) resize to the exact size when OpenCV is there.
#include "ZImage/ZImage.h"

#include <benchmark/benchmark.h>

#if defined(HAVE_TURBOJPEG)
#include <turbojpeg.h>
#endif
#if defined(HAVE_OPENCV)
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// Times the decoding of one synthetic JPEG by three routes, which share the file through
// PanoramaPath. The first call to that function builds the static Panorama, whose constructor
// writes the file and whose destructor deletes it at program exit. Each benchmark asks for the
// path before its loop, so making the picture isn't timed. The rates count the 72 million source
// pixels per iteration whatever the output size, so whole and reduced loads can be compared
// directly.
class Panorama
{
public:
    Panorama()
    {
        // The process id in the name keeps two runs at the same time from overwriting or deleting
        // each other's file.
        path = (std::filesystem::temp_directory_path() / ("zimage-bench-" + std::to_string(::getpid()) + ".jpg"))
                   .string();
        ZImage image(12000, 6000, GFL_RGB, 8, false);
        for (int y = 0; y < 6000; ++y)
        {
            uint8_t* row = image.getData(0, y);
            for (int x = 0; x < 12000; ++x)
            {
                row[3 * x] = uint8_t(x * 255 / 12000);
                row[3 * x + 1] = uint8_t(y * 255 / 6000);
                // Blue is constant over 8 x 8 squares and wraps at 256: at x = 64, y = 0 it is 8 *
                // 37 = 296, stored as 40.
                row[3 * x + 2] = uint8_t(((x >> 3) ^ (y >> 3)) * 37);
            }
        }
        image.Write(path, "jpg", 10);
    }
    ~Panorama() { std::remove(path.c_str()); }
    std::string path;
};

const std::string& PanoramaPath()
{
    static Panorama panorama;
    return panorama.path;
}

void WholeLoad(benchmark::State& state)
{
    const std::string& path = PanoramaPath();
    for (auto _ : state)
    {
        ZImage image;
        image.ID_Read(path, false);
        benchmark::DoNotOptimize(image.getData(0, 0));
    }
    state.counters["Mpix/s"] =
        benchmark::Counter(12000.0 * 6000 * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void ReducedLoad(benchmark::State& state)
{
    const std::string& path = PanoramaPath();
    const int cols = int(state.range(0)), rows = int(state.range(1));
    for (auto _ : state)
    {
        ZImage image;
        image.ID_ReadReduced(path, false, cols, rows);
        // The size must match exactly, even for 1024 x 1024, which doesn't keep the picture's 2:1
        // shape. SkipWithError doesn't leave the loop by itself, hence the break.
        if (image.width() != cols || image.height() != rows)
        {
            state.SkipWithError("wrong size");
            break;
        }
        benchmark::DoNotOptimize(image.getData(0, 0));
    }
    state.counters["Mpix/s"] =
        benchmark::Counter(12000.0 * 6000 * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
void TurboJpegReducedLoad(benchmark::State& state)
{
#if defined(HAVE_TURBOJPEG)
    const std::string& path = PanoramaPath();
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int cols = int(state.range(0)), rows = int(state.range(1));
    // The smallest eighth-scale at least as large as the fitted box, as the kit picks it.
    const double fit = std::min(cols / 12000.0, rows / 6000.0);
    // For 3000 x 1500 the fit is 0.25: one eighth gives 1500 columns, too few, and two eighths
    // give 3000, so num ends at 2. For 1024 x 1024 the width decides, and num stays 1 with a 1500
    // x 750 decode.
    int num = 1;
    while (num < 8 && (12000 * num + 7) / 8 < int(12000 * fit + 0.5))
        ++num;
    const int w = (12000 * num + 7) / 8, h = (6000 * num + 7) / 8;
    std::vector<unsigned char> pixels(size_t(w) * h * 3);
    tjhandle handle = tjInitDecompress();
    for (auto _ : state)
    {
        // The decoder takes its scale from w and h, and the pitch of 0 means rows packed at w * 3
        // bytes, which is how pixels is sized.
        if (tjDecompress2(handle, file.data(), (unsigned long)file.size(), pixels.data(), w, 0, h, TJPF_RGB,
                          TJFLAG_ACCURATEDCT) != 0)
        {
            state.SkipWithError("TurboJPEG failed");
            break;
        }
#if defined(HAVE_OPENCV)
        if (w != cols || h != rows)
        {
            const cv::Mat decoded(h, w, CV_8UC3, pixels.data());
            cv::Mat out;
            // Of the registered sizes only 1024 x 1024 gets here: columns shrink from 1500 but
            // rows grow from 750, so the cubic filter is chosen.
            const bool shrink = cols < w && rows < h;
            cv::resize(decoded, out, cv::Size(cols, rows), 0, 0, shrink ? cv::INTER_AREA : cv::INTER_CUBIC);
            benchmark::DoNotOptimize(out.data);
        }
#endif
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(handle);
    state.counters["Mpix/s"] =
        benchmark::Counter(12000.0 * 6000 * state.iterations() / 1e6, benchmark::Counter::kIsRate);
#if !defined(HAVE_OPENCV)
    state.SetLabel("OpenCV anchor missing: decode only, no resize");
#endif
#else
    state.SkipWithError("TurboJPEG anchor missing: install libturbojpeg0-dev");
#endif
}
}  // namespace

// Wall time also takes in waiting for the disk and work on other threads, which the main thread's
// CPU time would miss.
BENCHMARK(WholeLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(ReducedLoad)->Args({1500, 750})->Args({3000, 1500})->Args({1024, 1024})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TurboJpegReducedLoad)->Args({1500, 750})->Args({3000, 1500})->Args({1024, 1024})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
