// Writes deterministic stand-ins for the viewer files the tour export embeds
// and copies: the viewer SWF with its embedding template, three plug-in SWFs,
// the skin buttons and the lens-flare picture. export/CMakeLists.txt lists
// the same names in the resource file it compiles under the prefix /KRPano.
//
//   make_viewer_stand_ins <output folder>
//
// The real viewer files are not shipped; tours exported with these stand-ins
// are complete in structure but do not play.
#include "imagekit/Bitmap.h"
#include "imagekit/ImageKit.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

void U16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void U32(Bytes& b, uint32_t v)
{
    U16(b, v);
    U16(b, v >> 16);
}

void Text(Bytes& b, const char* s)
{
    for (; *s; ++s)
        b.push_back(uint8_t(*s));
    b.push_back(0);
}

void Tag(Bytes& b, uint16_t code, const Bytes& body)
{
    if (body.size() < 63)
        U16(b, uint32_t(code << 6) | uint32_t(body.size()));
    else
    {
        U16(b, uint32_t(code << 6) | 63u);
        U32(b, uint32_t(body.size()));
    }
    b.insert(b.end(), body.begin(), body.end());
}

// The frame-size RECT: 5-bit field width, then four signed fields, most
// significant bit first, padded to a whole byte.
Bytes Rect(int bits, int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax)
{
    std::vector<bool> stream;
    auto put = [&](uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            stream.push_back((value >> i) & 1u);
    };
    put(uint32_t(bits), 5);
    for (int32_t v : {xMin, xMax, yMin, yMax})
        put(uint32_t(v), bits);
    Bytes out((stream.size() + 7) / 8, 0);
    for (size_t i = 0; i < stream.size(); ++i)
        if (stream[i])
            out[i / 8] |= uint8_t(0x80u >> (i % 8));
    return out;
}

// A whole SWF file: signature, version, length, then the body (compressed for "CWS").
Bytes Movie(bool compressed, const Bytes& rect, double fps, uint16_t frames, const Bytes& tags)
{
    Bytes body = rect;
    U16(body, uint32_t(std::lround(fps * 256)));  // 8.8 fixed point
    U16(body, frames);
    body.insert(body.end(), tags.begin(), tags.end());
    Bytes file = {uint8_t(compressed ? 'C' : 'F'), 'W', 'S', 10};
    U32(file, uint32_t(body.size() + 8));
    if (!compressed)
    {
        file.insert(file.end(), body.begin(), body.end());
        return file;
    }
    uLongf size = compressBound(uLong(body.size()));
    Bytes packed(size);
    if (compress2(packed.data(), &size, body.data(), uLong(body.size()), 9) != Z_OK)
        return {};
    file.insert(file.end(), packed.begin(), packed.begin() + long(size));
    return file;
}

Bytes BinaryData(uint16_t id)
{
    Bytes b;
    U16(b, id);
    U32(b, 0);
    return b;
}

Bytes SymbolClass(const std::vector<std::pair<uint16_t, const char*>>& symbols)
{
    Bytes b;
    U16(b, uint32_t(symbols.size()));
    for (const auto& s : symbols)
    {
        U16(b, s.first);
        Text(b, s.second);
    }
    return b;
}

