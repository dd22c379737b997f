// TIFF kinds read through libtiff's RGBA conversion: the valid 1024 x 65536
// YCbCr 2x2 Deflate picture in one strip (a test fixture), its 256 x 256
// thumbnail, and the whole load of its first 16384 rows in one strip, each
// beside the same picture in strips of 64 rows. Anchors in the same run:
// OpenCV's whole decoding of the same files, and libvips's thumbnail and
// whole load of the same pictures as 8-bit RGB in one Deflate strip (libvips
// 8.14 refuses subsampled YCbCr TIFFs: "tiff2vips: subsampled images not
// supported"). Anchors not installed are reported as skipped.
#include "KitBenchSupport.h"

#include <benchmark/benchmark.h>

#include <tiffio.h>

#if HAVE_OPENCV
#include <opencv2/imgcodecs.hpp>
#endif

#include <filesystem>
#include <string>
#include <vector>

namespace
{
const std::string kFixture = std::string(IMAGEKIT_TEST_DATA) + "/tiff-ycbcr-deflate-1024x65536-one-strip.tif";
constexpr uint32_t kWidth = 1024;

// Opens a new TIFF of the fixture's first `rows` rows, strips of `stripRows`
// (one strip when 0), Deflate.
TIFF* Create(const std::string& path, uint32_t rows, uint32_t stripRows, bool rgb)
{
    TIFF* out = TIFFOpen(path.c_str(), "w");
    if (!out)
        return nullptr;
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, uint16_t(rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_YCBCR));
    if (!rgb)
        TIFFSetField(out, TIFFTAG_YCBCRSUBSAMPLING, uint16_t(2), uint16_t(2));
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(out, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, stripRows ? stripRows : rows);
    return out;
}

// The fixture's first `rows` rows in strips of `stripRows` rows (one strip
// when 0), as stored or as libtiff's RGB decoding of them, written once per
// run; the fixture itself when that is all it is. Empty when it fails.
std::string Picture(uint32_t rows, uint32_t stripRows, bool rgb = false)
{
    if (rows == 65536 && stripRows == 0 && !rgb)
        return kFixture;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("imagekit-bench-" + std::string(rgb ? "rgb-" : "ycbcr-") +
                                                   std::to_string(rows) + "-" + std::to_string(stripRows) + ".tif"))
            .string();
    if (std::filesystem::exists(path))
        return path;
    TIFF* in = TIFFOpen(kFixture.c_str(), "r");
    if (!in)
        return {};
    std::vector<uint8_t> data;
    bool ok = false;
    if (rgb)
    {
        std::vector<uint32_t> raster(size_t(kWidth) * 65536);
        ok = TIFFReadRGBAImageOriented(in, kWidth, 65536, raster.data(), ORIENTATION_TOPLEFT, 1) == 1;
        data.resize(size_t(kWidth) * rows * 3);
        for (size_t i = 0; ok && i < size_t(kWidth) * rows; ++i)
        {
            data[3 * i] = uint8_t(TIFFGetR(raster[i]));
            data[3 * i + 1] = uint8_t(TIFFGetG(raster[i]));
            data[3 * i + 2] = uint8_t(TIFFGetB(raster[i]));
        }
    }
    else
    {
        data.resize(size_t(TIFFStripSize(in)));
        ok = TIFFReadEncodedStrip(in, 0, data.data(), tmsize_t(data.size())) == tmsize_t(data.size());
    }
    TIFFClose(in);
    TIFF* out = ok ? Create(path, rows, stripRows, rgb) : nullptr;
    if (!out)
        return {};
    // Bytes a row: 3 a pixel, or 512 blocks of 6 bytes for every two rows.
    const size_t line = rgb ? size_t(kWidth) * 3 : size_t(kWidth / 2) * 3;
    const uint32_t perStrip = stripRows ? stripRows : rows;
    for (uint32_t y = 0; ok && y < rows; y += perStrip)
        ok = TIFFWriteEncodedStrip(out, y / perStrip, data.data() + size_t(y) * line,
                                   tmsize_t(size_t(perStrip) * line)) >= 0;
    TIFFClose(out);
    if (!ok)
        std::filesystem::remove(path);
    return ok ? path : std::string();
}

