// Photoshop documents: full loads of 8000 x 4000 RGB files (8-bit raw and
// PackBits, 16-bit raw) beside libvips (vips_image_new_from_file, written to
// memory; PSD goes through its ImageMagick loader).
#include "imagekit/Bitmap.h"
#include "imagekit/ImageKit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#if HAVE_VIPS
#include <vips/vips.h>
#endif

namespace
{
// Written once: raw files through the kit's own PSD writer, the PackBits one
// by hand (the writer stores raw data only).
std::string BigPsd(int bits, bool packBits)
{
    // Depth and packing are both in the name, so the three cases get separate files, such as
    // 8000x4000-8-rle.psd for the packed one.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("imagekit-bench-8000x4000-" + std::to_string(bits) + (packBits ? "-rle" : "") + ".psd"))
                                 .string();
    if (std::filesystem::exists(path))
        return path;
    const int width = 8000, height = 4000;
    // The hand-written branch stores 8-bit samples whatever bits says, so packBits goes with bits
    // == 8, as in the registrations below.
    if (!packBits)
    {
        GflBitmap* b = nullptr;
        imagekit::NewBitmap(GFL_RGB, width, height, bits, 1, false, &b);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                {
                    // The waves stay between 0.1 and 0.9, so nothing clips: 8-bit samples run from
                    // about 25 to 229. Adding c shifts the phase, which makes the three channels
                    // differ.
                    const double v = 0.5 + 0.4 * std::sin(x * 0.003 + c) * std::cos(y * 0.005);
                    // Rows are stepped by BytesPerLine, which may include padding. Within a row
                    // the sample index is scaled by its byte size: at 16 bits, x = 2 and c = 1 is
                    // sample 7, at byte 14.
                    uint8_t* p = b->Data + size_t(y) * b->BytesPerLine + size_t(x * 3 + c) * size_t(bits / 8);
                    if (bits == 8)
                        *p = uint8_t(v * 255);
                    else
                        *reinterpret_cast<uint16_t*>(p) = uint16_t(v * 65535);
                }
        GflSaveParams p;
        DefaultSaveParams(&p);
        p.FormatIndex = FormatIndexByName("psd");
        SaveBitmap(path.c_str(), b, &p);
        FreeBitmap(b);
        return path;
    }
    // PackBits: bands of equal values (runs) and gradients (literals).
    FILE* f = std::fopen(path.c_str(), "wb");
    // PSD numbers are big-endian, so the highest byte goes first: put(8000, 4) writes 00 00 1F 40.
    auto put = [&](uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            std::fputc(int((v >> (8 * i)) & 0xFF), f);
    };
    std::fwrite("8BPS", 1, 4, f);
    // Header fields in file order: version 1, six reserved zero bytes, 3 channels, height before
    // width, 8 bits a channel, and mode 3 for RGB.
    put(1, 2);
    put(0, 6);
    put(3, 2);
    put(height, 4);
    put(width, 4);
    put(8, 2);
    put(3, 2);
    // Three zero lengths leave the colour mode, image resource and layer sections empty; each
    // length must still be present for a reader to find the picture data.
    put(0, 4);
    put(0, 4);
    put(0, 4);
    // Compression 1 marks the picture data as PackBits.
    put(1, 2);
    // Rows are kept in memory because the table of their packed lengths comes before the data in
    // the file.
    std::vector<std::vector<uint8_t>> rows;
    // The data is planar: all rows of the first channel, then the second, then the third.
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < height; ++y)
        {
            std::vector<uint8_t> row;
            for (int x = 0; x < width; x += 100)
            {
                if ((x / 100) % 2)
                {
                    // A PackBits header n above 128 repeats the next byte 257 - n times, so 157
                    // stands for 100 equal pixels in two bytes.
                    row.push_back(uint8_t(257 - 100));
                    row.push_back(uint8_t(c * 60 + y / 20));
                }
                else
                {
                    // A header n below 128 announces n + 1 literal bytes, here 100. With 40 runs
                    // and 40 literals, a row packs to 40 * 2 + 40 * 101 = 4120 bytes, which fits
                    // the two-byte length.
                    row.push_back(99);
                    for (int i = 0; i < 100; ++i)
                        row.push_back(uint8_t(x + i + y + c));
                }
            }
            rows.push_back(row);
        }
    // One length for each row of each channel, 3 * 4000 = 12000 in all, in the same order as the
    // rows that follow.
    for (const auto& row : rows)
        put(row.size(), 2);
    for (const auto& row : rows)
        std::fwrite(row.data(), 1, row.size(), f);
    std::fclose(f);
    return path;
}

void BM_PsdLoad(benchmark::State& state, int bits, bool packBits)
{
    const std::string path = BigPsd(bits, packBits);
    GflLoadParams p;
    DefaultLoadParams(&p);
    p.Flags |= GFL_LOAD_ORIGINAL_DEPTH;
    for (auto _ : state)
    {
        GflBitmap* b = nullptr;
        // The depth check makes sure the 16-bit case really delivers 16-bit samples; b is read
        // only when the load succeeded.
        if (LoadBitmap(path.c_str(), &b, &p, nullptr) != GFL_NO_ERROR || b->BitsPerComponent != bits)
            state.SkipWithError("load failed");
        FreeBitmap(b);
    }
}
BENCHMARK_CAPTURE(BM_PsdLoad, rgb8_raw, 8, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PsdLoad, rgb8_packbits, 8, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PsdLoad, rgb16_raw, 16, false)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PsdLoadAnchor_Vips(benchmark::State& state, int bits, bool packBits)
{
#if HAVE_VIPS
    const std::string path = BigPsd(bits, packBits);
    // A function-local static starts libvips once per process, and the three registrations share
    // the result.
    static const bool started = VIPS_INIT("bench") == 0;
    // With the operation cache off, opening the same path again cannot return an earlier
    // iteration's image.
    vips_cache_set_max(0);
    for (auto _ : state)
    {
        // A failed start gives a null image too, so both failures end in the same skip below.
        VipsImage* image = started ? vips_image_new_from_file(path.c_str(), nullptr) : nullptr;
        if (!image)
        {
            state.SkipWithError("anchor missing: libvips cannot load PSD (no ImageMagick loader)");
            break;
        }
        size_t size = 0;
        // Opening is lazy, so writing to memory is what forces the whole picture to be decoded.
        // The buffer belongs to the caller and is released with g_free.
        void* memory = vips_image_write_to_memory(image, &size);
        benchmark::DoNotOptimize(memory);
        g_free(memory);
        g_object_unref(image);
    }
#else
    (void)bits;
    (void)packBits;
    state.SkipWithError("anchor missing: libvips not installed (scripts/install-deps.sh --bench)");
#endif
}
BENCHMARK_CAPTURE(BM_PsdLoadAnchor_Vips, rgb8_raw, 8, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PsdLoadAnchor_Vips, rgb8_packbits, 8, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PsdLoadAnchor_Vips, rgb16_raw, 16, false)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
