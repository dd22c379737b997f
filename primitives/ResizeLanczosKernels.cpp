// Lanczos interior kernels of the resizer and their building blocks
// (ResizeLanczosRows.h). Each source row the interior needs is filtered
// horizontally once into a float row buffer; six such buffers form the row
// window (ResizeRowWindow.h) that slides down the source, and every
// destination row is a weighted sum of the six buffers.
//
// The order of the float operations of every value is fixed: the one-channel
// pass adds the last tap first, the interleaved passes tap 0 first, the blend
// row tap 0 first (16s: last). No product is fused with its sum. The vector
// paths compute several pixels or channels side by side with these same
// operations and the plain loops finish the rows, so every build gives the
// same bytes.
#include "primitives/PixelRows.h"
#include "primitives/ResizeKernels.h"
#include "primitives/ResizeLanczosRows.h"
#include "primitives/ResizeRowWindow.h"
#include "primitives/ResizeStore.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace prim::PRIM_VARIANT {
namespace {

template <typename T>
inline float ToFloat(T v)
{
    return static_cast<float>(v);
}

// memcpy lets p be unaligned, as pixel addresses of 8-bit rows often are. The value is
// zero-extended, so the caller can shift it above another load without stray sign bits.
inline uint32_t Load16(const void* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// ---------------------------------------------------------------------------
// Horizontal passes, plain loops: pixels first .. width - 1.

template <typename T>
void PassC1Plain(const T* row, int32_t first, int32_t width, const int32_t* colOffsets,
                 const float* colWeights, float* out)
{
    for (int32_t j = first; j < width; ++j) {
        // The offset counts elements from the row start and names the pixel under tap 2, so the
        // taps are p[-2] to p[3]. Offset 10 reads elements 8 to 13. An offset below 2 would read
        // in front of the row; such columns belong to the border kernels.
        const T* p = row + colOffsets[j];
        const float* w = colWeights + 6 * j;
        // These brackets match the additions in PassC1Vector, whose remaining pixels this loop
        // finishes. Float addition is not associative, so regrouping here alone could make the
        // last pixels of a row differ from the same pixels computed four at a time.
        out[j] = ((((ToFloat(p[3]) * w[5] + ToFloat(p[2]) * w[4]) + ToFloat(p[1]) * w[3]) +
                   ToFloat(p[0]) * w[2]) +
                  ToFloat(p[-1]) * w[1]) +
                 ToFloat(p[-2]) * w[0];
    }
}

// s is the distance between source pixels in elements, while the output is packed at Channels
// floats per pixel. With three channels and s = 4, channel 1 takes its taps from p[-7], p[-3],
// p[1], p[5], p[9] and p[13], and pixel j still lands at out[3 * j].
template <typename T, int Channels>
void PassCnPlain(const T* row, int32_t first, int32_t width, int32_t s, const int32_t* colOffsets,
                 const float* colWeights, float* out)
{
    for (int32_t j = first; j < width; ++j) {
        const T* p = row + colOffsets[j];
        const float* w = colWeights + 6 * j;
        for (int c = 0; c < Channels; ++c)
            out[Channels * j + c] =
                ((((ToFloat(p[c - 2 * s]) * w[0] + ToFloat(p[c - s]) * w[1]) + ToFloat(p[c]) * w[2]) +
                  ToFloat(p[c + s]) * w[3]) +
                 ToFloat(p[c + 2 * s]) * w[4]) +
                ToFloat(p[c + 3 * s]) * w[5];
    }
}

// ---------------------------------------------------------------------------
// Vector passes.

inline __m128 WidenBytes4(__m128i v)
{
    // Only the low four bytes count. Interleaving with zero twice widens them to 32 bits without a
    // sign, so the signed conversion sees 0 to 255.
    const __m128i z = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(v, z), z));
}
inline __m128 WidenWords4(__m128i v)
{
    // Zero-extension keeps 40000 at 40000, where a signed widening would make it negative. Every
    // 16-bit value is exact in a float.
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128()));
}

// The six taps of one pixel of a one-channel row (p[-2] .. p[3]): taps 0 .. 3
// in lo, taps 4 and 5 in the low lanes of hi (the other two lanes 0).
struct SixTaps
{
    __m128 lo, hi;
};

