// PNG seeds through libpng: every colour type and bit depth, palettes with
// and without transparency, Adam7 interlacing, and the chunks the reader
// meets (gAMA, sRGB, sRGB, pHYs, bKGD, sBIT, tIME, text, eXIf).
#include "SeedMaker.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace seeds
{
namespace
{
// Writes PNG files straight to the seed folder through libpng. WritePngSeeds picks the
// combinations, Write sizes and fills the buffers for one spec, and Encode sets the error jump and
// makes the libpng calls. The work is split in two so that nothing with a destructor is created in
// the function that libpng's longjmp returns to. When libpng refuses a spec, the partial file is
// removed and the seed reported as skipped.
struct PngSpec
{
    std::string name;
    int width = 24, height = 16;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bits = 8;
    bool interlaced = false;
    bool transparency = false;
    bool chunks = false;
};

// Samples stored for each pixel; a palette picture stores one index. The default covers RGB with
// alpha.
int Channels(int colourType)
{
    switch (colourType)
    {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

// What libpng is handed, made before its setjmp: its errors jump over
// destructors.
struct PngBuffers
{
    Bytes exif;
    std::vector<png_color> palette;
    std::vector<png_byte> alpha;
    size_t rowBytes;
    Bytes pixels;
    // Pointers into pixels, filled by Encode; pixels must not be resized while they are in use.
    std::vector<png_bytep> rows;
};

void Encode(const Seeds& s, const PngSpec& p, const std::string& path, PngBuffers& b);

void Write(const Seeds& s, const PngSpec& p)
{
    PngBuffers b;
    b.exif = ExifTiff("Canon", 0, 0, false);
    // One entry for each value a pixel can hold: 2 bits give 4, 8 bits give 256. The cap keeps
    // 16-bit specs, which have no palette, from asking for 65536.
    b.palette.resize(size_t(1) << std::min(p.bits, 8));
    b.alpha.resize(b.palette.size());
    // Pixels below 8 bits are packed, so the bits are rounded up to whole bytes: 24 grey pixels of
    // 1 bit take 3 bytes, 24 RGBA pixels of 16 bits take 192.
    b.rowBytes = (size_t(p.width) * size_t(Channels(p.colourType)) * size_t(p.bits) + 7) / 8;
    b.pixels = Pattern(b.rowBytes * size_t(p.height), uint32_t(p.bits + p.colourType));
    b.rows.resize(size_t(p.height));
    Encode(s, p, s.Path("png", p.name + ".png"), b);
}

void Encode(const Seeds& s, const PngSpec& p, const std::string& path, PngBuffers& b)
{
    Bytes& exif = b.exif;
    std::vector<png_color>& palette = b.palette;
    std::vector<png_byte>& alpha = b.alpha;
    const size_t rowBytes = b.rowBytes;
    const Bytes& pixels = b.pixels;
    std::vector<png_bytep>& rows = b.rows;
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // The order matters: png_jmpbuf needs a valid png, so setjmp is reached only when the file and
    // both structs exist. The block serves failed set-up and later libpng errors alike; f, png and
    // info are not changed between setjmp and an error, so they still hold their values after the
    // jump.
    if (!f || !info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        if (f)
            std::fclose(f);
        std::remove(path.c_str());
        s.Skipped("png", p.name, "libpng refused it");
        return;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), p.bits, p.colourType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (p.colourType == PNG_COLOR_TYPE_PALETTE)
    {
        for (size_t i = 0; i < palette.size(); ++i)
        {
            // The products wrap at 256, which spreads the colours: entry 10 becomes 114, 142, 245
            // with alpha 18.
            palette[i] = png_color{png_byte(i * 37), png_byte(i * 91), png_byte(255 - i)};
            alpha[i] = png_byte(i * 53);
        }
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (p.transparency)
            png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
    }
    else if (p.transparency)
    {
        // Without a palette, transparency is one colour key: RGB pixels equal to 1, 2, 3, or grey
        // pixels equal to 1. PNG allows no key beside an alpha channel, so specs must not combine
        // the two.
        png_color_16 key{0, 1, 2, 3, 1};
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (p.chunks)
    {
        png_set_gAMA(png, info, 0.45455);
        png_set_pHYs(png, info, 2835, 2835, PNG_RESOLUTION_METER);
        png_color_16 background{0, 10, 20, 30, 5};
        png_set_bKGD(png, info, &background);
        // Significant bits may not exceed the bit depth; 8 is valid for both the 8-bit and the
        // 16-bit spec that use this.
        png_color_8 significant{8, 8, 8, 8, 8};
        png_set_sBIT(png, info, &significant);
        png_time when{2024, 6, 11, 12, 0, 0};
        png_set_tIME(png, info, &when);
        png_text texts[2] = {};
        texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[0].key = const_cast<char*>("Comment");
        texts[0].text = const_cast<char*>("a seed");
        texts[1].compression = PNG_TEXT_COMPRESSION_zTXt;
        texts[1].key = const_cast<char*>("Description");
        texts[1].text = const_cast<char*>("a compressed text of the seed");
        png_set_text(png, info, texts, 2);
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
        // The bare TIFF data, without the Exif prefix that the JPEG marker needs.
        png_set_eXIf_1(png, info, png_uint_32(exif.size()), exif.data());
    }
    png_write_info(png, info);
    // PNG stores 16-bit samples high byte first; this makes libpng take the pattern as low byte
    // first and exchange each pair.
    if (p.bits == 16)
        png_set_swap(png);
    for (int y = 0; y < p.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(pixels.data() + size_t(y) * rowBytes);
    // Takes the whole picture at once because Adam7 goes over the rows in several passes, which
    // libpng handles here.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}
}  // namespace

void WritePngSeeds(const Seeds& s)
{
    struct Type
    {
        const char* name;
        int colourType;
        std::vector<int> bits;
    };
    // Only the depths PNG permits for each colour type; with and without interlacing they give 30
    // files.
    const Type types[] = {{"grey", PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},
                          {"palette", PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},
                          {"greyalpha", PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
                          {"rgb", PNG_COLOR_TYPE_RGB, {8, 16}},
                          {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}}};
    for (const Type& t : types)
        for (const int bits : t.bits)
            for (const bool interlaced : {false, true})
            {
                PngSpec p;
                p.name = std::string(t.name) + std::to_string(bits) + (interlaced ? "-interlaced" : "");
                p.colourType = t.colourType;
                p.bits = bits;
                p.interlaced = interlaced;
                Write(s, p);
            }
    for (const int type : {PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB})
    {
        PngSpec p;
        p.name = "transparency-" + std::to_string(type);
        p.colourType = type;
        p.transparency = true;
        Write(s, p);
    }
    PngSpec chunks;
    chunks.name = "rgb8-chunks-exif";
    chunks.chunks = true;
    Write(s, chunks);
    // The spec is reused, so the chunks stay switched on.
    chunks.name = "rgba16-chunks-interlaced";
    chunks.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    chunks.bits = 16;
    chunks.interlaced = true;
    Write(s, chunks);
    PngSpec tall;
    tall.name = "one-column";
    tall.width = 1;
    tall.height = 40;
    Write(s, tall);
}
}  // namespace seeds
