// Loading a 12000 x 6000 JPEG panorama: whole (ID_Read) against the cache's
// reduced loads (ID_ReadReduced), which let the decoder work at 1/8 or 2/8
// of the size. The file is made once, in the temporary folder, on first use.
#include "ZImage/ZImage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
class Panorama
{
public:
    Panorama()
    {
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
}  // namespace

BENCHMARK(WholeLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(ReducedLoad)->Args({1500, 750})->Args({3000, 1500})->Args({1024, 1024})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
