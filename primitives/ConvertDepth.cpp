// Depth conversion and range scaling: 16-bit integers to floats and back, 8-bit
// integers to 16-bit integers or floats and back. Every conversion is per
// element; C3 and C4 treat their channels alike, the keep-alpha forms never
// write channel 3 of the destination. Float arithmetic is single precision in
// the order written here, so the vector paths reproduce the plain loops' bytes.
#include "primitives/PixelRows.h"

namespace prim::PRIM_VARIANT {
namespace {

// Argument checks shared by every member; the range-mapping families test
// their range first.
template <typename S, typename D>
PrimitiveStatus CheckImages(const S* src, int32_t srcStep, const D* dst, int32_t dstStep, ImageSize size)
{
    // The tests run in a fixed order and the first that fails names the status, so a null pointer
    // wins over a bad size and a bad size over a bad step. A step only has to be positive; whether
    // it covers a row isn't tested.
    if (!src || !dst)
        return StatusNullPointerError;
    if (size.width < 1 || size.height < 1)
        return StatusSizeError;
    if (srcStep < 1 || dstStep < 1)
        return StatusStepError;
    return StatusNoError;
}

// One row of n elements through a conversion Op: Op::Scalar(x) gives one
// element; Op::Vector(s, d, n) converts a leading block and returns how many
// elements it did.
template <typename S, typename D, class Op>
void ConvertRow(const Op& op, const S* s, D* d, ptrdiff_t n)
{
    // i counts the elements done, and the loop below picks up where the vector block stopped. A
    // row of 20 with 16 per step leaves 4 for Scalar; without a vector path, or with a row shorter
    // than one step, Scalar does them all.
    ptrdiff_t i = 0;
#if defined(PRIM_VECTOR_PATHS)
    // A vector step reads its whole block before writing, while the plain loop sees each earlier
    // result. With shared memory the two could differ, so such rows stay with the ascending scalar
    // loop.
    if (!RangesOverlap(s, size_t(n) * sizeof(S), d, size_t(n) * sizeof(D)))
        i = op.Vector(s, d, n);
#endif
    for (; i < n; ++i)
        d[i] = op.Scalar(s[i]);
}

template <typename S, typename D, class Op>
PrimitiveStatus ConvertImage(const Op& op, const S* src, int32_t srcStep, D* dst, int32_t dstStep,
                             ImageSize size, int channels)
{
    // Channels are flattened: a row of 100 three-channel pixels is 300 elements, and the op never
    // sees pixel borders. The width is widened before the product, so a wide row can't overflow 32
    // bits.
    ForEachRow(src, srcStep, dst, dstStep, ptrdiff_t(size.width) * channels, size.height,
               [&](const S* s, D* d, ptrdiff_t n) { ConvertRow(op, s, d, n); });
    return StatusNoError;
}

// Channels 0 to 2 of every four-channel pixel, row by row.
template <typename S, typename D, class Op>
PrimitiveStatus ConvertImageKeepAlpha(const Op& op, const S* src, int32_t srcStep, D* dst, int32_t dstStep,
                                      ImageSize size)
{
    // Only Scalar is used on this path: the ops' Vector members write unbroken runs of elements
    // and would overwrite the fourth channel.
    ForEachPixelRow<4, 4>(src, srcStep, dst, dstStep, size.width, size.height,
                          [&](const S* s, D* d, ptrdiff_t width) {
                              for (ptrdiff_t x = 0; x < width; ++x) {
                                  d[4 * x] = op.Scalar(s[4 * x]);
                                  d[4 * x + 1] = op.Scalar(s[4 * x + 1]);
                                  d[4 * x + 2] = op.Scalar(s[4 * x + 2]);
                              }
                          });
    return StatusNoError;
}

struct Convert16uTo32fOp
{
    // Every 16-bit integer fits in a float's 24-bit significand, so the conversion is exact.
    float Scalar(uint16_t x) const { return float(x); }
#if defined(PRIM_VECTOR_PATHS)
    ptrdiff_t Vector(const uint16_t* s, float* d, ptrdiff_t n) const
    {
        // Interleaving with zero widens without sign: 65535 becomes 0x0000FFFF and converts to
        // 65535.0. Sign extension would turn inputs from 32768 up into negative numbers.
        const __m128i zero = _mm_setzero_si128();
        ptrdiff_t i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i a = LoadU(s + i);
            const __m128i b = LoadU(s + i + 8);
            _mm_storeu_ps(d + i, _mm_cvtepi32_ps(_mm_unpacklo_epi16(a, zero)));
            _mm_storeu_ps(d + i + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(a, zero)));
            _mm_storeu_ps(d + i + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(b, zero)));
            _mm_storeu_ps(d + i + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(b, zero)));
        }
        return i;
    }
