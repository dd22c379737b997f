// Row conversions between pixel layouts: channel order, grey and colour,
// alpha, and depth (8-bit, 16-bit, float).
#pragma once

#include "imagekit/ImageKit.h"

#include <cstdint>
#include <vector>

namespace imagekit
{
// Where each role sits within a pixel of `channels` samples; -1 when absent.
// A layout has either y (grey) or r, g, b.
struct PixelLayout
{
    int channels = 0;
    int bits = 8;  // 8, 16 or 32 (float)
    int y = -1;
    int r = -1;
    int g = -1;
    int b = -1;
    int a = -1;

    int bytesPerPixel() const { return channels * (bits / 8); }
};

bool operator==(const PixelLayout& lhs, const PixelLayout& rhs);
inline bool operator!=(const PixelLayout& lhs, const PixelLayout& rhs)
{
    return !(lhs == rhs);
}

// Layout of a bitmap type of grey or colour samples; channels 0 for GFL_BINARY,
// GFL_COLORS and unknown types.
PixelLayout LayoutOfType(GflBitmapType type, int bits);

// Layout of decoded rows: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA.
PixelLayout PlainLayout(int channels, int bits);

// Converts width pixels. Depths map full value onto full value (float clamped
// to 0..1 when made integer, rounded to nearest); colour becomes grey through
// the primitive library's RgbToGrey (weights 0.299, 0.587, 0.114) at the
// source's depth; grey becomes colour by copying; a missing alpha becomes
// defaultAlpha (on the 8-bit scale) and an unwanted one is dropped.
void ConvertRow(const uint8_t* src, const PixelLayout& from, uint8_t* dst, const PixelLayout& to, int width,
                uint8_t defaultAlpha = 255);

// CMYK samples to RGB. Inverted data (as Adobe writes JPEG) store 1 - ink.
void CmykToRgb8(const uint8_t* cmyk, int stride, uint8_t* rgb, int width, bool inverted);
void CmykToRgb16(const uint16_t* cmyk, int stride, uint16_t* rgb, int width);

// Reads the rows of a checked record in any layout; palette pictures come out
// as RGB (RGBA when a transparent index is set), 1-bit pictures as grey, both 8-bit.
class BitmapRowReader
{
public:
    explicit BitmapRowReader(const GflBitmap& bitmap);
    // Layout of the record's own rows as this reader sees them.
    const PixelLayout& natural() const { return m_natural; }
    // Row y in layout `want`; the pointer stays valid until the next call.
    const uint8_t* row(int y, const PixelLayout& want);

private:
    const GflBitmap& m_bitmap;
    PixelLayout m_natural;
    std::vector<uint8_t> m_expanded;
    std::vector<uint8_t> m_converted;
};
}  // namespace imagekit