void BM_TiffRgbaThumbnail1024x65536To256(benchmark::State& state, uint32_t stripRows)
{
    const std::string path = Picture(65536, stripRows);
    for (auto _ : state)
    {
        GflBitmap* b = nullptr;
        if (LoadThumbnail(path.c_str(), 256, 256, &b, nullptr, nullptr) != GFL_NO_ERROR || b->Width != 4 ||
            b->Height != 256)
            state.SkipWithError("thumbnail failed");
        FreeBitmap(b);
    }
}
BENCHMARK_CAPTURE(BM_TiffRgbaThumbnail1024x65536To256, one_strip, 0u)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TiffRgbaThumbnail1024x65536To256, strips_of_64, 64u)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TiffRgbaLoad1024x16384(benchmark::State& state, uint32_t stripRows)
{
    const std::string path = Picture(16384, stripRows);
    for (auto _ : state)
    {
        GflBitmap* b = nullptr;
        if (LoadBitmap(path.c_str(), &b, nullptr, nullptr) != GFL_NO_ERROR || b->Height != 16384)
            state.SkipWithError("load failed");
        FreeBitmap(b);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * 16384);
}
BENCHMARK_CAPTURE(BM_TiffRgbaLoad1024x16384, one_strip, 0u)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TiffRgbaLoad1024x16384, strips_of_64, 64u)->Unit(benchmark::kMillisecond)->UseRealTime();

// Anchor: OpenCV's whole decoding of the same files (through libtiff's RGBA
// strip reader, a strip at a time).
void BM_TiffRgbaAnchor_OpenCV(benchmark::State& state, uint32_t rows, uint32_t stripRows)
{
#if HAVE_OPENCV
    const std::string path = Picture(rows, stripRows);
    for (auto _ : state)
    {
        const cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
        if (picture.rows != int(rows))
            state.SkipWithError("OpenCV decoding failed");
        benchmark::DoNotOptimize(picture.data);
    }
#else
    (void)rows;
    (void)stripRows;
    state.SkipWithError("anchor missing: OpenCV not installed (scripts/install-deps.sh --bench)");
#endif
}
BENCHMARK_CAPTURE(BM_TiffRgbaAnchor_OpenCV, decode_1024x65536_one_strip, 65536u, 0u)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TiffRgbaAnchor_OpenCV, decode_1024x16384_one_strip, 16384u, 0u)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TiffRgbaAnchor_OpenCV, decode_1024x16384_strips_of_64, 16384u, 64u)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Anchor: libvips's 256-pixel thumbnail and whole load of the RGB pictures.
void BM_TiffRgbaAnchor_Vips(benchmark::State& state, uint32_t rows, uint32_t stripRows)
{
#if HAVE_VIPS
    const std::string path = Picture(rows, stripRows, true);
    if (!kitbench::StartVips(state))
        return;
    for (auto _ : state)
        if (!(rows == 65536 ? kitbench::VipsThumbnail(state, path, 256) : kitbench::VipsLoad(state, path)))
            break;
#else
    (void)rows;
    (void)stripRows;
    state.SkipWithError("anchor missing: libvips not installed (scripts/install-deps.sh --bench)");
#endif
}
BENCHMARK_CAPTURE(BM_TiffRgbaAnchor_Vips, rgb_thumbnail_1024x65536_one_strip, 65536u, 0u)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TiffRgbaAnchor_Vips, rgb_thumbnail_1024x65536_strips_of_64, 65536u, 64u)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TiffRgbaAnchor_Vips, rgb_load_1024x16384_one_strip, 16384u, 0u)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TiffRgbaAnchor_Vips, rgb_load_1024x16384_strips_of_64, 16384u, 64u)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
}  // namespace
