// ZImage: region copies and pixel-format conversion, alpha extraction and
// insertion, alpha compositing and pixel arithmetic. The per-pixel work runs
// in the primitive library (ZImage_CopyPaths.cpp holds the conversion steps);
// this file checks the arguments, allocates every temporary before the first
// write, and keeps the compositing loop.
#include "ZImage/ZImage.h"

#include "ZImage/ZImage_CopyPaths.h"

#include <emmintrin.h>

#include <algorithm>
#include <type_traits>
#include <cstring>

using zimage::CopyPath;
using zimage::CopyRun;
using zimage::CopyTemps;
using zimage::DepthIndex;
using zimage::LayoutIndex;

namespace
{
// Runs a path over a region whose source and destination are already checked;
// nothing is written when a temporary cannot be had.
void RunPath(const CopyPath& path, CopyRun run)
{
    CopyTemps temps;
    if (!temps.Allocate(path, run))
        ZTHROW(kNotEnoughMemory);
    path.run(run);
}

// The alpha channel of the w x h region at (0, 0) of an RGBA image of a
// supported depth into grey, a grey image of at least that size and a
// supported depth.
void AlphaInto(const ZImage& rgba, int w, int h, ZImage& grey)
{
    const int srcDepth = DepthIndex(rgba.bitsPerComponent());
    const CopyPath& path = zimage::FindAlphaPath(srcDepth, DepthIndex(grey.bitsPerComponent()));
    const int sampleBytes = rgba.bitsPerComponent() / 8;
    CopyRun run{rgba.getData(0, 0) + 3 * sampleBytes, rgba.bytesPerLine(), grey.getData(0, 0), grey.bytesPerLine(),
                ImageSize{w, h}};
    RunPath(path, run);
}

// How much of an extent starting at origin lies before limit: the smaller of
// origin + extent and limit, less origin. In 64 bits, as origin + extent may
// pass INT_MAX.
int ClippedExtent(int origin, int extent, int limit)
{
    return static_cast<int>(std::min<int64_t>(int64_t(origin) + extent, limit) - origin);
}

// ---------------------------------------------------------------------------
// Compositing: d = trunc(d * (1 - a) + a * c) per colour sample, in float and
// in that order (p = a * c; q = d * (1 - a); s = q + p), with one alpha per
// pixel spread over the pixel's samples. The vector loops give the scalar
// loop's bits: the same operations per sample, truncation toward zero.

constexpr int kBlendChunk = 256;  // pixels per spread of the alpha row

inline float ClampAlpha(float a)
{
    return a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;  // NaN gives 0: nothing pasted
}

template <typename T>
inline T LoadSample(const T* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
inline void StoreSample(T* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

inline float BlendSample(float d, float c, float a)
{
    const float p = a * c;
    const float q = d * (1.0f - a);
    return q + p;
}

inline __m128 BlendVector(__m128 d, __m128 c, __m128 a)
{
    const __m128 p = _mm_mul_ps(a, c);
    const __m128 q = _mm_mul_ps(d, _mm_sub_ps(_mm_set1_ps(1.0f), a));
    return _mm_add_ps(q, p);
}

// n samples of d blended with c by the spread alphas a.
void BlendSamples(uint8_t* d, const uint8_t* c, const float* a, ptrdiff_t n)
{
    ptrdiff_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16)
    {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i cv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
        const __m128i d16[2] = {_mm_unpacklo_epi8(dv, zero), _mm_unpackhi_epi8(dv, zero)};
        const __m128i c16[2] = {_mm_unpacklo_epi8(cv, zero), _mm_unpackhi_epi8(cv, zero)};
        __m128i r32[4];
        for (int k = 0; k < 4; ++k)
        {
            const __m128i d32 = (k & 1) ? _mm_unpackhi_epi16(d16[k >> 1], zero) : _mm_unpacklo_epi16(d16[k >> 1], zero);
            const __m128i c32 = (k & 1) ? _mm_unpackhi_epi16(c16[k >> 1], zero) : _mm_unpacklo_epi16(c16[k >> 1], zero);
            const __m128 s = BlendVector(_mm_cvtepi32_ps(d32), _mm_cvtepi32_ps(c32), _mm_loadu_ps(a + i + 4 * k));
            r32[k] = _mm_cvttps_epi32(s);
        }
        const __m128i lo = _mm_packs_epi32(r32[0], r32[1]);
        const __m128i hi = _mm_packs_epi32(r32[2], r32[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i)
        d[i] = static_cast<uint8_t>(static_cast<int32_t>(BlendSample(d[i], c[i], a[i])));
}

void BlendSamples(uint16_t* d, const uint16_t* c, const float* a, ptrdiff_t n)
{
    ptrdiff_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias32 = _mm_set1_epi32(32768);
    const __m128i bias16 = _mm_set1_epi16(int16_t(-32768));
    for (; i + 8 <= n; i += 8)
    {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i cv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
        const __m128 s0 = BlendVector(_mm_cvtepi32_ps(_mm_unpacklo_epi16(dv, zero)),
                                      _mm_cvtepi32_ps(_mm_unpacklo_epi16(cv, zero)), _mm_loadu_ps(a + i));
        const __m128 s1 = BlendVector(_mm_cvtepi32_ps(_mm_unpackhi_epi16(dv, zero)),
                                      _mm_cvtepi32_ps(_mm_unpackhi_epi16(cv, zero)), _mm_loadu_ps(a + i + 4));
        // 0..65535 packed through the signed range and shifted back.
        const __m128i r0 = _mm_sub_epi32(_mm_cvttps_epi32(s0), bias32);
        const __m128i r1 = _mm_sub_epi32(_mm_cvttps_epi32(s1), bias32);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_xor_si128(_mm_packs_epi32(r0, r1), bias16));
    }
    for (; i < n; ++i)
    {
        const uint16_t v =
            static_cast<uint16_t>(static_cast<int32_t>(BlendSample(LoadSample(d + i), LoadSample(c + i), a[i])));
        StoreSample(d + i, v);
    }
}

// Integer depths blend every sample of a pixel, the alpha sample of a
// four-channel destination with weight 0, which gives it back unchanged
// (d * 1 + 0 * c is exact for integers below 2^24).
template <typename T, int Channels>
void BlendRowInteger(T* d, const T* c, const float* alpha, int w)
{
    constexpr int colours = Channels == 4 ? 3 : Channels;
    float spread[kBlendChunk * Channels];
    for (int start = 0; start < w; start += kBlendChunk)
    {
        const int n = std::min(kBlendChunk, w - start);
        for (int i = 0; i < n; ++i)
        {
            const float a = ClampAlpha(alpha[start + i]);
            for (int k = 0; k < colours; ++k)
                spread[i * Channels + k] = a;
            if (Channels == 4)
                spread[i * Channels + 3] = 0.0f;
        }
        const ptrdiff_t offset = ptrdiff_t(start) * Channels;
        BlendSamples(d + offset, c + offset, spread, ptrdiff_t(n) * Channels);
    }
}

// Float destinations blend the colour samples only: the alpha sample is not
// touched at all.
template <int Channels>
void BlendRowFloat(float* d, const float* c, const float* alpha, int w)
{
    constexpr int colours = Channels == 4 ? 3 : Channels;
    for (int i = 0; i < w; ++i)
    {
        const float a = ClampAlpha(LoadSample(alpha + i));
        for (int k = 0; k < colours; ++k)
        {
            float* p = d + ptrdiff_t(i) * Channels + k;
            StoreSample(p, BlendSample(LoadSample(p), LoadSample(c + ptrdiff_t(i) * Channels + k), a));
        }
    }
}

template <typename T, int Channels>
void BlendRow(T* d, const T* c, const float* alpha, int w)
{
    if constexpr (std::is_same_v<T, float>)
        BlendRowFloat<Channels>(d, c, alpha, w);
    else
        BlendRowInteger<T, Channels>(d, c, alpha, w);
}

template <typename T, int Channels>
void BlendImage(const ZImage& alpha, const ZImage& colour, ZImage& dst, int x, int y, int w, int h)
{
    for (int j = 0; j < h; ++j)
        BlendRow<T, Channels>(reinterpret_cast<T*>(dst.getData(x, y + j)),
                              reinterpret_cast<const T*>(colour.getData(0, j)),
                              reinterpret_cast<const float*>(alpha.getData(0, j)), w);
}

template <typename T>
void BlendByLayout(int layout, const ZImage& alpha, const ZImage& colour, ZImage& dst, int x, int y, int w, int h)
{
    switch (layout)
    {
    case 0: BlendImage<T, 1>(alpha, colour, dst, x, y, w, h); break;
    case 1: BlendImage<T, 3>(alpha, colour, dst, x, y, w, h); break;
    default: BlendImage<T, 4>(alpha, colour, dst, x, y, w, h); break;
    }
}
}  // namespace

void ZImage::CopyRegion(int x, int y, int w, int h, ZImage& dst, int dstX, int dstY) const
{
    if (!bitmap)
        ZTHROW(kInvalidBitmap);
    const int srcDepth = DepthIndex(bitmap->BitsPerComponent);
    if (srcDepth < 0)
        ZTHROW(kInvalidBitmap);
    const int srcLayout = LayoutIndex(bitmap->Type);
    if (srcLayout < 0)
        ZTHROW(kInvalidBitmap);
    if (!dst.bitmap)
        ZTHROW(kInvalidParameter);
    const int dstLayout = LayoutIndex(dst.bitmap->Type);
    if (dstLayout < 0)
        ZTHROW(kInvalidParameter);
    const int dstDepth = DepthIndex(dst.bitmap->BitsPerComponent);
    if (dstDepth < 0)
        ZTHROW(kInvalidParameter);
    const int64_t dstWidth = dst.bitmap->Width, dstHeight = dst.bitmap->Height;
    if (dstX < 0 || dstX >= dstWidth)
        ZTHROW(kInvalidParameter);
    if (dstY < 0 || dstY >= dstHeight)
        ZTHROW(kInvalidParameter);
    // Region ends in 64 bits: x + w - 1 may pass INT_MAX.
    const int64_t width = bitmap->Width, height = bitmap->Height;
    if (x < 0 || x >= width || int64_t(x) + w - 1 >= width)
        ZTHROW(kInvalidParameter);
    if (y < 0 || y >= height || int64_t(y) + h - 1 >= height)
        ZTHROW(kInvalidParameter);
    // The region must fit dst as well; the checks above only place its origin.
    if (int64_t(dstX) + w > dstWidth || int64_t(dstY) + h > dstHeight)
        ZTHROW(kInvalidParameter);
    if (w < 1 || h < 1)
        return;

    const CopyPath& path = zimage::FindCopyPath(srcDepth, srcLayout, dstDepth, dstLayout);
    RunPath(path, CopyRun{getData(x, y), bytesPerLine(), dst.getData(dstX, dstY), dst.bytesPerLine(),
                          ImageSize{w, h}});
}

void ZImage::ConvertTo(ZImage& dst, uint16_t type, int bits) const
{
    if (!bitmap)
        ZTHROW(kInvalidBitmap);
    if (LayoutIndex(bitmap->Type) < 0)
        ZTHROW(kInvalidBitmap);
    // Built aside and handed over at the end: dst may be this image, and a
    // failure leaves dst as it was.
    ZImage result(bitmap->Width, bitmap->Height, type, bits, false);
    CopyRegion(0, 0, bitmap->Width, bitmap->Height, result, 0, 0);
    dst.toneMap = result.toneMap;
    dst.TakeOver(result);
}

void ZImage::Paste(ZImage& dst, int x, int y) const
{
    if (!bitmap)
        ZTHROW(kInvalidBitmap);
    if (!dst.bitmap)
        ZTHROW(kInvalidParameter);
    if (LayoutIndex(bitmap->Type) < 0)
        ZTHROW(kInvalidParameter);
    if (LayoutIndex(dst.bitmap->Type) < 0)
        ZTHROW(kInvalidParameter);
    if (x < 0 || x >= dst.bitmap->Width)
        ZTHROW(kInvalidParameter);
    if (y < 0 || y >= dst.bitmap->Height)
        ZTHROW(kInvalidParameter);
    const int w = ClippedExtent(x, bitmap->Width, dst.bitmap->Width);
    const int h = ClippedExtent(y, bitmap->Height, dst.bitmap->Height);
    CopyRegion(0, 0, w, h, dst, x, y);
}

void ZImage::ExtractAlpha(ZImage& dst, int bits) const
{
    if (!bitmap)
        ZTHROW(kInvalidBitmap);
    if (bitmap->Type != GFL_RGBA)
        ZTHROW(kInvalidBitmap);
    if (DepthIndex(bitmap->BitsPerComponent) < 0)
        ZTHROW(kInvalidBitmap);
    // Only these depths have a conversion: refused before anything is made.
    if (DepthIndex(bits) < 0)
        ZTHROW(kInvalidParameter);
    ZImage result(bitmap->Width, bitmap->Height, GFL_GREY, bits, false);
    AlphaInto(*this, bitmap->Width, bitmap->Height, result);
    dst.toneMap = result.toneMap;
    dst.TakeOver(result);
}

void ZImage::SetAlpha(const ZImage& grey)
{
    if (!bitmap)
        ZTHROW(kInvalidBitmap);
    if (bitmap->Type != GFL_RGBA)
        ZTHROW(kInvalidBitmap);
    if (grey.type() != GFL_GREY)  // an empty grey image throws here
        ZTHROW(kInvalidBitmap);
    if (grey.width() != bitmap->Width)
        ZTHROW(kInvalidParameter);
    if (grey.height() != bitmap->Height)
        ZTHROW(kInvalidParameter);
    const int bits = bitmap->BitsPerComponent;
    if (DepthIndex(bits) < 0)  // no copy into such a channel: refused, not ignored
        ZTHROW(kInvalidBitmap);

    const ZImage* source = &grey;
    ZImage converted;
    if (grey.bitsPerComponent() != bits)
    {
        converted.Allocate(bitmap->Width, bitmap->Height, GFL_GREY, bits, false);
        grey.Paste(converted, 0, 0);
        source = &converted;
    }
    const ImageSize size{bitmap->Width, bitmap->Height};
    const int step = bytesPerLine(), sourceStep = source->bytesPerLine();
    const uint8_t* s = source->getData(0, 0);
    uint8_t* alpha = getData(0, 0) + 3 * (bits / 8);
    if (bits == 8)
        ZCHECK(CopyImage8uC1ToC4Channel(s, sourceStep, alpha, step, size));
    else if (bits == 16)
        ZCHECK(CopyImage16uC1ToC4Channel(reinterpret_cast<const uint16_t*>(s), sourceStep,
                                  reinterpret_cast<uint16_t*>(alpha), step, size));
    else
        ZCHECK(CopyImage32fC1ToC4Channel(reinterpret_cast<const float*>(s), sourceStep, reinterpret_cast<float*>(alpha),
                                  step, size));
}

void ZImage::PasteBlend(ZImage& dst, int x, int y) const
{
    if (!bitmap)
        ZTHROW(kInvalidBitmap);
    if (!dst.bitmap)
        ZTHROW(kInvalidParameter);
    if (LayoutIndex(bitmap->Type) < 0)
        ZTHROW(kInvalidParameter);
    const int dstLayout = LayoutIndex(dst.bitmap->Type);
    if (dstLayout < 0)
        ZTHROW(kInvalidParameter);
    if (x < 0 || x >= dst.bitmap->Width)
        ZTHROW(kInvalidParameter);
    if (y < 0 || y >= dst.bitmap->Height)
        ZTHROW(kInvalidParameter);
    // The depths the conversions below refuse, refused here with their words.
    if (DepthIndex(bitmap->BitsPerComponent) < 0)
        ZTHROW(kInvalidBitmap);
    const int dstBits = dst.bitmap->BitsPerComponent;
    if (DepthIndex(dstBits) < 0)
        ZTHROW(kInvalidParameter);

    const int w = ClippedExtent(x, bitmap->Width, dst.bitmap->Width);
    const int h = ClippedExtent(y, bitmap->Height, dst.bitmap->Height);
    if (bitmap->Type != GFL_RGBA)
    {
        CopyRegion(0, 0, w, h, dst, x, y);
        return;
    }

    // Alpha as float in [0, 1] and the colours in dst's layout, for the region
    // that lands in dst; both are made before dst is written.
    ZImage alpha(w, h, GFL_GREY, 32, false);
    AlphaInto(*this, w, h, alpha);
    ZImage colour(w, h, dst.bitmap->Type, dstBits, false);
    CopyRegion(0, 0, w, h, colour, 0, 0);

    if (dstBits == 8)
        BlendByLayout<uint8_t>(dstLayout, alpha, colour, dst, x, y, w, h);
    else if (dstBits == 16)
        BlendByLayout<uint16_t>(dstLayout, alpha, colour, dst, x, y, w, h);
    else
        BlendByLayout<float>(dstLayout, alpha, colour, dst, x, y, w, h);
}

namespace
{
enum class Arithmetic
{
    Add,
    Subtract
};

void Combine(Arithmetic op, ZImage& image, const ZImage& other)
{
    const ImageSize size{image.width(), image.height()};
    const int bits = image.bitsPerComponent();
    const int layout = LayoutIndex(image.type());
    const int step = image.bytesPerLine(), otherStep = other.bytesPerLine();
    uint8_t* d = image.getData(0, 0);
    const uint8_t* s = other.getData(0, 0);
    const bool add = op == Arithmetic::Add;
    if (bits == 8)
    {
        using Entry = PrimitiveStatus (*)(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, int32_t);
        const Entry adds[3] = {AddInPlaceScaled8uC1, AddInPlaceScaled8uC3, AddInPlaceScaled8uC4};
        const Entry subs[3] = {SubInPlaceScaled8uC1, SubInPlaceScaled8uC3, SubInPlaceScaled8uC4};
        ZCHECK((add ? adds : subs)[layout](s, otherStep, d, step, size, 1));
    }
    else if (bits == 16)
    {
        using Entry = PrimitiveStatus (*)(const uint16_t*, int32_t, uint16_t*, int32_t, ImageSize, int32_t);
        const Entry adds[3] = {AddInPlaceScaled16uC1, AddInPlaceScaled16uC3, AddInPlaceScaled16uC4};
        const Entry subs[3] = {SubInPlaceScaled16uC1, SubInPlaceScaled16uC3, SubInPlaceScaled16uC4};
        ZCHECK((add ? adds : subs)[layout](reinterpret_cast<const uint16_t*>(s), otherStep,
                                           reinterpret_cast<uint16_t*>(d), step, size, 1));
    }
    else
    {
        using Entry = PrimitiveStatus (*)(const float*, int32_t, float*, int32_t, ImageSize);
        const Entry adds[3] = {AddInPlace32fC1, AddInPlace32fC3, AddInPlace32fC4};
        const Entry subs[3] = {SubInPlace32fC1, SubInPlace32fC3, SubInPlace32fC4};
        ZCHECK((add ? adds : subs)[layout](reinterpret_cast<const float*>(s), otherStep, reinterpret_cast<float*>(d),
                                           step, size));
    }
}

void CheckArithmetic(const GflBitmap* image, const GflBitmap* other)
{
    if (!image)
        ZTHROW(kInvalidBitmap);
    if (LayoutIndex(image->Type) < 0)
        ZTHROW(kInvalidBitmap);
    if (DepthIndex(image->BitsPerComponent) < 0)
        ZTHROW(kInvalidBitmap);
    if (!other)
        ZTHROW(kInvalidParameter);
    if (other->Width != image->Width)
        ZTHROW(kInvalidParameter);
    if (other->Height != image->Height)
        ZTHROW(kInvalidParameter);
    if (other->BitsPerComponent != image->BitsPerComponent)
        ZTHROW(kInvalidParameter);
    if (other->Type != image->Type)
        ZTHROW(kInvalidParameter);
}
}  // namespace

void ZImage::AddInPlace(const ZImage& other)
{
    CheckArithmetic(bitmap, other.bitmap);
    Combine(Arithmetic::Add, *this, other);
}

void ZImage::SubtractInPlace(const ZImage& other)
{
    CheckArithmetic(bitmap, other.bitmap);
    Combine(Arithmetic::Subtract, *this, other);
}