#endif
};

// Rounding modes of the float-to-16-bit conversion.
enum class Rounding { TowardZero, HalfEven, HalfUp };

// The mode is a template argument, so the tests on R below depend on a compile-time constant, not
// on a value carried through the loop.
template <Rounding R>
struct Convert32fTo16uOp
{
    uint16_t Scalar(float v) const
    {
        // The upper bound comes first so that the rounding below handles values under 65535 only.
        // The largest of them plus 0.5 is still below 65536, so the result fits in 16 bits.
        // Positive infinity also ends here.
        if (v >= 65535.0f)
            return 65535;
        if (!(v > 0.0f)) // zero, negative or NaN
            return 0;
        if (R == Rounding::TowardZero)
            return uint16_t(TruncToInt32(v));
        // HalfEvenStep is handed the value with the half already added, and Four does the same
        // with HalfEvenStep4; the two must change together.
        if (R == Rounding::HalfEven)
            return uint16_t(HalfEvenStep(v + 0.5f));
        // 2.4 becomes 2.9 and gives 2, while 2.5 becomes 3.0 and gives 3. v is positive here, so
        // dropping the fraction is rounding down.
        return uint16_t(TruncToInt32(v + 0.5f));
    }
#if defined(PRIM_VECTOR_PATHS)
    static __m128i Four(__m128 v)
    {
        // All lanes are rounded, also those out of range or NaN, whose result is meaningless; the
        // masks further down replace them.
        __m128i n;
        if (R == Rounding::TowardZero)
            n = _mm_cvttps_epi32(v);
        else if (R == Rounding::HalfEven)
            n = HalfEvenStep4(_mm_add_ps(v, _mm_set1_ps(0.5f)));
        else
            n = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(0.5f)));
        // The comparison is false for NaN, so such a lane is cleared to 0, just as the !(v > 0)
        // test does in Scalar.
        const __m128i inside = _mm_castps_si128(_mm_cmpgt_ps(v, _mm_setzero_ps()));
        const __m128i top = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(65535.0f)));
        n = _mm_and_si128(n, inside);
        return _mm_or_si128(_mm_andnot_si128(top, n), _mm_and_si128(top, _mm_set1_epi32(65535)));
    }
    ptrdiff_t Vector(const float* s, uint16_t* d, ptrdiff_t n) const
    {
        // Eight floats make one full vector of 16-bit results. Four has already brought each lane
        // into 0 to 65535, so narrowing loses nothing.
        ptrdiff_t i = 0;
        for (; i + 8 <= n; i += 8)
            StoreU(d + i, PackU32ToU16(Four(_mm_loadu_ps(s + i)), Four(_mm_loadu_ps(s + i + 4))));
        return i;
    }
#endif
};

struct ScaleDepth8uTo16uOp
{
    // 257 is 65535 / 255, so the ends of the two ranges meet exactly: 0 stays 0, 100 gives 25700
    // and 255 gives 65535.
    uint16_t Scalar(uint8_t x) const { return uint16_t(x * 257); }
#if defined(PRIM_VECTOR_PATHS)
    ptrdiff_t Vector(const uint8_t* s, uint16_t* d, ptrdiff_t n) const
    {
        ptrdiff_t i = 0;
        for (; i + 16 <= n; i += 16) {
            // x * 257 is x repeated in both bytes.
            const __m128i v = LoadU(s + i);
            StoreU(d + i, _mm_unpacklo_epi8(v, v));
            StoreU(d + i + 8, _mm_unpackhi_epi8(v, v));
        }
        return i;
    }
#endif
};

