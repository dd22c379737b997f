// A thumbnail's area reduction fed row by row (ReducePixels, as a load feeds
// it), at each depth, for a fractional and a whole ratio, beside OpenCV's
// area resize of the whole picture in memory; and the thumbnail of a wide
// strip TIFF through the whole load path, beside libvips's thumbnail of the
// file. The anchors that are not installed are reported as skipped.
#include "KitBenchSupport.h"
#include "imagekit/PixelResize.h"

#include <benchmark/benchmark.h>

#include <tiffio.h>

#if HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// A 6000 x 3000 RGB picture at 8, 16 bits or float.
std::vector<uint8_t> Source(int bits)
{
    constexpr int kWidth = 6000, kHeight = 3000;
    GflBitmap* b = kitbench::Picture(kWidth, kHeight);
    const size_t samples = size_t(kWidth) * kHeight * 3;
    std::vector<uint8_t> out(samples * size_t(bits / 8));
    for (int y = 0; y < kHeight; ++y)
        for (size_t i = 0; i < size_t(kWidth) * 3; ++i)
        {
            const uint8_t v = b->Data[size_t(y) * b->BytesPerLine + i];
            const size_t at = size_t(y) * kWidth * 3 + i;
            if (bits == 8)
                out[at] = v;
            else if (bits == 16)
            {
                const uint16_t w = uint16_t(v * 257);
                std::memcpy(out.data() + at * 2, &w, 2);
            }
            else
            {
                const float f = v / 255.0f;
                std::memcpy(out.data() + at * 4, &f, 4);
            }
        }
    FreeBitmap(b);
    return out;
}

void BM_Reduce6000x3000(benchmark::State& state)
{
    const int bits = int(state.range(0)), cols = int(state.range(1)), rows = cols / 2;
    const std::vector<uint8_t> src = Source(bits);
    const int line = 6000 * 3 * bits / 8;
    std::vector<uint8_t> dst(size_t(cols) * rows * 3 * size_t(bits / 8));
    for (auto _ : state)
    {
        if (imagekit::ReducePixels(src.data(), 6000, 3000, line, dst.data(), cols, rows, cols * 3 * bits / 8, 3,
                                   bits) != GFL_NO_ERROR)
            state.SkipWithError("reduction failed");
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
// 96 x 48 (a ratio of 62.5) and 1500 x 750 (a whole ratio of 4).
BENCHMARK(BM_Reduce6000x3000)
    ->ArgsProduct({{8, 16, 32}, {96, 1500}})
    ->ArgNames({"bits", "cols"})
    ->Unit(benchmark::kMillisecond);

// Anchor: cv::resize with INTER_AREA on the same picture, whole in memory.
void BM_Reduce6000x3000Anchor_OpenCV(benchmark::State& state)
{
#if HAVE_OPENCV
    const int bits = int(state.range(0)), cols = int(state.range(1)), rows = cols / 2;
    std::vector<uint8_t> src = Source(bits);
    const int type = bits == 8 ? CV_8UC3 : bits == 16 ? CV_16UC3 : CV_32FC3;
    const cv::Mat whole(3000, 6000, type, src.data());
    cv::Mat reduced;
    for (auto _ : state)
    {
        cv::resize(whole, reduced, cv::Size(cols, rows), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(reduced.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
#else
    state.SkipWithError("anchor missing: OpenCV not installed (scripts/install-deps.sh --bench)");
#endif
}
BENCHMARK(BM_Reduce6000x3000Anchor_OpenCV)
    ->ArgsProduct({{8, 16, 32}, {96, 1500}})
    ->ArgNames({"bits", "cols"})
    ->Unit(benchmark::kMillisecond);

// A 20000 x 2000 RGB Deflate strip TIFF, smooth, written once per run; its
// 96 x 96 thumbnail.
std::string WideTiff()
{
    constexpr int kWidth = 20000, kHeight = 2000;
    const std::string path = (std::filesystem::temp_directory_path() / "imagekit-bench-wide-20000x2000.tif").string();
    if (!std::filesystem::exists(path))
    {
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
        std::vector<uint8_t> row(size_t(kWidth) * 3);
        for (int y = 0; y < kHeight; ++y)
        {
            for (int x = 0; x < kWidth; ++x)
            {
                row[size_t(x) * 3] = uint8_t(x / 100);
                row[size_t(x) * 3 + 1] = uint8_t(y / 10);
                row[size_t(x) * 3 + 2] = 128;
            }
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        }
        TIFFClose(tif);
    }
    return path;
}

void BM_WideTiffThumbnail(benchmark::State& state)
{
    const std::string path = WideTiff();
    for (auto _ : state)
    {
        GflBitmap* b = nullptr;
        if (LoadThumbnail(path.c_str(), 96, 96, &b, nullptr, nullptr) != GFL_NO_ERROR)
            state.SkipWithError("thumbnail failed");
        FreeBitmap(b);
    }
}
BENCHMARK(BM_WideTiffThumbnail)->Unit(benchmark::kMillisecond);

// Anchor: libvips's 96-pixel thumbnail of the same file, its pixels made.
void BM_WideTiffThumbnailAnchor_Vips(benchmark::State& state)
{
#if HAVE_VIPS
    const std::string path = WideTiff();
    if (!kitbench::StartVips(state))
        return;
    for (auto _ : state)
        if (!kitbench::VipsThumbnail(state, path))
            break;
#else
    state.SkipWithError("anchor missing: libvips not installed (scripts/install-deps.sh --bench)");
#endif
}
BENCHMARK(BM_WideTiffThumbnailAnchor_Vips)->Unit(benchmark::kMillisecond);
}  // namespace