// The viewer SWF: two DefineBinaryData tags bound to the embedded document and
// file list, then a last frame that serves as the template for every embedded
// file: label "dataframe", an empty DefineBinaryData (the highest id), a DoABC
// block naming the class "dataset000000", and its SymbolClass.
Bytes ViewerMovie()
{
    Bytes tags;
    Tag(tags, 69, Bytes{0x08, 0, 0, 0});  // FileAttributes: ActionScript 3
    Tag(tags, 87, BinaryData(1));
    Tag(tags, 87, BinaryData(2));
    Tag(tags, 76, SymbolClass({{1, "kprotect_embedded_xml"}, {2, "kprotect_embedded_filelist"}}));
    Tag(tags, 1, {});
    Bytes label;
    Text(label, "dataframe");
    Tag(tags, 43, label);
    Tag(tags, 87, BinaryData(3));

    // ABC block: version 46.16, constant pool with one string, nothing else.
    Bytes abc;
    U32(abc, 1);  // flags: lazy initialise
    Text(abc, "frame2");
    U16(abc, 16);
    U16(abc, 46);
    abc.insert(abc.end(), {0, 0, 0});  // int, uint, double pools
    abc.push_back(2);                  // string pool: one entry
    abc.push_back(13);
    for (const char* c = "dataset000000"; *c; ++c)
        abc.push_back(uint8_t(*c));
    abc.insert(abc.end(), {0, 0, 0});        // namespaces, namespace sets, multinames
    abc.insert(abc.end(), {0, 0, 0, 0, 0});  // methods, metadata, classes, scripts, bodies
    Tag(tags, 82, abc);

    Tag(tags, 76, SymbolClass({{3, "dataset000000"}}));
    Tag(tags, 1, {});
    Tag(tags, 0, {});
    return Movie(true, Rect(15, 0, 16000, 0, 12000), 30, 2, tags);
}

// A plug-in stand-in: zero-size stage, one empty frame; the frame rate tells
// them apart.
Bytes PluginMovie(double fps)
{
    Bytes tags;
    Tag(tags, 1, {});
    Tag(tags, 0, {});
    return Movie(false, Rect(0, 0, 0, 0, 0), fps, 1, tags);
}

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Glyph coordinates run from -1 to 1 across the button, y downwards.
using Shape = std::function<bool(double x, double y)>;

bool Bar(double x, double y, double halfLength, double halfWidth)
{
    return std::fabs(x) <= halfLength && std::fabs(y) <= halfWidth;
}

bool Arrow(double x, double y)  // pointing right
{
    return x >= -0.35 && x <= 0.45 && std::fabs(y) <= 0.55 * (0.45 - x);
}

bool Corners(double x, double y, bool outwards)
{
    const double ax = std::fabs(x), ay = std::fabs(y);
    const double lo = outwards ? 0.3 : 0.15, hi = outwards ? 0.6 : 0.45;
    const bool horizontal = ay >= hi - 0.12 && ay <= hi && ax >= lo && ax <= hi;
    const bool vertical = ax >= hi - 0.12 && ax <= hi && ay >= lo && ay <= hi;
    return horizontal || vertical;
}

bool WriteGlyph(const std::string& path, const Shape& shape, uint8_t r, uint8_t g, uint8_t b)
{
    constexpr int kSize = 32;
    GflBitmap* bitmap = nullptr;
    if (imagekit::NewBitmap(GFL_RGBA, kSize, kSize, 8, 1, true, &bitmap) != GFL_NO_ERROR)
        return false;
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px)
        {
            const double x = (px + 0.5) / kSize * 2 - 1, y = (py + 0.5) / kSize * 2 - 1;
            uint8_t* p = bitmap->Data + size_t(py) * bitmap->BytesPerLine + size_t(px) * 4;
            if (x * x + y * y > 0.95)
                continue;  // transparent outside the round button
            const bool ink = shape(x, y);
            p[0] = ink ? 255 : r;
            p[1] = ink ? 255 : g;
            p[2] = ink ? 255 : b;
            p[3] = ink ? 255 : 160;
        }
    GflSaveParams params;
    DefaultSaveParams(&params);
    params.FormatIndex = FormatIndexByName("png");
    params.Compression = 9;
    const bool ok = SaveBitmap(path.c_str(), bitmap, &params) == GFL_NO_ERROR;
    FreeBitmap(bitmap);
    return ok;
}