struct ScaleDepth8uTo32fOp
{
    // k is the output step per input unit and vMin the output for input 0. For a range of -1 to 1,
    // k is 2 / 255, so input 51 gives 0.4 - 1 = -0.6, up to float rounding.
    float k;
    float vMin;
    float Scalar(uint8_t x) const { return float(x) * k + vMin; }
#if defined(PRIM_VECTOR_PATHS)
    ptrdiff_t Vector(const uint8_t* s, float* d, ptrdiff_t n) const
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128 kk = _mm_set1_ps(k);
        const __m128 base = _mm_set1_ps(vMin);
        ptrdiff_t i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i v = LoadU(s + i);
            // Bytes widen to 16 bits and then to 32 by interleaving with zero. Taking the low half
            // before the high half at both stages keeps the order: q[0] holds elements 0 to 3 and
            // q[3] elements 12 to 15.
            const __m128i lo = _mm_unpacklo_epi8(v, zero);
            const __m128i hi = _mm_unpackhi_epi8(v, zero);
            const __m128i q[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                                  _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
            for (int j = 0; j < 4; ++j)
                _mm_storeu_ps(d + i + 4 * j, _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(q[j]), kk), base));
        }
        return i;
    }
#endif
};

// The integer path of the 16-to-8-bit scaling: (x + 129) / 257 below 32768 and
// (x + 128) / 257 from there, with a subtraction, shifts and an addition only.
struct ScaleDepth16uTo8uShiftOp
{
    uint8_t Scalar(uint16_t x) const
    {
        // The subtraction wraps for inputs under 32768, which unsigned arithmetic allows. Input
        // 65535 gives v = 32767, v - 127 = 32640, u = 127, and 127 - 128 keeps 255 in its low
        // byte. Input 32768 gives v = 0 and ends as 128.
        const uint32_t v = uint32_t(x) - 32768u;
        const uint32_t u = (v - (v >> 8)) >> 8;
        return uint8_t(u - 128u);
    }
#if defined(PRIM_VECTOR_PATHS)
    // In 16-bit lanes: with s = x - 32768 as a signed value, the 32-bit
    // wrap-around form above equals ((s - (s >> 8)) >> 8) + 128 with
    // arithmetic shifts, and the inner result lies in -128 .. 127.
    static __m128i Eight(__m128i x)
    {
        // Flipping the top bit subtracts 32768 and leaves a signed value: 0 becomes -32768 and
        // 65535 becomes 32767.
        const __m128i s = _mm_xor_si128(x, _mm_set1_epi16(int16_t(0x8000)));
        // Subtracting s >> 8 never moves a value away from zero: -32768 becomes -32640 and 32767
        // becomes 32640, so the 16-bit lane can't overflow.
        const __m128i r = _mm_sub_epi16(s, _mm_srai_epi16(s, 8));
        return _mm_srai_epi16(r, 8);
    }
    ptrdiff_t Vector(const uint16_t* s, uint8_t* d, ptrdiff_t n) const
    {
        // Eight returns the result less 128. Its range of -128 to 127 passes the signed packing
        // unclamped, and flipping the top bit of each byte afterwards adds the 128 back.
        const __m128i flip = _mm_set1_epi8(int8_t(0x80));
        ptrdiff_t i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i q = _mm_packs_epi16(Eight(LoadU(s + i)), Eight(LoadU(s + i + 8)));
            StoreU(d + i, _mm_xor_si128(q, flip));
        }
        return i;
    }
#endif
};

