// Canvas changes: the picture placed on a larger or smaller canvas.
#include "imagekit/Bitmap.h"
#include "imagekit/PixelConvert.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

using namespace imagekit;

namespace
{
// Rounds a / 2 towards minus infinity, so that a centred crop and a centred
// border split the same way.
int64_t HalfDown(int64_t a)
{
    // Plain division rounds towards zero, so negative values are handled apart: 3 gives 1, and -3
    // gives -(4 / 2) = -2.
    return a >= 0 ? a / 2 : -((-a + 1) / 2);
}

// Where the picture starts on the canvas along one axis: 0 at the start, 1 centred, otherwise at
// the end. It is negative when the picture is cropped: a canvas of 60 and a picture of 100 give 0,
// -20 or -40.
int64_t Offset(int64_t canvas, int64_t picture, uint32_t place)
{
    switch (place)
    {
    case 0:
        return 0;
    case 1:
        return HalfDown(canvas - picture);
    default:
        return canvas - picture;
    }
}

uint8_t Clamp8(uint16_t v)
{
    // Larger values are cut off, not scaled: 300 and 65535 both give 255.
    return v > 255 ? 255 : uint8_t(v);
}

// The bytes of one fill pixel in the record's layout.
std::vector<uint8_t> FillPixel(const GflBitmap& b, const GflColor& c)
{
    const uint8_t rgba[4] = {Clamp8(c.Red), Clamp8(c.Green), Clamp8(c.Blue), Clamp8(c.Alpha)};
    if (b.Type == GFL_COLORS)
    {
        // Palette pictures take the entry with the smallest squared distance in red, green and
        // blue; alpha plays no part. Without a colour map the loop does not run and index 0 is
        // used.
        int best = 0;
        int64_t bestDistance = INT64_MAX;
        for (int i = 0; i < 256 && b.ColorMap; ++i)
        {
            const int dr = b.ColorMap->Red[i] - rgba[0], dg = b.ColorMap->Green[i] - rgba[1],
                      db = b.ColorMap->Blue[i] - rgba[2];
            const int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
            // The strict comparison keeps the lowest index among equally near entries.
            if (d < bestDistance)
            {
                bestDistance = d;
                best = i;
            }
        }
        return {uint8_t(best)};
    }
    uint8_t grey = 0;
    ConvertRow(rgba, PlainLayout(4, 8), &grey, PlainLayout(1, 8), 1);
    // A binary fill is one byte holding 0 or 1, not a packed bit; Canvas sets the bits from it.
    // Grey 127 gives 0 and 128 gives 1.
    if (b.Type == GFL_BINARY)
        return {uint8_t(grey >= 128 ? 1 : 0)};
    const PixelLayout want = LayoutOfType(b.Type, b.BitsPerComponent);
    std::vector<uint8_t> pixel(size_t(want.bytesPerPixel()));
    ConvertRow(rgba, PlainLayout(4, 8), pixel.data(), want, 1);
    return pixel;
}

void SetBit(uint8_t* row, int64_t x, bool on)
{
    // The leftmost pixel is the highest bit: x = 10 falls in byte 1 with mask 0x20.
    const uint8_t mask = uint8_t(0x80 >> (x & 7));
    row[x >> 3] = on ? uint8_t(row[x >> 3] | mask) : uint8_t(row[x >> 3] & ~mask);
}

// With dst the result is a new record and src keeps its contents; without it, src itself takes
// over the result.
GflError Canvas(GflBitmap* src, GflBitmap** dst, int32_t width, int32_t height, uint32_t anchor,
                const GflColor* fill)
{
    // Cleared before any check, so that the caller finds null after every failure.
    if (dst)
        *dst = nullptr;
    if (const GflError e = CheckBitmap(src))
        return e;
    // Anchors number a 3 x 3 grid row by row: 5 is column 5 % 3 = 2 and row 5 / 3 = 1, the right
    // edge at middle height.
    if (width < 1 || height < 1 || anchor > 8)
        return GFL_ERROR_BAD_PARAMETERS;

    GflBitmap* made = nullptr;
    if (const GflError e = NewBitmap(src->Type, width, height, src->BitsPerComponent, src->LinePadding, true, &made))
        return e;
    // Frees the new record if a later step throws, such as the allocation in FillPixel.
    std::unique_ptr<GflBitmap, void (*)(GflBitmap*)> owner(made, FreeBitmap);
    made->Origin = src->Origin;
    made->Xdpi = src->Xdpi;
    made->Ydpi = src->Ydpi;
    made->TransparentIndex = src->TransparentIndex;
    made->ColorUsed = src->ColorUsed;
    if (src->ColorMap && made->ColorMap)
        std::memcpy(made->ColorMap, src->ColorMap, sizeof(GflColorMap));

    const GflColor black = {0, 0, 0, 0};
    const std::vector<uint8_t> pixel = FillPixel(*src, fill ? *fill : black);
    const int64_t ox = Offset(width, src->Width, anchor % 3);
    const int64_t oy = Offset(height, src->Height, anchor / 3);
    // Destination columns [x0, x1) come from source columns from x0 - ox on.
    const int64_t x0 = ox > 0 ? ox : 0;
    // Together x0 and x1 bound the overlap. A width of 60 with a centred picture of 100 gives ox =
    // -20 and columns 0 to 59, taken from source columns 20 to 79.
    const int64_t x1 = ox + src->Width < width ? ox + src->Width : width;

    for (int64_t y = 0; y < height; ++y)
    {
        uint8_t* out = made->Data + size_t(y) * made->BytesPerLine;
        const int64_t sy = y - oy;
        const bool covered = sy >= 0 && sy < src->Height && x1 > x0;
        // Null for rows above or below the picture; the code below reads it only when covered is
        // true.
        const uint8_t* in = covered ? src->Data + size_t(sy) * src->BytesPerLine : nullptr;
        // Eight pixels share a byte and ox may shift them within it, so binary rows are copied bit
        // by bit.
        if (src->Type == GFL_BINARY)
        {
            for (int64_t x = 0; x < width; ++x)
            {
                const bool inside = covered && x >= x0 && x < x1;
                const int64_t sx = x - ox;
                SetBit(out, x, inside ? ((in[sx >> 3] >> (7 - (sx & 7))) & 1) != 0 : pixel[0] != 0);
            }
            continue;
        }
        const size_t bpp = pixel.size();
        for (int64_t x = 0; x < width; ++x)
            if (!covered || x < x0 || x >= x1)
                std::memcpy(out + size_t(x) * bpp, pixel.data(), bpp);
        // The loop above left these columns out, so a single copy completes the row.
        if (covered)
            std::memcpy(out + size_t(x0) * bpp, in + size_t(x0 - ox) * bpp, size_t(x1 - x0) * bpp);
    }
    if (dst)
        *dst = owner.release();
    else
        ReplaceContents(src, owner.release());
    return GFL_NO_ERROR;
}
}  // namespace

GflError ResizeCanvas(GflBitmap* src, GflBitmap** dst, int32_t width, int32_t height, uint32_t anchor,
                      const GflColor* fill)
{
    // The vectors built for the fill pixel can throw; running out of memory becomes an error code
    // here.
    try
    {
        return Canvas(src, dst, width, height, anchor, fill);
    }
    catch (const std::bad_alloc&)
    {
        return GFL_ERROR_NO_MEMORY;
    }
}
