// ZImage::Resize against a direct call of the resize entry it uses: the
// container adds the destination's allocation and clearing, and the work
// buffer. Sizes are those of the export's level halving and the cache's
// reductions of an 8000 x 4000 panorama.
#include "ZImage/ZImage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
ZImage Picture(int cols, int rows)
{
    ZImage image(cols, rows, GFL_RGB, 8, false);
    uint8_t* p = image.getData(0, 0);
    for (size_t i = 0; i < size_t(cols) * rows * 3; ++i)
        p[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    return image;
}

void ContainerResize(benchmark::State& state)
{
    InitPrimitiveLibrary();
    const int cols = int(state.range(0)), rows = int(state.range(1));
    const ZImage src = Picture(8000, 4000);
    ZImage dst;
    for (auto _ : state)
    {
        try
        {
            src.Resize(dst, cols, rows, 1);
        }
        catch (const ZException& e)
        {
            state.SkipWithError(e.what());
            break;
        }
        benchmark::DoNotOptimize(dst.getData(0, 0));
    }
    state.counters["Mpix/s"] =
        benchmark::Counter(double(cols) * rows * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void DirectEntry(benchmark::State& state)
{
    InitPrimitiveLibrary();
    const int cols = int(state.range(0)), rows = int(state.range(1));
    const ZImage src = Picture(8000, 4000);
    const int mode = (cols < 8000 && rows < 4000) ? InterpSuperSample : InterpCubic;
    const ImageRect srcRoi{0, 0, 8000, 4000}, dstRoi{0, 0, cols, rows};
    int32_t size = 0;
    ResizeBufferSize(srcRoi, dstRoi, 3, mode, &size);
    std::vector<uint8_t> work(size_t(size) + 1);
    std::vector<uint8_t> dst(size_t(cols) * rows * 3);
    for (auto _ : state)
    {
        const PrimitiveStatus status =
            ResizeImage8uC3(src.getData(0, 0), ImageSize{8000, 4000}, src.bytesPerLine(), srcRoi, dst.data(),
                            cols * 3, dstRoi, double(cols) / 8000, double(rows) / 4000, 0.0, 0.0, mode, work.data());
        if (status != StatusNoError)
        {
            state.SkipWithError("resize entry failed");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["Mpix/s"] =
        benchmark::Counter(double(cols) * rows * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
}  // namespace

// Halving (area averaging), a cache reduction to a fraction, one dimension kept (cubic).
BENCHMARK(ContainerResize)->Args({4000, 2000})->Args({2731, 1366})->Args({8000, 2000})->Unit(benchmark::kMillisecond);
BENCHMARK(DirectEntry)->Args({4000, 2000})->Args({2731, 1366})->Args({8000, 2000})->Unit(benchmark::kMillisecond);
