// Helpers of the region-copy and compositing tests: images with padded rows,
// sample access by value, and a scalar model of the conversions between the
// container's layouts, written from the conversion rules themselves (not from
// the primitive calls that carry them out).
#pragma once

#include "ZImage/ZImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace copytest
{
enum Depth
{
    D8 = 0,
    D16 = 1,
    DF = 2
};
enum Layout
{
    Grey = 0,
    Rgb = 1,
    Rgba = 2
};

inline int BitsOf(int depth) { return depth == D8 ? 8 : depth == D16 ? 16 : 32; }
inline uint16_t TypeOf(int layout) { return layout == Grey ? GFL_GREY : layout == Rgb ? GFL_RGB : GFL_RGBA; }
inline int ChannelsOf(int layout) { return layout == Grey ? 1 : layout == Rgb ? 3 : 4; }
inline double FullOf(int depth) { return depth == D8 ? 255.0 : depth == D16 ? 65535.0 : 1.0; }
inline std::string Name(int depth, int layout)
{
    static const char* layouts[3] = {"grey", "RGB", "RGBA"};
    static const char* depths[3] = {"8", "16", "float"};
    return std::string(layouts[layout]) + " " + depths[depth];
}

// An image whose rows carry padBytes beyond their pixels, made like the kit
// makes loaded pictures; every byte starts as marker.
inline GflBitmap* PaddedRecord(int w, int h, int depth, int layout, int padBytes, uint8_t marker)
{
    GflBitmap* b = static_cast<GflBitmap*>(KitCalloc(1, sizeof(GflBitmap)));
    b->Type = TypeOf(layout);
    b->Width = w;
    b->Height = h;
    b->BitsPerComponent = static_cast<uint16_t>(BitsOf(depth));
    b->ComponentsPerPixel = static_cast<uint16_t>(ChannelsOf(layout));
    b->BytesPerPixel = static_cast<uint16_t>(BitsOf(depth) / 8 * ChannelsOf(layout));
    b->BytesPerLine = static_cast<uint32_t>(w * b->BytesPerPixel + padBytes);
    b->LinePadding = 4;
    b->TransparentIndex = -1;
    b->Data = static_cast<uint8_t*>(KitMalloc(size_t(h) * b->BytesPerLine));
    std::memset(b->Data, marker, size_t(h) * b->BytesPerLine);
    return b;
}

// Every byte of a record's pixel block, padding included.
inline std::vector<uint8_t> Bytes(const ZImage& im)
{
    const GflBitmap* b = im.getBitmap();
    return std::vector<uint8_t>(b->Data, b->Data + size_t(b->Height) * b->BytesPerLine);
}

inline double Get(const ZImage& im, int x, int y, int c)
{
    const uint8_t* p = im.getData(x, y);
    switch (im.bitsPerComponent())
    {
    case 8: return p[c];
    case 16:
    {
        uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return v;
    }
    default:
    {
        float v;
        std::memcpy(&v, p + 4 * c, 4);
        return v;
    }
    }
}

inline void Set(ZImage& im, int x, int y, int c, double value)
{
    uint8_t* p = im.getData(x, y);
    switch (im.bitsPerComponent())
    {
    case 8: p[c] = static_cast<uint8_t>(value); break;
    case 16:
    {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(p + 2 * c, &v, 2);
        break;
    }
    default:
    {
        const float v = static_cast<float>(value);
        std::memcpy(p + 4 * c, &v, 4);
        break;
    }
    }
}

// ---------------------------------------------------------------------------
// The conversion rules, one sample at a time.

// 16 to 8 bits in 32-bit integers: v * 255 / 65535 rounded, off by one for a
// few inputs.
inline double From16To8(double v)
{
    const uint32_t t = uint32_t(v) - 32768u;
    const uint32_t d = (t - (t >> 8)) >> 8;
    return uint8_t(d - 128u);
}

// Rounds a positive float t - 0.5 to nearest, ties to even: the truncation of
// t, less one when that is odd and equal to t.
inline int32_t TiesToEven(float t)
{
    int32_t i = static_cast<int32_t>(t);
    if ((i & 1) && float(i) == t)
        --i;
    return i;
}

inline double FromFloatTo8(double value)
{
    const float v = float(value);
    if (v >= 1.0f)
        return 255;
    if (v <= 0.0f)
        return 0;
    return TiesToEven(v * 255.0f + 0.5f);
}

inline double FromFloatTo16(double value)
{
    const float m = float(value) * 65535.0f;
    if (m >= 65535.0f)
        return 65535;
    if (m <= 0.0f)
        return 0;
    return TiesToEven(m + 0.5f);
}

// The factor of 16-bit samples going to float: the float 1 / 65535; four-channel
// images use it refined by a Newton step.
inline float From16Factor(bool fourChannels)
{
    const float r0 = 1.0f / 65535.0f;
    return fourChannels ? (r0 + r0) - ((65535.0f * r0) * r0) : r0;
}

inline double ConvertSample(double v, int from, int to, bool fourChannelSource)
{
    if (from == to)
        return v;
    if (from == D8)
        return to == D16 ? v * 257 : double(float(v) * (1.0f / 255.0f) + 0.0f);
    if (from == D16)
        return to == D8 ? From16To8(v) : double(float(v) * From16Factor(fourChannelSource));
    return to == D8 ? FromFloatTo8(v) : FromFloatTo16(v);
}

inline double GreyOf(const double* c, int depth)
{
    if (depth == D8)
        return double((1225u * uint32_t(c[0]) + 2404u * uint32_t(c[1]) + 467u * uint32_t(c[2]) + 2048u) >> 12);
    const float c0 = float(c[0]), c1 = float(c[1]), c2 = float(c[2]);
    if (depth == D16)
        return double(int32_t(((c0 * 0.299f + 0.5f) + c1 * 0.587f) + c2 * 0.114f));
    return double((0.299f * c0 + 0.587f * c1) + 0.114f * c2);
}

// One pixel converted between layouts: colour into grey is weighed in the
// finer depth; grey into colour is replicated; alpha is converted like colour,
// or the full value where the source has none.
inline std::array<double, 4> ConvertPixel(const double* s, int sd, int sl, int dd, int dl)
{
    std::array<double, 4> out{};
    const bool fourChannels = sl == Rgba;
    if (sl == Grey)
    {
        const double g = ConvertSample(s[0], sd, dd, false);
        out = {g, g, g, FullOf(dd)};
        return out;
    }
    if (dl == Grey)
    {
        if (dd > sd)
        {
            double c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = ConvertSample(s[k], sd, dd, fourChannels);
            out[0] = GreyOf(c, dd);
        }
        else
        {
            out[0] = ConvertSample(GreyOf(s, sd), sd, dd, false);
        }
        return out;
    }
    for (int k = 0; k < 3; ++k)
        out[k] = ConvertSample(s[k], sd, dd, fourChannels);
    out[3] = sl == Rgba ? ConvertSample(s[3], sd, dd, true) : FullOf(dd);
    return out;
}

// Compositing of one colour sample: in float, p = a * c, q = d * (1 - a),
// s = q + p; integer depths keep the truncation of s.
inline double BlendSample(double d, double c, float a, int depth)
{
    const float p = a * float(c);
    const float q = float(d) * (1.0f - a);
    const float s = q + p;
    return depth == DF ? double(s) : double(int32_t(s));
}
}  // namespace copytest
