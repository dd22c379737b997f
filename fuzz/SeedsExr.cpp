// OpenEXR seeds: scan-line files in every compression and channel set,
// tiled files with one level, mip-maps (both roundings) and rip-maps, a
// preview image, an offset data window, float and unsigned channels, a
// channel sampled 2 x 2, DWA chunks of each kind of channel, DWA tiles,
// many attributes, a multi-part file and a deep scan-line file.
#include "SeedMaker.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfDeepFrameBuffer.h>
#include <OpenEXR/ImfDeepScanLineOutputFile.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfMultiPartOutputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfOutputPart.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfPreviewImage.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfStandardAttributes.h>
#include <OpenEXR/ImfTiledOutputPart.h>
#include <OpenEXR/ImfTiledRgbaFile.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace seeds
{
namespace
{
// Writes small OpenEXR files with the library's own writers. Attempt runs one writer per file and
// turns an exception into a removed file and a logged skip, so a refused variant does not stop the
// others. ScanLines and Tiles use the RGBA interface; the lambdas in WriteExrSeeds use the general
// one for channel types, sampling, parts and deep data. Frame buffers hold pointers, not pixels,
// so the vectors behind them must live until the write calls are done.
constexpr int kWidth = 16;
constexpr int kHeight = 12;

// Rows are packed without padding, so callers pass the width as the row stride. Pixel (8, 6) is
// red 1, green 1, blue 14 / 16 = 0.875 and alpha 0.75.
std::vector<Imf::Rgba> Pixels(int width, int height)
{
    std::vector<Imf::Rgba> p(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p[size_t(y) * size_t(width) + size_t(x)] =
                Imf::Rgba(half(x / 8.0f), half(y / 6.0f), half((x ^ y) / 16.0f), half(1.0f - x / 32.0f));
    return p;
}

// The output file object lives inside the callback, so unwinding has closed it by the time the
// handler removes the partial file.
void Attempt(const Seeds& s, const std::string& name, const std::function<void(const std::string&)>& write)
{
    const std::string path = s.Path("exr", name + ".exr");
    try
    {
        write(path);
    }
    catch (const std::exception& e)
    {
        std::remove(path.c_str());
        s.Skipped("exr", name, e.what());
    }
}

void ScanLines(const Seeds& s, const std::string& name, Imf::Header header, Imf::RgbaChannels channels)
{
    Attempt(s, name, [&](const std::string& path) {
        const Imath::Box2i data = header.dataWindow();
        // Window bounds are inclusive: -3 to 20 is 24 pixels wide, -2 to 13 is 16 high.
        const int width = data.max.x - data.min.x + 1, height = data.max.y - data.min.y + 1;
        std::vector<Imf::Rgba> pixels = Pixels(width, height);
        Imf::RgbaOutputFile file(path.c_str(), header, channels);
        // OpenEXR addresses pixel (x, y) at base + x + y * width, from the data window's corner.
        const intptr_t corner = intptr_t(data.min.x) + intptr_t(data.min.y) * width;
        // With the corner at (-3, -2) and width 24 the offset is -51, so base lies 51 pixels after
        // the buffer's start; with (4, 5) and width 16 it is 84, so base lies before the buffer.
        // The sum is done on integers because a pointer outside its array may not be formed by
        // pointer arithmetic; a negative offset wraps and comes out right.
        const auto base = reinterpret_cast<const Imf::Rgba*>(reinterpret_cast<uintptr_t>(pixels.data()) -
                                                             uintptr_t(corner * intptr_t(sizeof(Imf::Rgba))));
        // The RGBA interface counts strides in pixels, whereas the slices further down count
        // bytes.
        file.setFrameBuffer(base, 1, size_t(width));
        file.writePixels(height);
    });
}

void Tiles(const Seeds& s, const std::string& name, Imf::LevelMode mode, Imf::LevelRoundingMode rounding,
           Imf::Compression compression)
{
    Attempt(s, name, [&](const std::string& path) {
        // At 19 x 12, tiles of 8 x 8 make a 3 x 2 grid whose last column is 3 wide and last row 4
        // high. The odd width also makes the rounding visible: level widths run 19, 9, 4, 2, 1
        // rounded down and 19, 10, 5, 3, 2, 1 rounded up.
        Imf::Header header(kWidth + 3, kHeight);
        header.compression() = compression;
        // Allowed for tiled files alone; the tiles are stored in the order they are written.
        header.lineOrder() = Imf::RANDOM_Y;
        Imf::TiledRgbaOutputFile file(path.c_str(), header, Imf::WRITE_RGBA, 8, 8, mode, rounding);
        for (int ly = 0; ly < file.numYLevels(); ++ly)
            for (int lx = 0; lx < file.numXLevels(); ++lx)
            {
                // Mip-maps have just the levels with equal numbers, so the pairs off the diagonal
                // are passed over. A rip-map has all combinations, 5 x 4 when this size is rounded
                // down.
                if (mode != Imf::RIPMAP_LEVELS && lx != ly)
                    continue;
                const int w = file.levelWidth(lx), h = file.levelHeight(ly);
                std::vector<Imf::Rgba> pixels = Pixels(w, h);
                // Set again for each level, since both the buffer and its row stride change.
                file.setFrameBuffer(pixels.data(), 1, size_t(w));
                // Tile ranges include their last index, hence the - 1.
                file.writeTiles(0, file.numXTiles(lx) - 1, 0, file.numYTiles(ly) - 1, lx, ly);
            }
    });
}
}  // namespace

void WriteExrSeeds(const Seeds& s)
{
    struct Codec
    {
        const char* name;
        Imf::Compression code;
    };
    // Size and pixels stay the same, so the files differ in compression alone. With 12 lines,
    // none, rle and zips store one line per chunk, while the others put the picture in a single
    // chunk shorter than their full height.
    for (const Codec c : {Codec{"none", Imf::NO_COMPRESSION}, {"rle", Imf::RLE_COMPRESSION},
                          {"zips", Imf::ZIPS_COMPRESSION}, {"zip", Imf::ZIP_COMPRESSION},
                          {"piz", Imf::PIZ_COMPRESSION}, {"pxr24", Imf::PXR24_COMPRESSION},
                          {"b44", Imf::B44_COMPRESSION}, {"b44a", Imf::B44A_COMPRESSION},
                          {"dwaa", Imf::DWAA_COMPRESSION}, {"dwab", Imf::DWAB_COMPRESSION}})
    {
        Imf::Header h(kWidth, kHeight);
        h.compression() = c.code;
        ScanLines(s, std::string("scanline-rgba-") + c.name, h, Imf::WRITE_RGBA);
    }
    struct Set
    {
        const char* name;
        Imf::RgbaChannels channels;
    };
    // The yc and yca sets make the library derive luminance and store chroma at half size both
    // ways, which needs a width and height divisible by 2, as 16 x 12 is.
    for (const Set set : {Set{"rgb", Imf::WRITE_RGB}, {"y", Imf::WRITE_Y}, {"ya", Imf::WRITE_YA},
                          {"yc", Imf::WRITE_YC}, {"yca", Imf::WRITE_YCA}, {"r", Imf::WRITE_R},
                          {"a", Imf::WRITE_A}})
    {
        Imf::Header h(kWidth, kHeight);
        h.compression() = Imf::ZIP_COMPRESSION;
        ScanLines(s, std::string("scanline-") + set.name, h, set.channels);
    }
    {
        Imf::Header h(kWidth, kHeight);
        // The library then expects the bottom line first; writePixels starts there and works
        // upwards.
        h.lineOrder() = Imf::DECREASING_Y;
        ScanLines(s, "scanline-decreasing", h, Imf::WRITE_RGBA);
    }
    {
        // The display window comes first, the data window second. Here the data reaches past the
        // display on all four sides.
        Imf::Header h(Imath::Box2i({0, 0}, {15, 11}), Imath::Box2i({-3, -2}, {20, 13}));
        h.compression() = Imf::RLE_COMPRESSION;
        ScanLines(s, "scanline-offset-window", h, Imf::WRITE_RGBA);
        // The reverse case: 16 x 10 pixels of data inside a 32 x 24 display.
        Imf::Header inside(Imath::Box2i({0, 0}, {31, 23}), Imath::Box2i({4, 5}, {19, 14}));
        ScanLines(s, "scanline-inner-window", inside, Imf::WRITE_RGB);
    }
    {
        Imf::Header h(kWidth, kHeight);
        Imf::PreviewImage preview(8, 6);
        // The factors keep the values within a byte: at most 7 * 30 = 210 and 5 * 40 = 200.
        for (unsigned y = 0; y < 6; ++y)
            for (unsigned x = 0; x < 8; ++x)
                preview.pixel(x, y) = Imf::PreviewRgba(uint8_t(x * 30), uint8_t(y * 40), 90, 255);
        h.setPreviewImage(preview);
        ScanLines(s, "scanline-preview", h, Imf::WRITE_RGBA);
        // ScanLines took its header by value, so this one still has the preview and no channels of
        // its own.
        h.compression() = Imf::PIZ_COMPRESSION;
        ScanLines(s, "scanline-preview-piz", h, Imf::WRITE_RGB);
    }
    {
        Imf::Header h(kWidth, kHeight);
        Imf::addOwner(h, "fuzz");
        Imf::addComments(h, "seed with the standard attributes");
        Imf::addCapDate(h, "2024:06:11 12:00:00");
        Imf::addUtcOffset(h, 3600.0f);
        Imf::addLongitude(h, 7.5f);
        Imf::addLatitude(h, 46.9f);
        Imf::addAltitude(h, 540.0f);
        Imf::addChromaticities(h, Imf::Chromaticities());
        Imf::addWhiteLuminance(h, 100.0f);
        Imf::addEnvmap(h, Imf::ENVMAP_LATLONG);
        Imf::addFramesPerSecond(h, Imf::Rational(24, 1));
        Imf::addExpTime(h, 0.01f);
        Imf::addAperture(h, 2.8f);
        Imf::addIsoSpeed(h, 100.0f);
        // Just an attribute here: the file keeps one part and the plain R, G, B and A channels.
        Imf::addMultiView(h, Imf::StringVector{"left", "right"});
        ScanLines(s, "scanline-attributes", h, Imf::WRITE_RGBA);
    }
    Attempt(s, "scanline-float-uint", [&](const std::string& path) {
        Imf::Header h(kWidth, kHeight);
        h.channels().insert("R", Imf::Channel(Imf::FLOAT));
        h.channels().insert("G", Imf::Channel(Imf::FLOAT));
        h.channels().insert("B", Imf::Channel(Imf::FLOAT));
        h.channels().insert("Z", Imf::Channel(Imf::UINT));
        // Three floats per pixel, interleaved. The slices below start c floats in and step 12
        // bytes per pixel and 192 per row, so G of pixel (x, y) is at byte 4 + 12x + 192y.
        std::vector<float> f(size_t(kWidth) * kHeight * 3);
        std::vector<uint32_t> z(size_t(kWidth) * kHeight);
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = float(i % 37) / 9.0f;
        // Values reach 191 * 977 = 186607, more than 16 bits can hold.
        for (size_t i = 0; i < z.size(); ++i)
            z[i] = uint32_t(i * 977u);
        Imf::FrameBuffer fb;
        const char* names[] = {"R", "G", "B"};
        for (int c = 0; c < 3; ++c)
            fb.insert(names[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(f.data() + c), 12, 12 * kWidth));
        fb.insert("Z", Imf::Slice(Imf::UINT, reinterpret_cast<char*>(z.data()), 4, 4 * kWidth));
        Imf::OutputFile file(path.c_str(), h);
        file.setFrameBuffer(fb);
        file.writePixels(kHeight);
    });
    Attempt(s, "scanline-dwaa-classes", [&](const std::string& path) {
        // DWA's three ways with channels: R and B in DCT blocks (a float
        // and a half), G (unsigned) and a channel sampled 2 x 2 deflated as
        // they are, A in runs; 40 lines make a second chunk.
        const int width = 24, height = 40;
        Imf::Header h(width, height);
        h.compression() = Imf::DWAA_COMPRESSION;
        const struct
        {
            const char* name;
            Imf::PixelType type;
            int sampling;
        } channels[] = {{"A", Imf::HALF, 1}, {"B", Imf::HALF, 1}, {"G", Imf::UINT, 1}, {"R", Imf::FLOAT, 1},
                        {"Z", Imf::HALF, 2}};
        // When this vector grows, the inner vectors are moved and their storage stays in place, so
        // slices that already point into it remain valid.
        std::vector<std::vector<uint32_t>> planes;
        Imf::FrameBuffer fb;
        for (const auto& c : channels)
        {
            // Type and sampling must agree with the slice inserted below, or setFrameBuffer
            // throws.
            h.channels().insert(c.name, Imf::Channel(c.type, c.sampling, c.sampling));
            // Every sample in 4 bytes, halves in the low 2.
            planes.emplace_back(size_t(width) * height);
            // Z gets a full plane too, although its 12 x 20 samples use just 240 of the 960
            // entries.
            for (size_t i = 0; i < planes.back().size(); ++i)
            {
                const float v = float(i % 29) / 7.0f;
                uint32_t& sample = planes.back()[i];
                if (c.type == Imf::HALF)
                    sample = half(v).bits();
                else if (c.type == Imf::FLOAT)
                    std::memcpy(&sample, &v, 4);
                else
                    sample = uint32_t(i * 977u);
            }
            // The strides are multiplied by the sampling because the library divides the
            // coordinates by it. For Z they are 8 and 192 bytes, so pixel (2, 2) is at byte 200,
            // entry 50, its place in the full plane.
            fb.insert(c.name, Imf::Slice(c.type, reinterpret_cast<char*>(planes.back().data()), 4 * c.sampling,
                                         4 * size_t(width) * size_t(c.sampling), c.sampling, c.sampling));
        }
        Imf::OutputFile file(path.c_str(), h);
        file.setFrameBuffer(fb);
        file.writePixels(height);
    });
    Attempt(s, "scanline-subsampled", [&](const std::string& path) {
        // RGB, and an extra channel of one sample every 2 x 2 pixels.
        Imf::Header h(kWidth, kHeight);
        for (const char* c : {"R", "G", "B"})
            h.channels().insert(c, Imf::Channel(Imf::HALF));
        h.channels().insert("Z", Imf::Channel(Imf::HALF, 2, 2));
        std::vector<Imf::Rgba> pixels = Pixels(kWidth, kHeight);
        // One sample per 2 x 2 pixels: 8 x 6 = 48.
        std::vector<half> z(size_t(kWidth / 2) * (kHeight / 2));
        for (size_t i = 0; i < z.size(); ++i)
            z[i] = half(float(i) / 8.0f);
        Imf::FrameBuffer fb;
        char* base = reinterpret_cast<char*>(pixels.data());
        // An Rgba is four halves in the order r, g, b, a, so the channels start at bytes 0, 2, 4
        // and 6, a pixel takes 8 bytes and a row 128.
        const size_t xs = sizeof(Imf::Rgba), ys = xs * kWidth;
        fb.insert("R", Imf::Slice(Imf::HALF, base, xs, ys));
        fb.insert("G", Imf::Slice(Imf::HALF, base + 2, xs, ys));
        fb.insert("B", Imf::Slice(Imf::HALF, base + 4, xs, ys));
        // A subsampled slice addresses sample (x, y) at base + x / 2 * xStride + y / 2 * yStride.
        fb.insert("Z", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(z.data()), sizeof(half),
                                  sizeof(half) * (kWidth / 2), 2, 2));
        Imf::OutputFile file(path.c_str(), h);
        file.setFrameBuffer(fb);
        file.writePixels(kHeight);
    });
    Tiles(s, "tiled-one-level", Imf::ONE_LEVEL, Imf::ROUND_DOWN, Imf::ZIP_COMPRESSION);
    Tiles(s, "tiled-mipmap-down", Imf::MIPMAP_LEVELS, Imf::ROUND_DOWN, Imf::PIZ_COMPRESSION);
    Tiles(s, "tiled-mipmap-up", Imf::MIPMAP_LEVELS, Imf::ROUND_UP, Imf::NO_COMPRESSION);
    Tiles(s, "tiled-ripmap", Imf::RIPMAP_LEVELS, Imf::ROUND_DOWN, Imf::RLE_COMPRESSION);
    // The smallest levels are narrower than B44's 4 x 4 blocks, so the codec has to pad them.
    Tiles(s, "tiled-ripmap-b44", Imf::RIPMAP_LEVELS, Imf::ROUND_UP, Imf::B44_COMPRESSION);
    Tiles(s, "tiled-dwab", Imf::ONE_LEVEL, Imf::ROUND_DOWN, Imf::DWAB_COMPRESSION);
    Attempt(s, "multipart", [&](const std::string& path) {
        std::vector<Imf::Header> headers(2, Imf::Header(kWidth, kHeight));
        for (Imf::Header& h : headers)
            for (const char* c : {"R", "G", "B", "A"})
                h.channels().insert(c, Imf::Channel(Imf::HALF));
        // A file of several parts needs a distinct name and a type for each one, set before the
        // file is opened.
        headers[0].setName("left");
        headers[0].setType(Imf::SCANLINEIMAGE);
        headers[1].setName("right");
        headers[1].setType(Imf::TILEDIMAGE);
        // A plain header carries no tile description, and a tiled part cannot be written without
        // one.
        headers[1].setTileDescription(Imf::TileDescription(8, 8, Imf::ONE_LEVEL));
        headers[1].compression() = Imf::ZIP_COMPRESSION;
        std::vector<Imf::Rgba> pixels = Pixels(kWidth, kHeight);
        // One frame buffer serves both parts, as they share size and channels.
        Imf::FrameBuffer fb;
        char* base = reinterpret_cast<char*>(pixels.data());
        const size_t xs = sizeof(Imf::Rgba), ys = xs * kWidth;
        fb.insert("R", Imf::Slice(Imf::HALF, base, xs, ys));
        fb.insert("G", Imf::Slice(Imf::HALF, base + 2, xs, ys));
        fb.insert("B", Imf::Slice(Imf::HALF, base + 4, xs, ys));
        fb.insert("A", Imf::Slice(Imf::HALF, base + 6, xs, ys));
        // Declared before the parts, which refer to it, and so destroyed after them.
        Imf::MultiPartOutputFile file(path.c_str(), headers.data(), 2);
        Imf::OutputPart left(file, 0);
        left.setFrameBuffer(fb);
        left.writePixels(kHeight);
        Imf::TiledOutputPart right(file, 1);
        right.setFrameBuffer(fb);
        right.writeTiles(0, right.numXTiles() - 1, 0, right.numYTiles() - 1);
    });
    Attempt(s, "deep-scanline", [&](const std::string& path) {
        Imf::Header h(8, 4);
        h.setType(Imf::DEEPSCANLINE);
        // Deep data allows few codecs; the header's default, ZIP, would be refused.
        h.compression() = Imf::ZIPS_COMPRESSION;
        h.channels().insert("Z", Imf::Channel(Imf::FLOAT));
        std::vector<unsigned> counts(32);
        std::vector<float> samples(64);
        std::vector<float*> pointers(32);
        // Each of the 8 x 4 pixels owns two slots of samples, and the counts cycle through 0, 1
        // and 2, so none overruns its slots. Pixel 5 has two samples, entries 10 and 11.
        for (size_t i = 0; i < 32; ++i)
        {
            counts[i] = unsigned(i % 3);
            pointers[i] = samples.data() + 2 * i;
        }
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(i);
        Imf::DeepFrameBuffer fb;
        // The counts have a slice of their own, 4 bytes per pixel and 32 per row, because the
        // library needs them to know how many samples to fetch.
        fb.insertSampleCountSlice(Imf::Slice(Imf::UINT, reinterpret_cast<char*>(counts.data()), 4, 32));
        // This slice addresses the array of pointers, not the samples: the first two strides step
        // between pointers, the last between the samples of one pixel.
        fb.insert("Z", Imf::DeepSlice(Imf::FLOAT, reinterpret_cast<char*>(pointers.data()), sizeof(float*),
                                      sizeof(float*) * 8, sizeof(float)));
        Imf::DeepScanLineOutputFile file(path.c_str(), h);
        file.setFrameBuffer(fb);
        file.writePixels(4);
    });
}
}  // namespace seeds