inline SixTaps LoadSix(const uint8_t* p)
{
    // Exactly six bytes are read: p[-2] to p[1] go into bits 0 to 31, p[2] and p[3] into bits 32
    // to 47. The two bytes above stay zero, so after the shift by four bytes hi holds taps 4 and 5
    // and two zero lanes.
    const __m128i v = _mm_cvtsi64_si128(int64_t(uint64_t(Load32(p - 2)) | (uint64_t(Load16(p + 2)) << 32)));
    return {WidenBytes4(v), WidenBytes4(_mm_srli_si128(v, 4))};
}
inline SixTaps LoadSix(const uint16_t* p)
{
    return {WidenWords4(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p - 2))),
            WidenWords4(_mm_cvtsi32_si128(int(Load32(p + 2))))};
}
inline SixTaps LoadSix(const float* p)
{
    // A full four-float load at p + 2 would also read p[4] and p[5], which lie past the last tap
    // and may lie past the row. Only the low two lanes are loaded, over a zero vector.
    return {_mm_loadu_ps(p - 2), _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p + 2))};
}

// One-channel pass, four pixels per step: the six products of each pixel are
// formed side by side, then moved so that each lane holds one pixel and added
// in the plain loop's order. Returns the pixels done.
template <typename T>
int32_t PassC1Vector(const T* row, int32_t width, const int32_t* colOffsets, const float* colWeights,
                     float* out)
{
    int32_t j = 0;
    // Only whole groups of four are taken, so up to three pixels are left to the plain loop. A
    // width of 10 runs j = 0 and 4 and returns 8; a width below 4 returns 0.
    for (; j + 4 <= width; j += 4) {
        const int32_t* o = colOffsets + j;
        const float* w = colWeights + 6 * j;
        SixTaps q[4];
        for (int m = 0; m < 4; ++m) {
            q[m] = LoadSix(row + o[m]);
            q[m].lo = _mm_mul_ps(q[m].lo, _mm_loadu_ps(w + 6 * m));
            // The weights of taps 4 and 5 are loaded as a pair, because a four-float load here
            // would run into the next column's six weights and, for the last column, past the end
            // of the table.
            q[m].hi = _mm_mul_ps(q[m].hi, _mm_loadl_pi(_mm_setzero_ps(),
                                                       reinterpret_cast<const __m64*>(w + 6 * m + 4)));
        }
        __m128 a0 = q[0].lo, a1 = q[1].lo, a2 = q[2].lo, a3 = q[3].lo;
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);  // a_k: the products of tap k
        // Each hi vector holds the products of taps 4 and 5 in its low half. x becomes tap 4 of
        // pixels 0 and 1, then tap 5 of pixels 0 and 1; y is the same for pixels 2 and 3. Joining
        // the low halves gives a4 and the high halves a5. movehl takes its low half from the
        // second argument, hence y before x.
        const __m128 x = _mm_unpacklo_ps(q[0].hi, q[1].hi);
        const __m128 y = _mm_unpacklo_ps(q[2].hi, q[3].hi);
        const __m128 a4 = _mm_movelh_ps(x, y), a5 = _mm_movehl_ps(y, x);
        _mm_storeu_ps(out + j,
                      _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(a5, a4), a3), a2), a1), a0));
    }
    return j;
}

// The six taps of one interleaved pixel, one vector per tap with the channels
// side by side (with three channels the fourth lane holds a neighbour and is
// never stored). Every loader reads only elements between the first and the
// last tap.
struct PixelTaps6
{
    __m128 t[6];
};

