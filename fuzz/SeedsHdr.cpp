// Radiance HDR seeds: the kit's writer flat and run-length, and headers and
// scanlines it never writes (other keywords, "#?RGBE", widths at the edges of
// run-length coding, old-style runs, orientations it refuses).
#include "SeedMaker.h"

#include "imagekit/Bitmap.h"
#include "imagekit/ImageKit.h"

#include <string>

namespace seeds
{
namespace
{
void Saved(const Seeds& s, const std::string& name, int width, int height, int compression)
{
    GflBitmap* b = nullptr;
    if (imagekit::NewBitmap(GFL_RGB, width, height, 32, 4, true, &b) != GFL_NO_ERROR)
        return;
    for (int y = 0; y < height; ++y)
    {
        auto* row = reinterpret_cast<float*>(b->Data + size_t(y) * b->BytesPerLine);
        for (int x = 0; x < width * 3; ++x)
            row[x] = (x / 12) % 2 ? 0.25f : float(x * 7 % 23) / 4.0f;  // runs and noise
    }
    GflSaveParams params;
    DefaultSaveParams(&params);
    params.FormatIndex = FormatIndexByName("hdri");
    params.Compression = uint16_t(compression);
    if (SaveBitmap(s.Path("hdr", name).c_str(), b, &params) != GFL_NO_ERROR)
        s.Skipped("hdr", name, "the kit refused it");
    FreeBitmap(b);
}

Bytes Text(const std::string& t)
{
    return Bytes(t.begin(), t.end());
}

void Crafted(const Seeds& s, const std::string& name, const std::string& header, const Bytes& data)
{
    Bytes file = Text(header);
    file.insert(file.end(), data.begin(), data.end());
    s.Write("hdr", name, file);
}
}  // namespace

void WriteHdrSeeds(const Seeds& s)
{
    Saved(s, "kit-flat.hdr", 24, 8, 0);
    Saved(s, "kit-rle.hdr", 40, 8, 1);
    Saved(s, "kit-rle-narrow.hdr", 7, 4, 1);
    Saved(s, "kit-rle-8.hdr", 8, 3, 1);
    const std::string keywords =
        "#?RGBE\n# a comment\nGAMMA=2.2\nEXPOSURE=1.5\nPRIMARIES=0.64 0.33 0.3 0.6 0.15 0.06 0.3127 0.329\n"
        "COLORCORR=1 1 1\nSOFTWARE=seed\nPIXASPECT=1\nVIEW=-vtv\nFORMAT=32-bit_rle_rgbe\n\n";
    Crafted(s, "keywords-flat.hdr", keywords + "-Y 2 +X 4\n", Pattern(32, 1));
    // New-style run-length rows: per component, runs (128 + n, value) and literals (n, bytes).
    Bytes rows;
    for (int y = 0; y < 2; ++y)
    {
        for (const uint8_t v : {2, 2, 0, 12})
            rows.push_back(v);
        for (int c = 0; c < 4; ++c)
        {
            rows.push_back(128 + 6);
            rows.push_back(uint8_t(100 + c));
            rows.push_back(6);
            for (int i = 0; i < 6; ++i)
                rows.push_back(uint8_t(c * 40 + i));
        }
    }
    Crafted(s, "keywords-rle.hdr", keywords + "-Y 2 +X 12\n", rows);
    // Old-style runs: a pixel 1,1,1,n repeats the previous one n times.
    Bytes old = {10, 20, 30, 130, 1, 1, 1, 5, 40, 50, 60, 131, 1, 1, 1, 1};
    Crafted(s, "old-style-runs.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n", old);
    Crafted(s, "xyze.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 2\n", Pattern(8, 2));
    for (const char* orientation : {"+Y 2 +X 2", "-Y 2 -X 2", "+X 2 -Y 2", "-X 2 +Y 2"})
    {
        std::string name = std::string("orientation-") + orientation + ".hdr";
        for (char& c : name)
            c = c == ' ' ? '_' : c;
        Crafted(s, name,
                std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n") + orientation + "\n", Pattern(16, 3));
    }
}
}  // namespace seeds
