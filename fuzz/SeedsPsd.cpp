// PSD and PSB seeds: every colour mode and depth, raw and run-length image
// data, colour-mode data (palette, duotone), image resources (resolution,
// thumbnail, ICC, EXIF, XMP), a layer section with one layer, and the kit's
// own writer's files.
#include "SeedMaker.h"

#include "imagekit/Bitmap.h"
#include "imagekit/ImageKit.h"
#include "imagekit/PackBits.h"

#include <string>

namespace seeds
{
namespace
{
// Assembles PSD and PSB files byte by byte, and adds some saved by the kit. Psd writes the
// sections in file order: header, colour-mode data, resources, layers, merged picture. Sections
// whose length comes first are collected in a Writer of their own and appended once their size is
// known. WritePsdSeeds runs through modes, depths and compressions for both formats, then adds the
// specs with resources, layers and wide rows.
struct PsdSpec
{
    std::string name;
    bool big = false;  // PSB
    int mode = 3;
    int depth = 8;
    int channels = 3;
    int width = 20, height = 12;
    bool rle = false;
    bool resources = false;
    bool layer = false;
};

// Appends numbers high byte first, as the format wants. U8 keeps only the low 8 bits, so the wider
// methods can pass shifted values without masking: U16(0x1234) appends 0x12, then 0x34.
class Writer
{
public:
    explicit Writer(bool big) : m_big(big) {}
    void U8(uint32_t v) { m_b.push_back(uint8_t(v)); }
    void U16(uint32_t v)
    {
        U8(v >> 8);
        U8(v);
    }
    void U32(uint32_t v)
    {
        U16(v >> 16);
        U16(v);
    }
    // A length field: 32 bits in PSD, 64 in PSB (for the fields that grow).
    void Length(uint64_t v)
    {
        // PSB puts the high half first: 300 becomes six zero bytes, 1, 44, where PSD has 0, 0, 1,
        // 44.
        if (m_big)
            U32(uint32_t(v >> 32));
        U32(uint32_t(v));
    }
    void Text(const char* t)
    {
        while (*t)
            U8(uint8_t(*t++));
    }
    void Append(const Bytes& b) { m_b.insert(m_b.end(), b.begin(), b.end()); }
    Bytes& bytes() { return m_b; }
    bool big() const { return m_big; }

private:
    bool m_big;
    Bytes m_b;
};

void Resource(Writer& w, uint16_t id, const Bytes& data)
{
    w.Text("8BIM");
    w.U16(id);
    w.U16(0);  // empty name, padded
    w.U32(uint32_t(data.size()));
    w.Append(data);
    // The stored size leaves out this byte, which keeps the next resource at an even offset: the
    // 37 bytes of XMP below are followed by one zero.
    if (data.size() % 2)
        w.U8(0);
}

// Channel image data of one plane set: a compression word, then raw rows or
// the row byte counts followed by the PackBits rows.
void ImageData(Writer& w, const PsdSpec& p, int channels, bool withCompression)
{
    // One-bit rows are rounded up to whole bytes: 20 pixels take 3 bytes, against 40 at 16 bits.
    const size_t rowBytes = p.depth == 1 ? size_t(p.width + 7) / 8 : size_t(p.width) * size_t(p.depth / 8);
    const Bytes pixels = Pattern(rowBytes * size_t(p.height) * size_t(channels), uint32_t(p.mode * 7 + p.depth));
    if (withCompression)
        w.U16(p.rle ? 1 : 0);
    if (!p.rle)
    {
        w.Append(pixels);
        return;
    }
    // All rows are packed before anything is written because the byte counts of all rows precede
    // the first row. Three channels of 12 rows give 36 counts, 72 bytes in PSD and 144 in PSB.
    std::vector<Bytes> rows;
    for (size_t r = 0; r < size_t(p.height) * size_t(channels); ++r)
        rows.push_back(packbits::PackBits(Bytes(pixels.begin() + std::ptrdiff_t(r * rowBytes),
                                                  pixels.begin() + std::ptrdiff_t((r + 1) * rowBytes))));
    for (const Bytes& row : rows)
        w.big() ? w.U32(uint32_t(row.size())) : w.U16(uint32_t(row.size()));
    for (const Bytes& row : rows)
        w.Append(row);
}

Bytes Psd(const PsdSpec& p)
{
    Writer w(p.big);
    w.Text("8BPS");
    w.U16(p.big ? 2 : 1);
    for (int i = 0; i < 6; ++i)
        w.U8(0);
    w.U16(uint32_t(p.channels));
    w.U32(uint32_t(p.height));
    w.U32(uint32_t(p.width));
    w.U16(uint32_t(p.depth));
    w.U16(uint32_t(p.mode));
    // Colour-mode data.
    if (p.mode == 2)
    {
        // 256 entries of three components.
        w.U32(768);
        w.Append(Pattern(768, 11));
    }
    else if (p.mode == 8)
    {
        w.U32(40);
        w.Append(Pattern(40, 12));
    }
    else
        w.U32(0);
    // Image resources.
    Writer r(p.big);
    if (p.resources)
    {
        // Both resolutions are 16.16 fixed point, so 0, 72, 0, 0 is 72.0; each is followed by two
        // unit words.
        Bytes resolution = {0, 72, 0, 0, 0, 1, 0, 1, 0, 72, 0, 0, 0, 1, 0, 1};
        Resource(r, 1005, resolution);
        Writer thumb(false);
        const Bytes jpeg = SmallJpeg(10, 6, 3);
        // Format 1 (JPEG), width, height, padded row size, total size and JPEG size. Ten pixels of
        // 24 bits are 30 bytes, padded to 32, so six rows make 192.
        for (const uint32_t v : {1u, 10u, 6u, 32u, 32u * 6u, uint32_t(jpeg.size())})
            thumb.U32(v);
        thumb.U16(24);
        thumb.U16(1);
        thumb.Append(jpeg);
        Resource(r, 1036, thumb.bytes());
        Bytes icc(132, 0);
        icc[3] = 132;
        Resource(r, 1039, icc);
        Resource(r, 1058, ExifTiff("Canon", 0, 0, true));
        const char xmp[] = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
        Resource(r, 1060, Bytes(xmp, xmp + sizeof xmp - 1));
    }
    // This length has 32 bits in both formats, so it does not go through Length.
    w.U32(uint32_t(r.bytes().size()));
    w.Append(r.bytes());
    // Layer and mask information.
    Writer l(p.big);
    if (p.layer)
    {
        Writer info(p.big);
        info.U16(1);  // one layer
        // Top, left, bottom, right: the layer covers the whole picture.
        for (const int v : {0, 0, p.height, p.width})
            info.U32(uint32_t(v));
        info.U16(uint32_t(p.channels));
        // Holds for depths of whole bytes; the specs with a layer use 8 and 16.
        const size_t rowBytes = size_t(p.width) * size_t(p.depth / 8);
        for (int c = 0; c < p.channels; ++c)
        {
            // The fourth channel gets id -1, the layer's transparency; the others count from 0.
            info.U16(c == 3 ? 0xFFFF : uint32_t(c));
            // Includes the 2-byte compression word: 20x12 at 8 bits gives 2 + 240 = 242.
            info.Length(2 + rowBytes * size_t(p.height));
        }
        info.Text("8BIMnorm");
        for (const uint32_t v : {255u, 0u, 8u, 0u})
            info.U8(v);
        info.U32(12);  // extra data: no mask, no blending ranges, name "L"
        info.U32(0);
        info.U32(0);
        for (const uint32_t v : {1u, uint32_t('L'), 0u, 0u})
            info.U8(v);
        // The channel lengths above were worked out for raw rows, so the layer stays raw even when
        // the merged picture is run-length coded.
        PsdSpec raw = p;
        raw.rle = false;
        for (int c = 0; c < p.channels; ++c)
            ImageData(info, raw, 1, true);
        l.Length(info.bytes().size());
        l.Append(info.bytes());
        l.U32(0);  // global mask
    }
    // Without a layer this writes a length of zero and nothing after it.
    w.Length(l.bytes().size());
    w.Append(l.bytes());
    ImageData(w, p, p.channels, true);
    return w.bytes();
}

void Write(const Seeds& s, PsdSpec p)
{
    const char* family = p.big ? "psb" : "psd";
    s.Write(family, p.name + (p.big ? ".psb" : ".psd"), Psd(p));
}

// The kit's writer, as the program saves documents.
void Saved(const Seeds& s, const char* format, GflBitmapType type, int bits)
{
    GflBitmap* b = nullptr;
    if (imagekit::NewBitmap(type, 20, 12, bits, 4, true, &b) != GFL_NO_ERROR)
        return;
    // Fills whole lines, any padding included, so the size comes from BytesPerLine and not from
    // the width.
    const Bytes pattern = Pattern(size_t(b->BytesPerLine) * 12, 5);
    std::copy(pattern.begin(), pattern.end(), b->Data);
    const std::string name = std::string("kit-") + std::to_string(imagekit::ComponentsOfType(type)) + "x" +
                             std::to_string(bits) + "." + format;
    GflSaveParams params;
    DefaultSaveParams(&params);
    params.FormatIndex = FormatIndexByName(format);
    if (SaveBitmap(s.Path(format, name).c_str(), b, &params) != GFL_NO_ERROR)
        s.Skipped(format, name, "the kit refused it");
    FreeBitmap(b);
}
}  // namespace

void WritePsdSeeds(const Seeds& s)
{
    struct Mode
    {
        const char* name;
        int mode, channels;
        std::vector<int> depths;
    };
    const Mode modes[] = {{"bitmap", 0, 1, {1}},          {"grey", 1, 1, {8, 16, 32}},
                          {"greyalpha", 1, 2, {8, 16}},   {"indexed", 2, 1, {8}},
                          {"rgb", 3, 3, {8, 16, 32}},     {"rgba", 3, 4, {8, 16}},
                          {"cmyk", 4, 4, {8, 16}},        {"cmyka", 4, 5, {8}},
                          {"multichannel", 7, 3, {8}},    {"duotone", 8, 1, {8}},
                          {"lab", 9, 3, {8, 16}},         {"laba", 9, 4, {8}}};
    // The table holds 20 pairs of mode and depth; raw and run-length in both formats make 80
    // files.
    for (const bool big : {false, true})
        for (const Mode& m : modes)
            for (const int depth : m.depths)
                for (const bool rle : {false, true})
                {
                    PsdSpec p;
                    p.big = big;
                    p.name = std::string(m.name) + std::to_string(depth) + (rle ? "-rle" : "-raw");
                    p.mode = m.mode;
                    p.channels = m.channels;
                    p.depth = depth;
                    p.rle = rle;
                    Write(s, p);
                }
    for (const bool big : {false, true})
    {
        PsdSpec p;
        p.big = big;
        p.name = "rgb8-resources-layer";
        p.resources = true;
        p.layer = true;
        Write(s, p);
        // The spec is changed in place, so the layer stays on here, and run-length coding stays on
        // for the wide picture below.
        p.name = "rgba16-rle-layer";
        p.channels = 4;
        p.depth = 16;
        p.rle = true;
        p.resources = false;
        Write(s, p);
        p.name = "rgb8-wide";
        p.channels = 3;
        p.depth = 8;
        // A PackBits packet covers at most 128 bytes, so a row of 300 needs several.
        p.width = 300;
        p.height = 2;
        p.layer = false;
        Write(s, p);
    }
    for (const char* format : {"psd", "psb"})
        for (const GflBitmapType type : {GFL_GREY, GFL_RGB, GFL_RGBA})
            for (const int bits : {8, 16})
                Saved(s, format, type, bits);
}
}  // namespace seeds