// Taps 0 to 4 each load four bytes, the fourth belonging to the next pixel. Tap 5 is p[9] to
// p[11], and a load at p + 9 would touch p[12], past the last tap. It is loaded from p + 8 instead
// and the shift drops p[8].
inline PixelTaps6 LoadPixel3(const uint8_t* p)
{
    PixelTaps6 r;
    for (int k = 0; k < 5; ++k)
        r.t[k] = WidenBytes4(_mm_cvtsi32_si128(int(Load32(p + 3 * (k - 2)))));
    r.t[5] = WidenBytes4(_mm_cvtsi32_si128(int(Load32(p + 8) >> 8)));
    return r;
}
inline PixelTaps6 LoadPixel3(const uint16_t* p)
{
    PixelTaps6 r;
    for (int k = 0; k < 5; ++k)
        r.t[k] = WidenWords4(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 3 * (k - 2))));
    // The eight bytes at p + 8 are p[8] to p[11]; shifting out two bytes removes p[8] and leaves
    // tap 5 in the low three lanes.
    r.t[5] = WidenWords4(_mm_srli_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8)), 2));
    return r;
}
inline PixelTaps6 LoadPixel3(const float* p)
{
    PixelTaps6 r;
    for (int k = 0; k < 5; ++k)
        r.t[k] = _mm_loadu_ps(p + 3 * (k - 2));
    const __m128 last = _mm_loadu_ps(p + 8);
    // The load covers p[8] to p[11]. The shuffle moves p[9], p[10] and p[11] into lanes 0 to 2 and
    // repeats p[11] in lane 3, which no store keeps.
    r.t[5] = _mm_shuffle_ps(last, last, _MM_SHUFFLE(3, 3, 2, 1));
    return r;
}
inline PixelTaps6 LoadPixel4(const uint8_t* p)
{
    const __m128i z = _mm_setzero_si128();
    // The six taps span 24 bytes, p[-8] to p[15]. Sixteen bytes give taps 0 to 3 and the eight at
    // p + 8 give taps 4 and 5; a second 16-byte load would read up to p[23].
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 8));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8));
    const __m128i alo = _mm_unpacklo_epi8(a, z), ahi = _mm_unpackhi_epi8(a, z), blo = _mm_unpacklo_epi8(b, z);
    PixelTaps6 r;
    r.t[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(alo, z));
    r.t[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(alo, z));
    r.t[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(ahi, z));
    r.t[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(ahi, z));
    r.t[4] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(blo, z));
    r.t[5] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(blo, z));
    return r;
}
inline PixelTaps6 LoadPixel4(const uint16_t* p)
{
    const __m128i z = _mm_setzero_si128();
    PixelTaps6 r;
    for (int k = 0; k < 3; ++k) {
        // Each load holds two whole pixels, starting at p - 8, p and p + 8, so step k fills taps
        // 2k and 2k + 1 and the last load ends at p[15].
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8 * (k - 1)));
        r.t[2 * k] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, z));
        r.t[2 * k + 1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(v, z));
    }
    return r;
}
inline PixelTaps6 LoadPixel4(const float* p)
{
    PixelTaps6 r;
    for (int k = 0; k < 6; ++k)
        r.t[k] = _mm_loadu_ps(p + 4 * (k - 2));
    return r;
}

// Interleaved pass over packed pixels, one pixel per step. An enlargement
// gives runs of pixels on the same source pixel: their taps are loaded once.
// Three-channel pixels store four lanes, the fourth overwritten by the next
// pixel; the last pixel stores three.
template <typename T, int Channels>
void PassCnVector(const T* row, int32_t width, const int32_t* colOffsets, const float* colWeights, float* out)
{
    // The first offset is read and its taps loaded before the loop, so width must be at least 1;
    // PassCn returns early for less.
    int32_t previous = colOffsets[0];
    PixelTaps6 taps = Channels == 3 ? LoadPixel3(row + previous) : LoadPixel4(row + previous);
    for (int32_t j = 0; j < width; ++j) {
        const int32_t o = colOffsets[j];
        // Only the immediately preceding offset is remembered. Offsets 6, 6, 9 load taps before
        // the loop and once more at the third pixel. The weights still change with every pixel, so
        // the sum is always formed anew.
        if (o != previous) {
            taps = Channels == 3 ? LoadPixel3(row + o) : LoadPixel4(row + o);
            previous = o;
        }
        const float* w = colWeights + 6 * j;
        __m128 sum = _mm_mul_ps(taps.t[0], _mm_set1_ps(w[0]));
        for (int k = 1; k < 6; ++k)
            sum = _mm_add_ps(sum, _mm_mul_ps(taps.t[k], _mm_set1_ps(w[k])));
        if (Channels == 4) {
            _mm_storeu_ps(out + 4 * j, sum);
        } else if (j + 1 < width) {
            _mm_storeu_ps(out + 3 * j, sum);
        } else {
            // A four-lane store for the last pixel would write one float past the row's values.
            // With a width of 5 the pixel starts at out[12]: two lanes go to 12 and 13, and movehl
            // brings lane 2 down to be stored at 14, leaving out[15] alone.
            _mm_storel_pi(reinterpret_cast<__m64*>(out + 3 * j), sum);
            _mm_store_ss(out + 3 * j + 2, _mm_movehl_ps(sum, sum));
        }
    }
}