// The float path: x / 257 rounded to nearest.
struct ScaleDepth16uTo8uFloatOp
{
    static constexpr float w = 0.0038910505827516317f; // the float nearest to 255 / 65535
    // Input 1000 gives about 3.891; with the half added that is 4.391, stored as 4.
    uint8_t Scalar(uint16_t x) const { return uint8_t(HalfEvenStep(float(x) * w + 0.5f)); }
#if defined(PRIM_VECTOR_PATHS)
    static __m128i Four(__m128i x32)
    {
        const __m128 t = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(x32), _mm_set1_ps(w)), _mm_set1_ps(0.5f));
        // Keeps the low byte, as the uint8_t cast in Scalar does, so the packing in Vector gets
        // only values from 0 to 255, which neither of its two narrowing steps clamps.
        return _mm_and_si128(HalfEvenStep4(t), _mm_set1_epi32(0xff));
    }
    ptrdiff_t Vector(const uint16_t* s, uint8_t* d, ptrdiff_t n) const
    {
        const __m128i zero = _mm_setzero_si128();
        ptrdiff_t i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i a = LoadU(s + i);
            const __m128i b = LoadU(s + i + 8);
            const __m128i lo = _mm_packs_epi32(Four(_mm_unpacklo_epi16(a, zero)), Four(_mm_unpackhi_epi16(a, zero)));
            const __m128i hi = _mm_packs_epi32(Four(_mm_unpacklo_epi16(b, zero)), Four(_mm_unpackhi_epi16(b, zero)));
            StoreU(d + i, _mm_packus_epi16(lo, hi));
        }
        return i;
    }
#endif
};

struct ScaleDepth32fTo8uOp
{
    // ScaleDepth32fTo8u derives s and b from the bounds, and b already holds the rounding half;
    // the bounds themselves are kept for clamping.
    float vMin, vMax, s, b;
    uint8_t Scalar(float x) const
    {
        // Inputs at or beyond a bound are settled by comparison, before any arithmetic, so an
        // infinite x never reaches the integer conversion. NaN fails both tests and does go
        // through it.
        if (x >= vMax)
            return 255;
        if (x <= vMin)
            return 0;
        return uint8_t(HalfEvenStep(x * s + b)); // low 8 bits
    }
#if defined(PRIM_VECTOR_PATHS)
    __m128i Four(__m128 x) const
    {
        const __m128i n = HalfEvenStep4(_mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(s)), _mm_set1_ps(b)));
        const __m128i top = _mm_castps_si128(_mm_cmpge_ps(x, _mm_set1_ps(vMax)));
        // Not-less-or-equal is true for NaN, where a plain greater-than would be false. NaN lanes
        // thus keep the low byte of the conversion, as in Scalar.
        const __m128i inside = _mm_andnot_si128(top, _mm_castps_si128(_mm_cmpnle_ps(x, _mm_set1_ps(vMin))));
        const __m128i low8 = _mm_and_si128(n, _mm_set1_epi32(0xff));
        // The two masks exclude each other, so the OR picks one result per lane: the converted
        // byte, 255, or 0 where neither mask is set.
        return _mm_or_si128(_mm_and_si128(inside, low8), _mm_and_si128(top, _mm_set1_epi32(0xff)));
    }
    ptrdiff_t Vector(const float* src, uint8_t* d, ptrdiff_t n) const
    {
        ptrdiff_t i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i lo = _mm_packs_epi32(Four(_mm_loadu_ps(src + i)), Four(_mm_loadu_ps(src + i + 4)));
            const __m128i hi = _mm_packs_epi32(Four(_mm_loadu_ps(src + i + 8)), Four(_mm_loadu_ps(src + i + 12)));
            StoreU(d + i, _mm_packus_epi16(lo, hi));
        }
        return i;
    }
#endif
};

PrimitiveStatus Convert16uTo32f(const uint16_t* src, int32_t srcStep, float* dst, int32_t dstStep,
                                ImageSize size, int channels)
{
    // Relies on StatusNoError being zero: a different status counts as true and is returned before
    // a row is touched.
    if (PrimitiveStatus st = CheckImages(src, srcStep, dst, dstStep, size))
        return st;
    return ConvertImage(Convert16uTo32fOp{}, src, srcStep, dst, dstStep, size, channels);
}

