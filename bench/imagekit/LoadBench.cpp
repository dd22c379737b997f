// Picture loading: a 6000 x 3000 JPEG's 96 x 96 thumbnail (reduced decode)
// beside its full decode, and full loads and saves of the other formats.
#include "KitBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
// Writes the picture once per run and returns its path.
std::string File(const char* format, int width, int height)
{
    // Size and format are both in the name, as in imagekit-bench-6000x3000.jpeg, so each
    // combination has its own file. One that exists already is used as it is, even from an earlier
    // run.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("imagekit-bench-" + std::to_string(width) + "x" + std::to_string(height) + "." + format))
                                 .string();
    if (!std::filesystem::exists(path))
    {
        GflBitmap* b = kitbench::Picture(width, height);
        GflSaveParams p;
        DefaultSaveParams(&p);
        p.FormatIndex = FormatIndexByName(format);
        p.Quality = 90;
        // Makes the file that the tiff_lzw load case reads a compressed one.
        if (std::string(format) == "tiff")
            p.Compression = GFL_LZW;
        SaveBitmap(path.c_str(), b, &p);
        FreeBitmap(b);
    }
    return path;
}

void BM_JpegThumbnail6000x3000To96(benchmark::State& state)
{
    const std::string path = File("jpeg", 6000, 3000);
    for (auto _ : state)
    {
        GflBitmap* b = nullptr;
        // The 2:1 picture keeps its shape inside the 96 x 96 box, hence 96 x 48. The result code
        // is tested first, so b is not read after a failed load.
        if (LoadThumbnail(path.c_str(), 96, 96, &b, nullptr, nullptr) != GFL_NO_ERROR || b->Width != 96 ||
            b->Height != 48)
            state.SkipWithError("thumbnail failed");
        FreeBitmap(b);
    }
}
BENCHMARK(BM_JpegThumbnail6000x3000To96)->Unit(benchmark::kMillisecond);

void BM_JpegFullDecode6000x3000(benchmark::State& state)
{
    // The thumbnail, the half-size load and this full decode share one file, so their times can be
    // compared directly.
    const std::string path = File("jpeg", 6000, 3000);
    for (auto _ : state)
    {
        GflBitmap* b = nullptr;
        if (LoadBitmap(path.c_str(), &b, nullptr, nullptr) != GFL_NO_ERROR)
            state.SkipWithError("load failed");
        FreeBitmap(b);
    }
    // Counts decoded pixel bytes, 54 million an iteration, not the file's size. The cast comes
    // first because 40 iterations already exceed a 32-bit int.
    state.SetBytesProcessed(int64_t(state.iterations()) * 6000 * 3000 * 3);
}
BENCHMARK(BM_JpegFullDecode6000x3000)->Unit(benchmark::kMillisecond);

// Half-size reduced load, as the picture cache asks for a smaller version.
void BM_JpegReducedLoad6000x3000To3000(benchmark::State& state)
{
    const std::string path = File("jpeg", 6000, 3000);
    for (auto _ : state)
    {
        GflBitmap* b = nullptr;
        // 3000 x 1500 is exactly half of each side, so the box does not change the picture's
        // shape.
        if (LoadThumbnail(path.c_str(), 3000, 1500, &b, nullptr, nullptr) != GFL_NO_ERROR)
            state.SkipWithError("load failed");
        FreeBitmap(b);
    }
}
BENCHMARK(BM_JpegReducedLoad6000x3000To3000)->Unit(benchmark::kMillisecond);

// One body for several formats; each BENCHMARK_CAPTURE below passes its own format string and adds
// its label to the reported name.
void BM_Load2000x1000(benchmark::State& state, const char* format)
{
    const std::string path = File(format, 2000, 1000);
    for (auto _ : state)
    {
        GflBitmap* b = nullptr;
        if (LoadBitmap(path.c_str(), &b, nullptr, nullptr) != GFL_NO_ERROR)
            state.SkipWithError("load failed");
        FreeBitmap(b);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2000 * 1000 * 3);
}
BENCHMARK_CAPTURE(BM_Load2000x1000, png, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load2000x1000, tiff_lzw, "tiff")->Unit(benchmark::kMillisecond);

void BM_Save2000x1000(benchmark::State& state, const char* format, int compression)
{
    // One bitmap serves all iterations, so the loop times the save alone.
    GflBitmap* b = kitbench::Picture(2000, 1000);
    // The path has no extension because the format comes from FormatIndex. The save cases share
    // this file: each save after the first replaces it, and it is removed at the end.
    const std::string path = (std::filesystem::temp_directory_path() / "imagekit-bench-save").string();
    GflSaveParams p;
    DefaultSaveParams(&p);
    p.FormatIndex = FormatIndexByName(format);
    p.Quality = 84;
    // What the number means depends on the format: the cases below pass 6 as the PNG level, and 0
    // and 2 for TIFF without compression and with LZW.
    p.Compression = uint16_t(compression);
    for (auto _ : state)
        if (SaveBitmap(path.c_str(), b, &p) != GFL_NO_ERROR)
            state.SkipWithError("save failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * 2000 * 1000 * 3);
    FreeBitmap(b);
    std::remove(path.c_str());
}
BENCHMARK_CAPTURE(BM_Save2000x1000, jpeg_q84, "jpeg", 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save2000x1000, png_level6, "png", 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save2000x1000, tiff_none, "tiff", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save2000x1000, tiff_lzw, "tiff", 2)->Unit(benchmark::kMillisecond);
}  // namespace