// ---------------------------------------------------------------------------
// Vertical blends.

inline float BlendValue(const float* w, const float* const* b, int32_t k)
{
    // k counts values, not pixels. The order of additions has to stay that of BlendWeights6::At,
    // since Blend finishes with this function the row that the vector part began.
    return ((((b[0][k] * w[0] + b[1][k] * w[1]) + b[2][k] * w[2]) + b[3][k] * w[3]) + b[4][k] * w[4]) +
           b[5][k] * w[5];
}

// The products are those of BlendValue, but the rounding can differ. With products 1, 100000000
// and -100000000 for taps 0 to 2 and zeros after, adding tap 0 first loses the 1 and gives 0;
// adding it last gives 1.
inline float BlendValueTapZeroLast(const float* w, const float* const* b, int32_t k)
{
    return ((((b[1][k] * w[1] + b[2][k] * w[2]) + b[3][k] * w[3]) + b[4][k] * w[4]) + b[5][k] * w[5]) +
           b[0][k] * w[0];
}

// Spreads each weight over four lanes once per destination row, so that the blend steps need not
// repeat it. At computes values k to k + 3 and reads all four from each buffer, so k + 4 must not
// exceed the values the buffers hold.
struct BlendWeights6
{
    __m128 w[6];
    explicit BlendWeights6(const float* weights)
    {
        for (int k = 0; k < 6; ++k)
            w[k] = _mm_set1_ps(weights[k]);
    }
    __m128 At(const float* const* b, int32_t k) const
    {
        __m128 s = _mm_mul_ps(_mm_loadu_ps(b[0] + k), w[0]);
        for (int t = 1; t < 6; ++t)
            s = _mm_add_ps(s, _mm_mul_ps(_mm_loadu_ps(b[t] + k), w[t]));
        return s;
    }
};

// Packed blend, vector part: returns the values done.
template <typename T>
int32_t BlendVector(T* d, int32_t count, const float* weights, const float* const* b)
{
    int32_t k = 0;
    const BlendWeights6 bw(weights);
    if constexpr (std::is_same_v<T, uint8_t>) {
        // Sixteen values fill one output register. A count of 37 does 32 values here and leaves 5
        // to the plain loop in Blend.
        for (; k + 16 <= count; k += 16) {
            const __m128i r0 = RoundResizedUnsigned4(bw.At(b, k));
            const __m128i r1 = RoundResizedUnsigned4(bw.At(b, k + 4));
            const __m128i r2 = RoundResizedUnsigned4(bw.At(b, k + 8));
            const __m128i r3 = RoundResizedUnsigned4(bw.At(b, k + 12));
            // Both packs saturate and keep the order r0 to r3. The first clamps to the signed
            // 16-bit range and the second to 0 to 255, so 300 is stored as 255, -5 as 0, and 70000
            // passes through 32767 to 255.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k),
                             _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
        }
    } else if constexpr (std::is_same_v<T, uint16_t>) {
        for (; k + 8 <= count; k += 8) {
            const __m128i r0 = RoundResizedUnsigned4(bw.At(b, k));
            const __m128i r1 = RoundResizedUnsigned4(bw.At(b, k + 4));
            // The signed pack used for bytes would cut everything above 32767 here, so 40000 would
            // be lost; 16-bit output needs the unsigned one.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), PackU32ToU16(r0, r1));
        }
    } else if constexpr (std::is_same_v<T, float>) {
        for (; k + 8 <= count; k += 8) {
            _mm_storeu_ps(d + k, bw.At(b, k));
            _mm_storeu_ps(d + k + 4, bw.At(b, k + 4));
        }
    }
    return k;
}

// Blends count values, not pixels: a packed row of 10 four-channel pixels has a count of 40. The
// 16s branch has no vector part and adds tap 0 last for every value.
template <typename T>
void Blend(T* d, int32_t count, const float* w, const float* const* b)
{
    if constexpr (std::is_same_v<T, int16_t>) {
        for (int32_t k = 0; k < count; ++k)
            StoreResized(d + k, BlendValueTapZeroLast(w, b, k));
    } else {
        // BlendVector reads the six weights before it looks at count, so it is called only when
        // there is something to blend. Its return value is where the plain loop goes on.
        for (int32_t k = count > 0 ? BlendVector(d, count, w, b) : 0; k < count; ++k)
            StoreResized(d + k, BlendValue(w, b, k));
    }
}