PrimitiveStatus Convert32fTo16u(const float* src, int32_t srcStep, uint16_t* dst, int32_t dstStep,
                                ImageSize size, int32_t roundMode, int channels)
{
    if (PrimitiveStatus st = CheckImages(src, srcStep, dst, dstStep, size))
        return st;
    // The mode is picked once per image. 0 truncates, 1 rounds half to even, and any other value,
    // negative ones included, rounds half up; no mode is refused.
    if (roundMode == 0)
        return ConvertImage(Convert32fTo16uOp<Rounding::TowardZero>{}, src, srcStep, dst, dstStep, size, channels);
    if (roundMode == 1)
        return ConvertImage(Convert32fTo16uOp<Rounding::HalfEven>{}, src, srcStep, dst, dstStep, size, channels);
    return ConvertImage(Convert32fTo16uOp<Rounding::HalfUp>{}, src, srcStep, dst, dstStep, size, channels);
}

PrimitiveStatus ScaleDepth8uTo16u(const uint8_t* src, int32_t srcStep, uint16_t* dst, int32_t dstStep,
                                  ImageSize size, int channels, bool keepAlpha)
{
    if (PrimitiveStatus st = CheckImages(src, srcStep, dst, dstStep, size))
        return st;
    // channels is ignored on this branch, which works on four-channel pixels; the entry that sets
    // keepAlpha passes 4.
    if (keepAlpha)
        return ConvertImageKeepAlpha(ScaleDepth8uTo16uOp{}, src, srcStep, dst, dstStep, size);
    return ConvertImage(ScaleDepth8uTo16uOp{}, src, srcStep, dst, dstStep, size, channels);
}

PrimitiveStatus ScaleDepth8uTo32f(const uint8_t* src, int32_t srcStep, float* dst, int32_t dstStep,
                                  ImageSize size, float vMin, float vMax, int channels, bool keepAlpha)
{
    // A NaN bound passes this test; the results are then NaN.
    if (0.0f >= vMax - vMin)
        return StatusRangeError;
    if (PrimitiveStatus st = CheckImages(src, srcStep, dst, dstStep, size))
        return st;
    // The division is done once per image, so each element costs one multiplication and one
    // addition. For a range of 0 to 1, k is about 0.00392.
    const ScaleDepth8uTo32fOp op{(vMax - vMin) / 255.0f, vMin};
    if (keepAlpha)
        return ConvertImageKeepAlpha(op, src, srcStep, dst, dstStep, size);
    return ConvertImage(op, src, srcStep, dst, dstStep, size, channels);
}

PrimitiveStatus ScaleDepth16uTo8u(const uint16_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                  ImageSize size, int32_t hint, int channels)
{
    if (PrimitiveStatus st = CheckImages(src, srcStep, dst, dstStep, size))
        return st;
    // The two paths aren't interchangeable: input 128 gives (128 + 129) / 257 = 1 by shifts, but
    // 128 / 257 = 0.498 rounds to 0 in the float path. Every hint other than 2 takes the shifts.
    if (hint == 2)
        return ConvertImage(ScaleDepth16uTo8uFloatOp{}, src, srcStep, dst, dstStep, size, channels);
    return ConvertImage(ScaleDepth16uTo8uShiftOp{}, src, srcStep, dst, dstStep, size, channels);
}

PrimitiveStatus ScaleDepth32fTo8u(const float* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                  ImageSize size, float vMin, float vMax, int channels)
{
    // Equal or reversed bounds stop here, which also keeps the division below from dividing by
    // zero. The comparison is false for a NaN difference, so NaN bounds go on.
    if (0.0f >= vMax - vMin)
        return StatusRangeError;
    if (PrimitiveStatus st = CheckImages(src, srcStep, dst, dstStep, size))
        return st;
    const float s = 255.0f / (vMax - vMin);
    // b moves vMin to 0 and includes the rounding half. For -1 to 1, s is 127.5 and b is 127.5 +
    // 0.5 = 128, so x = 0.5 gives 63.75 + 128 = 191.75, stored as 191.
    const float b = (0.0f - s) * vMin + 0.5f;
    return ConvertImage(ScaleDepth32fTo8uOp{vMin, vMax, s, b}, src, srcStep, dst, dstStep, size, channels);
}

} // namespace

