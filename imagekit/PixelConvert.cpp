/*
 * Turns rows of pixels from one layout into another by noting where each role (grey, red, green,
 * blue, alpha) sits in a pixel and moving samples between those places. ConvertRow picks the
 * source type from the depth, ConvertFrom the destination type, and ConvertTyped then runs one
 * loop for that pair, with grey worked out beforehand for the whole row. BitmapRowReader sits on
 * top: it expands palette and 1-bit rows to 8-bit samples and calls ConvertRow only if the caller
 * wants another layout. Its buffers are reused from row to row, so a returned row must be used
 * before the next is asked for. The CMYK functions stand apart and write plain RGB.
 */
#include "imagekit/PixelConvert.h"

#include "primitives/Primitives.h"

#include <cstring>

namespace imagekit
{
// The offsets count as well as depth and channel number, so RGB and BGR differ and ConvertRow does
// not merely copy between them.
bool operator==(const PixelLayout& l, const PixelLayout& r)
{
    return l.channels == r.channels && l.bits == r.bits && l.y == r.y && l.r == r.r && l.g == r.g && l.b == r.b &&
           l.a == r.a;
}

namespace
{
PixelLayout Make(int channels, int bits, int y, int r, int g, int b, int a)
{
    PixelLayout l;
    l.channels = channels;
    l.bits = bits;
    l.y = y;
    l.r = r;
    l.g = g;
    l.b = b;
    l.a = a;
    return l;
}
}  // namespace

// The offsets follow the order in memory: for GFL_ABGR alpha is sample 0 and red sample 3.
PixelLayout LayoutOfType(GflBitmapType type, int bits)
{
    switch (type)
    {
    case GFL_GREY:
        return Make(1, bits, 0, -1, -1, -1, -1);
    case GFL_RGB:
        return Make(3, bits, -1, 0, 1, 2, -1);
    case GFL_BGR:
        return Make(3, bits, -1, 2, 1, 0, -1);
    case GFL_RGBA:
        return Make(4, bits, -1, 0, 1, 2, 3);
    case GFL_BGRA:
        return Make(4, bits, -1, 2, 1, 0, 3);
    case GFL_ABGR:
        return Make(4, bits, -1, 3, 2, 1, 0);
    case GFL_ARGB:
        return Make(4, bits, -1, 1, 2, 3, 0);
    // Palette and 1-bit rows hold no colour samples to place; channels 0 tells the caller so.
    default:
        return Make(0, bits, -1, -1, -1, -1, -1);
    }
}

PixelLayout PlainLayout(int channels, int bits)
{
    switch (channels)
    {
    case 1:
        return Make(1, bits, 0, -1, -1, -1, -1);
    case 2:
        return Make(2, bits, 0, -1, -1, -1, 1);
    case 3:
        return Make(3, bits, -1, 0, 1, 2, -1);
    // Any count other than 1 to 3 ends up here as RGBA, so callers check the range first.
    default:
        return Make(4, bits, -1, 0, 1, 2, 3);
    }
}

namespace
{
// Sample conversions between depths, full value onto full value.
template <typename D, typename S> D Cv(S v);
template <> inline uint8_t Cv<uint8_t, uint8_t>(uint8_t v) { return v; }
// 257 is 65535 / 255, so 255 becomes 65535 exactly and 128 becomes 32896.
template <> inline uint16_t Cv<uint16_t, uint8_t>(uint8_t v) { return static_cast<uint16_t>(v * 257); }
template <> inline float Cv<float, uint8_t>(uint8_t v) { return v / 255.0f; }
template <> inline uint8_t Cv<uint8_t, uint16_t>(uint16_t v)
{
    // Adding half the divisor rounds to nearest, and the largest sum, 16744192, fits 32 bits.
    // 32896 gives 8421247 / 65535 = 128, so an 8-bit value survives the way to 16 bits and back.
    return static_cast<uint8_t>((uint32_t(v) * 255 + 32767) / 65535);
}
template <> inline uint16_t Cv<uint16_t, uint16_t>(uint16_t v) { return v; }
template <> inline float Cv<float, uint16_t>(uint16_t v) { return v / 65535.0f; }
template <> inline uint8_t Cv<uint8_t, float>(float v)
{
    // Written as a negation so that NaN, which fails every comparison, becomes 0 too instead of
    // reaching the cast.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    // The half rounds to nearest, as the cast cuts off: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}
template <> inline uint16_t Cv<uint16_t, float>(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 65535;
    return static_cast<uint16_t>(v * 65535.0f + 0.5f);
}
template <> inline float Cv<float, float>(float v) { return v; }

// Luminance of a row in the source's own domain, by the primitive library's
// colour-to-grey conversion (the image container's too): channels r, g, b of
// the layout are gathered into RGB order first when they sit elsewhere.
inline PrimitiveStatus Grey(const uint8_t* s, int step, uint8_t* d, ImageSize size, int channels)
{
    // The source step serves for the destination too. LumaRow passes one row at a time, so there
    // is no second row to step to.
    return channels == 4 ? RgbToGrey8uC4(s, step, d, step, size) : RgbToGrey8uC3(s, step, d, step, size);
}
inline PrimitiveStatus Grey(const uint16_t* s, int step, uint16_t* d, ImageSize size, int channels)
{
    return channels == 4 ? RgbToGrey16uC4(s, step, d, step, size) : RgbToGrey16uC3(s, step, d, step, size);
}
inline PrimitiveStatus Grey(const float* s, int step, float* d, ImageSize size, int channels)
{
    return channels == 4 ? RgbToGrey32fC4(s, step, d, step, size) : RgbToGrey32fC3(s, step, d, step, size);
}

template <typename S> void LumaRow(const S* src, const PixelLayout& f, int width, std::vector<S>& luma)
{
    luma.resize(size_t(width));
    const ImageSize size{width, 1};
    // Rows already in R, G, B order, with or without an alpha behind, go to the library without a
    // copy.
    if (f.r == 0 && f.g == 1 && f.b == 2 && (f.channels == 3 || f.channels == 4))
    {
        Grey(src, int(size_t(width) * f.channels * sizeof(S)), luma.data(), size, f.channels);
        return;
    }
    std::vector<S> rgb(size_t(width) * 3);
    for (int x = 0; x < width; ++x, src += f.channels)
    {
        // Other orders are gathered into three samples per pixel; an alpha is left behind here,
        // and ConvertTyped takes it from the source row.
        rgb[3 * size_t(x)] = src[f.r];
        rgb[3 * size_t(x) + 1] = src[f.g];
        rgb[3 * size_t(x) + 2] = src[f.b];
    }
    Grey(rgb.data(), int(size_t(width) * 3 * sizeof(S)), luma.data(), size, 3);
}

template <typename D> D FullAlpha(uint8_t a8)
{
    return Cv<D, uint8_t>(a8);
}

template <typename S, typename D>
void ConvertTyped(const S* src, const PixelLayout f, D* dst, const PixelLayout t, int width, uint8_t alpha8)
{
    // The layouts are copies: read through references, they were read again
    // for every pixel, as the rows written might hold them.
    const D alpha = FullAlpha<D>(alpha8);
    std::vector<S> luma;
    // Grey is weighed at the source's depth and converted afterwards, so 16-bit colour going to
    // 8-bit grey is rounded to 8 bits only once.
    if (t.y >= 0 && f.y < 0)
        LumaRow(src, f, width, luma);
    for (int x = 0; x < width; ++x, src += f.channels, dst += t.channels)
    {
        if (t.y >= 0)
            dst[t.y] = Cv<D, S>(f.y >= 0 ? src[f.y] : luma[size_t(x)]);
        else if (f.y >= 0)
        {
            // Grey into colour: the sample is converted once and written to all three places.
            const D v = Cv<D, S>(src[f.y]);
            dst[t.r] = v;
            dst[t.g] = v;
            dst[t.b] = v;
        }
        else
        {
            dst[t.r] = Cv<D, S>(src[f.r]);
            dst[t.g] = Cv<D, S>(src[f.g]);
            dst[t.b] = Cv<D, S>(src[f.b]);
        }
        // Alpha is handled apart from colour. When the destination has none, the source's is
        // dropped without being blended in.
        if (t.a >= 0)
            dst[t.a] = f.a >= 0 ? Cv<D, S>(src[f.a]) : alpha;
    }
}

template <typename S>
void ConvertFrom(const S* src, const PixelLayout& f, uint8_t* dst, const PixelLayout& t, int width, uint8_t alpha8)
{
    switch (t.bits)
    {
    case 8:
        ConvertTyped(src, f, dst, t, width, alpha8);
        break;
    case 16:
        ConvertTyped(src, f, reinterpret_cast<uint16_t*>(dst), t, width, alpha8);
        break;
    // Any depth other than 8 or 16 is taken as float, here and in ConvertRow. The row pointers
    // must be aligned for their sample type.
    default:
        ConvertTyped(src, f, reinterpret_cast<float*>(dst), t, width, alpha8);
        break;
    }
}
}  // namespace

void ConvertRow(const uint8_t* src, const PixelLayout& from, uint8_t* dst, const PixelLayout& to, int width,
                uint8_t defaultAlpha)
{
    // Equal layouts need only the bytes. As memcpy does this, source and destination must not
    // overlap.
    if (from == to)
    {
        std::memcpy(dst, src, size_t(width) * to.bytesPerPixel());
        return;
    }
    switch (from.bits)
    {
    case 8:
        ConvertFrom(src, from, dst, to, width, defaultAlpha);
        break;
    case 16:
        ConvertFrom(reinterpret_cast<const uint16_t*>(src), from, dst, to, width, defaultAlpha);
        break;
    default:
        ConvertFrom(reinterpret_cast<const float*>(src), from, dst, to, width, defaultAlpha);
        break;
    }
}

// The stride is the number of samples from one pixel to the next, so samples after the fourth are
// skipped.
void CmykToRgb8(const uint8_t* cmyk, int stride, uint8_t* rgb, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, cmyk += stride, rgb += 3)
    {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        // Plain ink values are turned round so that both kinds share the formula below.
        if (!inverted)
        {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Now each value is 1 - ink; the colour is (1 - ink) * (1 - black).
        rgb[0] = static_cast<uint8_t>((c * k + 127) / 255);
        // Adding 127 rounds to nearest. Plain magenta 100 and black 50 have become 155 and 205:
        // (155 * 205 + 127) / 255 = 125.
        rgb[1] = static_cast<uint8_t>((m * k + 127) / 255);
        rgb[2] = static_cast<uint8_t>((y * k + 127) / 255);
    }
}

void CmykToRgb16(const uint16_t* cmyk, int stride, uint16_t* rgb, int width)
{
    for (int x = 0; x < width; ++x, cmyk += stride, rgb += 3)
    {
        // The share of light that black lets through; with full black it is 0 and so are all three
        // colours. The data here are always plain ink, and the stride counts 16-bit samples, not
        // bytes.
        const uint64_t k = 65535u - cmyk[3];
        for (int i = 0; i < 3; ++i)
            rgb[i] = static_cast<uint16_t>(((65535u - cmyk[i]) * k + 32767) / 65535);
    }
}

BitmapRowReader::BitmapRowReader(const GflBitmap& bitmap) : m_bitmap(bitmap)
{
    if (bitmap.Type == GFL_COLORS)
    {
        // Only an index a byte can hold gives the rows an alpha channel; any other value means no
        // transparency.
        const bool alpha = bitmap.TransparentIndex >= 0 && bitmap.TransparentIndex < 256;
        m_natural = PlainLayout(alpha ? 4 : 3, 8);
        // Sized once, as the natural layout stays the same for the reader's life.
        m_expanded.resize(size_t(bitmap.Width) * m_natural.channels);
    }
    else if (bitmap.Type == GFL_BINARY)
    {
        m_natural = PlainLayout(1, 8);
        m_expanded.resize(size_t(bitmap.Width));
    }
    else
    {
        m_natural = LayoutOfType(bitmap.Type, bitmap.BitsPerComponent);
    }
}

// Returns a pointer into the bitmap, the expanded row or the converted row, whichever needs the
// least work. The row number is not checked here; GetLines does so before calling.
const uint8_t* BitmapRowReader::row(int y, const PixelLayout& want)
{
    const uint8_t* src = m_bitmap.Data + size_t(y) * m_bitmap.BytesPerLine;
    const int w = m_bitmap.Width;
    if (m_bitmap.Type == GFL_COLORS)
    {
        const GflColorMap* map = m_bitmap.ColorMap;
        const int channels = m_natural.channels;
        uint8_t* out = m_expanded.data();
        for (int x = 0; x < w; ++x, out += channels)
        {
            const uint8_t i = src[x];
            // Without a colour map the index itself serves as a grey level.
            out[0] = map ? map->Red[i] : i;
            out[1] = map ? map->Green[i] : i;
            out[2] = map ? map->Blue[i] : i;
            // The transparent index alone gets alpha 0, every other one is opaque.
            if (channels == 4)
                out[3] = i == m_bitmap.TransparentIndex ? 0 : 255;
        }
        src = m_expanded.data();
    }
    else if (m_bitmap.Type == GFL_BINARY)
    {
        // The leftmost pixel is the highest bit of its byte. Pixel 10 is in byte 10 >> 3 = 1,
        // shifted down by 7 - 2 = 5. A set bit becomes 255.
        for (int x = 0; x < w; ++x)
            m_expanded[x] = (src[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
        src = m_expanded.data();
    }
    if (want == m_natural)
        return src;
    // Sized at each call, as the wanted layout may change from one row to the next.
    m_converted.resize(size_t(w) * want.bytesPerPixel());
    ConvertRow(src, m_natural, m_converted.data(), want, w);
    return m_converted.data();
}
}  // namespace imagekit