// The buffers hold three floats per pixel while destination pixels sit four elements apart, so the
// two indexes advance differently. Pixel 2 takes buffer values 6, 7 and 8 and stores them at d[8],
// d[9] and d[10].
template <typename T>
void BlendKeepAlpha(T* d, int32_t width, const float* w, const float* const* b)
{
    for (int32_t j = 0; j < width; ++j)
        for (int c = 0; c < 3; ++c) {
            const int32_t k = 3 * j + c;
            // For 16s, channel 0 adds tap 0 first and channels 1 and 2 add it last, unlike Blend,
            // which adds it last for all 16s values. Using one order for all three channels could
            // change the stored results.
            const float s = std::is_same_v<T, int16_t> && c > 0 ? BlendValueTapZeroLast(w, b, k)
                                                                : BlendValue(w, b, k);
            StoreResized(d + 4 * j + c, s);
        }
}

// ---------------------------------------------------------------------------

template <typename T>
void PassC1(const T* row, const int32_t* colOffsets, const float* colWeights, float* out, int32_t width)
{
    // For 16s done stays 0 and the plain loop computes the whole row; otherwise it computes only
    // what the groups of four left over.
    int32_t done = 0;
    if constexpr (!std::is_same_v<T, int16_t>)
        done = PassC1Vector(row, width, colOffsets, colWeights, out);
    PassC1Plain(row, done, width, colOffsets, colWeights, out);
}

// The vector loaders take packed pixels; 16s keeps the plain loops.
template <typename T, int Channels>
void PassCn(const T* row, int32_t stride, const int32_t* colOffsets, const float* colWeights, float* out,
            int32_t width)
{
    if (width < 1)
        return;
    if constexpr (!std::is_same_v<T, int16_t>) {
        // The three-channel loaders step three elements from tap to tap. On pixels four apart, tap
        // 3 would start at p[3], the fourth element of the same pixel, and mix the channels, so
        // that layout goes to the plain loop with its explicit stride.
        if (stride == Channels) {
            PassCnVector<T, Channels>(row, width, colOffsets, colWeights, out);
            return;
        }
    }
    PassCnPlain<T, Channels>(row, 0, width, stride, colOffsets, colWeights, out);
}

template <typename T, bool OneChannel>
void LanczosInterior(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                     const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowWeights,
                     const float* colWeights, float* const* buffers, int32_t pixelStride, int32_t channels)
{
    // rowOffsets[0] is read below before the row loop starts, so an empty destination has to leave
    // here.
    if (width < 1 || height < 1)
        return;
    // Three channels take their taps pixelStride apart; any other count of an
    // interleaved image is four channels with taps four elements apart.
    const int layout = OneChannel ? 1 : channels == 3 ? 3 : 4;
    // Filters one source row into a float buffer for the row window. offset counts elements from
    // src. The hook, when set, is called with the row's address before the row is filtered.
    auto pass = [&](int32_t offset, float* out) {
        const T* row = src + offset;
        if (ResizeRowPassHook)
            ResizeRowPassHook(row);
        if (layout == 1)
            PassC1(row, colOffsets, colWeights, out, width);
        else if (layout == 3)
            PassCn<T, 3>(row, pixelStride, colOffsets, colWeights, out, width);
        else
            PassCn<T, 4>(row, 4, colOffsets, colWeights, out, width);
    };
    // Three channels with a pixelStride of 4 are the unpacked case: the buffers are packed by
    // threes but the destination is not, so BlendKeepAlpha places the values. For a width of 10,
    // count is 10, 30 or 40 with one, three or four channels.
    const bool packed = OneChannel || pixelStride == channels;
    const int32_t count = OneChannel ? width : width * layout;

    RowWindow<6> window;
    window.Start(buffers, rowOffsets[0], srcStep, pass);
    // d is a typed pointer, so dstStep counts elements of T, not bytes.
    T* d = dst;
    for (int32_t i = 0; i < height; ++i, d += dstStep) {
        // The move must come before the slots are read: it brings the window to this row's source
        // offset, and the buffer standing for a given tap may change with it. That is why the six
        // pointers are fetched again for every row.
        window.MoveTo(rowOffsets[i], pass);
        const float* const slots[6] = {window[0], window[1], window[2], window[3], window[4], window[5]};
        const float* w = rowWeights + 6 * i;
        if (packed)
            Blend(d, count, w, slots);
        else
            BlendKeepAlpha(d, width, w, slots);
    }
}

} // namespace