// The lens-flare sprite: soft glows of different colours side by side.
bool WriteFlares(const std::string& path)
{
    constexpr int kCell = 64, kCells = 4;
    GflBitmap* bitmap = nullptr;
    if (imagekit::NewBitmap(GFL_RGB, kCell * kCells, kCell, 8, 1, true, &bitmap) != GFL_NO_ERROR)
        return false;
    const double tint[kCells][3] = {{1, 0.9, 0.6}, {0.6, 0.8, 1}, {1, 0.6, 0.4}, {0.7, 1, 0.7}};
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell * kCells; ++x)
        {
            const int cell = x / kCell;
            const double dx = (x % kCell + 0.5) / kCell * 2 - 1, dy = (y + 0.5) / kCell * 2 - 1;
            const double glow = std::exp(-4.0 * (cell + 1) * (dx * dx + dy * dy));
            uint8_t* p = bitmap->Data + size_t(y) * bitmap->BytesPerLine + size_t(x) * 3;
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::lround(255 * glow * tint[cell][c]));
        }
    GflSaveParams params;
    DefaultSaveParams(&params);
    params.FormatIndex = FormatIndexByName("jpeg");
    params.Quality = 90;
    const bool ok = SaveBitmap(path.c_str(), bitmap, &params) == GFL_NO_ERROR;
    FreeBitmap(bitmap);
    return ok;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    bool ok = true;
    auto movie = [&](const char* name, const Bytes& bytes) { ok = ok && WriteFile(dir + name, bytes); };
    movie("flash.swf", ViewerMovie());
    movie("hotspot_ani.swf", PluginMovie(24));
    movie("textfield.swf", PluginMovie(12));
    movie("combobox.swf", PluginMovie(25));

    const double pi = std::acos(-1.0);
    const struct
    {
        const char* name;
        Shape shape;
    } glyphs[] = {
        {"btn_plus.png", [](double x, double y) { return Bar(x, y, 0.5, 0.12) || Bar(y, x, 0.5, 0.12); }},
        {"btn_minus.png", [](double x, double y) { return Bar(x, y, 0.5, 0.12); }},
        {"btn_left.png", [](double x, double y) { return Arrow(-x, y); }},
        {"btn_right.png", [](double x, double y) { return Arrow(x, y); }},
        {"btn_up.png", [](double x, double y) { return Arrow(-y, x); }},
        {"btn_down.png", [](double x, double y) { return Arrow(y, x); }},
        {"btn_home.png",
         [](double x, double y) {
             const bool roof = y >= -0.6 && y <= -0.05 && std::fabs(x) <= (y + 0.6) * 1.1;
             const bool walls = Bar(x, y - 0.25, 0.38, 0.3) && !Bar(x, y - 0.35, 0.1, 0.2);
             return roof || walls;
         }},
        {"btn_openfs.png", [](double x, double y) { return Corners(x, y, true); }},
        {"btn_closefs.png", [](double x, double y) { return Corners(x, y, false); }},
        {"btn_autorotation.png",
         [pi](double x, double y) {
             const double r = std::sqrt(x * x + y * y), a = std::atan2(y, x);
             const bool ring = r >= 0.35 && r <= 0.55 && a > -pi + 0.6;
             const bool head = x <= -0.2 && x >= -0.75 && y <= -0.02 && y >= -0.02 - 0.5 * (x + 0.75);
             return ring || head;
         }},
    };
    const uint8_t colour[][3] = {{40, 90, 160}, {40, 90, 160}, {30, 120, 90}, {30, 120, 90}, {30, 120, 90},
                                 {30, 120, 90}, {150, 80, 30}, {90, 40, 130}, {90, 40, 130}, {130, 30, 60}};
    for (size_t i = 0; i < sizeof glyphs / sizeof glyphs[0]; ++i)
        ok = ok && WriteGlyph(dir + glyphs[i].name, glyphs[i].shape, colour[i][0], colour[i][1], colour[i][2]);
    ok = ok && WriteFlares(dir + "krpano_default_flares.jpg");
    if (!ok)
    {
        std::fprintf(stderr, "make_viewer_stand_ins: cannot write the stand-ins into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
