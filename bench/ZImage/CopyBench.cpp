// Region copies and conversions of the container beside plain memcpy of the
// same bytes: the export's tile cutting (an 8192 x 8192 RGB face into 512 x 512
// tiles) and the cache's 8-bit copies of deep pictures (10000 x 5000).
#include "ZImage/ZImage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kFace = 8192, kTile = 512;
constexpr int kCols = 10000, kRows = 5000;

ZImage Picture(int cols, int rows, uint16_t type, int bits)
{
    ZImage image(cols, rows, type, bits, false);
    uint8_t* p = image.getData(0, 0);
    const size_t n = size_t(image.bytesPerLine()) * rows;
    if (bits == 32)
    {
        float* f = reinterpret_cast<float*>(p);
        for (size_t i = 0; i < n / 4; ++i)
            f[i] = float((i * 2654435761u) >> 16 & 0xffff) / 60000.0f;  // a little beyond 1.0 too
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    }
    return image;
}

void Rate(benchmark::State& state, double bytes)
{
    state.SetBytesProcessed(int64_t(bytes * double(state.iterations())));
}

// Every tile a new image, as the export makes them.
void CutTiles(benchmark::State& state)
{
    InitPrimitiveLibrary();
    const ZImage face = Picture(kFace, kFace, GFL_RGB, 8);
    for (auto _ : state)
        for (int y = 0; y < kFace; y += kTile)
            for (int x = 0; x < kFace; x += kTile)
            {
                ZImage tile(kTile, kTile, GFL_RGB, 8, false);
                face.CopyRegion(x, y, kTile, kTile, tile, 0, 0);
                benchmark::DoNotOptimize(tile.getData(0, 0));
            }
    Rate(state, double(kFace) * kFace * 3);
}

// The copy alone, into one tile kept from cut to cut.
void CutTilesIntoOneTile(benchmark::State& state)
{
    InitPrimitiveLibrary();
    const ZImage face = Picture(kFace, kFace, GFL_RGB, 8);
    ZImage tile(kTile, kTile, GFL_RGB, 8, false);
    for (auto _ : state)
        for (int y = 0; y < kFace; y += kTile)
            for (int x = 0; x < kFace; x += kTile)
            {
                face.CopyRegion(x, y, kTile, kTile, tile, 0, 0);
                benchmark::DoNotOptimize(tile.getData(0, 0));
            }
    Rate(state, double(kFace) * kFace * 3);
}

// The same rows with memcpy.
void CutTilesMemcpy(benchmark::State& state)
{
    const ZImage face = Picture(kFace, kFace, GFL_RGB, 8);
    std::vector<uint8_t> tile(size_t(kTile) * kTile * 3);
    for (auto _ : state)
        for (int y = 0; y < kFace; y += kTile)
            for (int x = 0; x < kFace; x += kTile)
            {
                for (int r = 0; r < kTile; ++r)
                    std::memcpy(tile.data() + size_t(r) * kTile * 3, face.getData(x, y + r), size_t(kTile) * 3);
                benchmark::DoNotOptimize(tile.data());
            }
    Rate(state, double(kFace) * kFace * 3);
}

// ConvertTo into 8-bit RGB: the whole call (new image included), and the
// conversion alone into an image kept from call to call.
void ConvertToRgb8(benchmark::State& state)
{
    InitPrimitiveLibrary();
    const int bits = int(state.range(0));
    const ZImage src = Picture(kCols, kRows, GFL_RGB, bits);
    ZImage dst;
    for (auto _ : state)
    {
        src.ConvertTo(dst, GFL_RGB, 8);
        benchmark::DoNotOptimize(dst.getData(0, 0));
    }
    Rate(state, double(kCols) * kRows * 3);
}

void CopyRegionToRgb8(benchmark::State& state)
{
    InitPrimitiveLibrary();
    const int bits = int(state.range(0));
    const ZImage src = Picture(kCols, kRows, GFL_RGB, bits);
    ZImage dst(kCols, kRows, GFL_RGB, 8, true);
    for (auto _ : state)
    {
        src.CopyRegion(0, 0, kCols, kRows, dst, 0, 0);
        benchmark::DoNotOptimize(dst.getData(0, 0));
    }
    Rate(state, double(kCols) * kRows * 3);
}

// The cube faces' nadir patch: an RGBA picture composited over an 8-bit RGB
// face, beside the opaque paste of the same picture.
template <void (ZImage::*Put)(ZImage&, int, int) const>
void Nadir(benchmark::State& state)
{
    InitPrimitiveLibrary();
    const int patch = int(state.range(0));
    const ZImage nadir = Picture(patch, patch, GFL_RGBA, 8);
    ZImage face = Picture(2048, 2048, GFL_RGB, 8);
    for (auto _ : state)
    {
        (nadir.*Put)(face, (2048 - patch) / 2, (2048 - patch) / 2);
        benchmark::DoNotOptimize(face.getData(0, 0));
    }
    Rate(state, double(patch) * patch * 3);
}

// memcpy of a block of the given size (the 8-bit picture, the 16-bit, the float).
void Memcpy(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0));
    std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
    Rate(state, double(bytes));
}
}  // namespace

BENCHMARK(CutTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(CutTilesIntoOneTile)->Unit(benchmark::kMillisecond);
BENCHMARK(CutTilesMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy)->Arg(int64_t(kFace) * kFace * 3)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertToRgb8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyRegionToRgb8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Nadir, &ZImage::PasteBlend)->Name("NadirBlend")->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Nadir, &ZImage::Paste)->Name("NadirPaste")->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy)
    ->Arg(int64_t(kCols) * kRows * 3)
    ->Arg(int64_t(kCols) * kRows * 6)
    ->Arg(int64_t(kCols) * kRows * 12)
    ->Unit(benchmark::kMillisecond);