// Lay is pasted into the function names and channels becomes a constant argument; the entries of
// two layouts differ in nothing else. The 8-bit sources pass keepAlpha as false, so all channels
// are written.
#define PRIM_CONVERT_ENTRIES(Lay, channels)                                                              \
    PrimitiveStatus Convert16uTo32f##Lay##Impl(const uint16_t* src, int32_t srcStep, float* dst,        \
                                               int32_t dstStep, ImageSize size)                         \
    {                                                                                                    \
        return Convert16uTo32f(src, srcStep, dst, dstStep, size, channels);                              \
    }                                                                                                    \
    PrimitiveStatus Convert32fTo16u##Lay##Impl(const float* src, int32_t srcStep, uint16_t* dst,        \
                                               int32_t dstStep, ImageSize size, int32_t roundMode)      \
    {                                                                                                    \
        return Convert32fTo16u(src, srcStep, dst, dstStep, size, roundMode, channels);                   \
    }                                                                                                    \
    PrimitiveStatus ScaleDepth8uTo16u##Lay##Impl(const uint8_t* src, int32_t srcStep, uint16_t* dst,    \
                                                 int32_t dstStep, ImageSize size)                       \
    {                                                                                                    \
        return ScaleDepth8uTo16u(src, srcStep, dst, dstStep, size, channels, false);                     \
    }                                                                                                    \
    PrimitiveStatus ScaleDepth8uTo32f##Lay##Impl(const uint8_t* src, int32_t srcStep, float* dst,       \
                                                 int32_t dstStep, ImageSize size, float vMin,           \
                                                 float vMax)                                            \
    {                                                                                                    \
        return ScaleDepth8uTo32f(src, srcStep, dst, dstStep, size, vMin, vMax, channels, false);         \
    }                                                                                                    \
    PrimitiveStatus ScaleDepth16uTo8u##Lay##Impl(const uint16_t* src, int32_t srcStep, uint8_t* dst,    \
                                                 int32_t dstStep, ImageSize size, int32_t hint)         \
    {                                                                                                    \
        return ScaleDepth16uTo8u(src, srcStep, dst, dstStep, size, hint, channels);                      \
    }                                                                                                    \
    PrimitiveStatus ScaleDepth32fTo8u##Lay##Impl(const float* src, int32_t srcStep, uint8_t* dst,       \
                                                 int32_t dstStep, ImageSize size, float vMin,           \
                                                 float vMax)                                            \
    {                                                                                                    \
        return ScaleDepth32fTo8u(src, srcStep, dst, dstStep, size, vMin, vMax, channels);                \
    }

// Each line yields six functions, such as Convert16uTo32fC3Impl. They stand outside the unnamed
// namespace, so other translation units can link to them, unlike the shared bodies above.
PRIM_CONVERT_ENTRIES(C1, 1)
PRIM_CONVERT_ENTRIES(C3, 3)
PRIM_CONVERT_ENTRIES(C4, 4)

PrimitiveStatus ScaleDepth8uTo16uC4KeepAlphaImpl(const uint8_t* src, int32_t srcStep, uint16_t* dst,
                                                 int32_t dstStep, ImageSize size)
{
    // The last argument selects the row loop that leaves channel 3 alone, and 4 is the layout that
    // loop needs.
    return ScaleDepth8uTo16u(src, srcStep, dst, dstStep, size, 4, true);
}

PrimitiveStatus ScaleDepth8uTo32fC4KeepAlphaImpl(const uint8_t* src, int32_t srcStep, float* dst,
                                                 int32_t dstStep, ImageSize size, float vMin, float vMax)
{
    return ScaleDepth8uTo32f(src, srcStep, dst, dstStep, size, vMin, vMax, 4, true);
}

} // namespace prim::PRIM_VARIANT