// Gives the row passes and blends external names for each element type. The units of count differ:
// LanczosRowBlend takes a number of values, while the KeepAlpha form takes a number of pixels and
// writes three values for each. The C3 pass accepts a pixelStride but always writes packed threes,
// the layout the KeepAlpha blend reads.
#define PRIM_LANCZOS_BLOCKS(Type, T)                                                               \
    void LanczosRowPass##Type##C1(const T* row, const int32_t* colOffsets, const float* colWeights, \
                                  float* out, int32_t width)                                       \
    {                                                                                               \
        PassC1(row, colOffsets, colWeights, out, width);                                            \
    }                                                                                               \
    void LanczosRowPass##Type##C3(const T* row, int32_t pixelStride, const int32_t* colOffsets,     \
                                  const float* colWeights, float* out, int32_t width)              \
    {                                                                                               \
        PassCn<T, 3>(row, pixelStride, colOffsets, colWeights, out, width);                         \
    }                                                                                               \
    void LanczosRowPass##Type##C4(const T* row, const int32_t* colOffsets, const float* colWeights, \
                                  float* out, int32_t width)                                       \
    {                                                                                               \
        PassCn<T, 4>(row, 4, colOffsets, colWeights, out, width);                                   \
    }                                                                                               \
    void LanczosRowBlend##Type(T* dst, int32_t count, const float* weights, const float* b0,        \
                               const float* b1, const float* b2, const float* b3, const float* b4,  \
                               const float* b5)                                                    \
    {                                                                                               \
        const float* const b[6] = {b0, b1, b2, b3, b4, b5};                                         \
        Blend(dst, count, weights, b);                                                              \
    }                                                                                               \
    void LanczosRowBlend##Type##C4KeepAlpha(T* dst, int32_t count, const float* weights,            \
                                            const float* b0, const float* b1, const float* b2,      \
                                            const float* b3, const float* b4, const float* b5)      \
    {                                                                                               \
        const float* const b[6] = {b0, b1, b2, b3, b4, b5};                                         \
        BlendKeepAlpha(dst, count, weights, b);                                                     \
    }
// Each line defines five functions, three row passes and two blends. The choice between vector and
// plain loops is made inside the templates by element type, so the 16s functions have the same
// signatures as the others.
PRIM_LANCZOS_BLOCKS(8u, uint8_t)
PRIM_LANCZOS_BLOCKS(16u, uint16_t)
PRIM_LANCZOS_BLOCKS(32f, float)
PRIM_LANCZOS_BLOCKS(16s, int16_t)
#undef PRIM_LANCZOS_BLOCKS

#define PRIM_LANCZOS_INTERIOR(Type, T, Layout, OneChannel)                                         \
    void ResizeLanczosInterior##Type##Layout(                                                       \
        const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,      \
        const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowWeights,              \
        const float* colWeights, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2,           \
        float* rowBuffer3, float* rowBuffer4, float* rowBuffer5, int32_t pixelStride,               \
        int32_t channels)                                                                           \
    {                                                                                               \
        float* const buffers[6] = {rowBuffer0, rowBuffer1, rowBuffer2,                              \
                                   rowBuffer3, rowBuffer4, rowBuffer5};                             \
        LanczosInterior<T, OneChannel>(src, dst, srcStep, dstStep, width, height, rowOffsets,       \
                                       colOffsets, rowWeights, colWeights, buffers, pixelStride,    \
                                       channels);                                                   \
    }
PRIM_LANCZOS_INTERIOR(8u, uint8_t, C1, true)
PRIM_LANCZOS_INTERIOR(8u, uint8_t, Cn, false)
PRIM_LANCZOS_INTERIOR(16u, uint16_t, C1, true)
PRIM_LANCZOS_INTERIOR(16u, uint16_t, Cn, false)
PRIM_LANCZOS_INTERIOR(32f, float, C1, true)
PRIM_LANCZOS_INTERIOR(32f, float, Cn, false)
PRIM_LANCZOS_INTERIOR(16s, int16_t, C1, true)
PRIM_LANCZOS_INTERIOR(16s, int16_t, Cn, false)
#undef PRIM_LANCZOS_INTERIOR

} // namespace prim::PRIM_VARIANT
