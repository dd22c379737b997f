// Copies between channel layouts, fills and channel reordering. Values move as
// bit patterns. Results equal an element-by-element copy in ascending address
// order, row after row; rows whose source and destination overlap take exactly
// that loop, the others may take block or vector paths.
#include "primitives/PixelRows.h"
#include "primitives/Variant.h"

#include <cstddef>
#include <cstring>

namespace prim::PRIM_VARIANT {
namespace {

// Element access through memcpy: pointers may be off their element alignment
// (a 16-bit row may start on an odd byte), which plain loads would not allow.
template <typename T>
inline T Load(const T* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template <typename T>
inline void Store(T* p, T v)
{
    std::memcpy(p, &v, sizeof(T));
}

// A copy layout: elements per source pixel, per destination pixel, and the
// channels moved.
template <int SrcPixel, int DstPixel, int Channels>
struct Layout
{
    // src and dst are the distances from pixel to pixel, in elements, and channels is how many are
    // moved from the start of each. Layout<1, 3, 1> writes one element to every third place; which
    // channel that is depends on the pointer the caller passes.
    static constexpr int src = SrcPixel;
    static constexpr int dst = DstPixel;
    static constexpr int channels = Channels;
};

template <typename T, class L>
void CopyRowOrdered(const T* s, T* d, ptrdiff_t width)
{
    // Without __restrict each store is visible to later loads, as an overlapping row requires.
    // Copying 10 20 30 one element up in the same buffer repeats 10, since each step reads what
    // the previous one wrote.
    for (ptrdiff_t x = 0; x < width; ++x)
        for (int c = 0; c < L::channels; ++c)
            Store(d + x * L::dst + c, Load(s + x * L::src + c));
}

template <typename T, class L>
void CopyRowDisjoint(const T* __restrict s, T* __restrict d, ptrdiff_t width)
{
    // The same steps as CopyRowOrdered, but __restrict promises that the ranges don't touch, so
    // the compiler may reorder or vectorize. With overlapping rows the behaviour would be
    // undefined; CopyRow tests for that first.
    for (ptrdiff_t x = 0; x < width; ++x)
        for (int c = 0; c < L::channels; ++c)
            Store(d + x * L::dst + c, Load(s + x * L::src + c));
}

#if defined(__SSSE3__)
// Four-to-three and three-to-four channel copies work on 16-byte groups whatever
// the element size: a group of four pixels' worth of source bytes (one, two or
// four pixels) shrinks to 12 bytes, and 12 bytes grow to a group of 16.
inline __m128i PackMask(int elementBytes)
{
    // Lists the source bytes to keep, leaving out every fourth element. For one-byte elements that
    // is 0 1 2, 4 5 6, 8 9 10, 12 13 14; for two-byte elements 0 to 5 and 8 to 13. Sizes 1, 2 and
    // 4 all give 12 bytes.
    alignas(16) int8_t m[16];
    int o = 0;
    for (int i = 0; i < 16; ++i)
        if ((i / elementBytes) % 4 != 3)
            m[o++] = static_cast<int8_t>(i);
    // An index with its top bit set makes the shuffle write zero. The last four bytes must be zero
    // because PackRow4To3 joins neighbouring groups with OR.
    while (o < 16)
        m[o++] = -1;
    return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

inline __m128i SpreadMask(int elementBytes, __m128i* keepMask)
{
    // Three elements take the next source bytes and the fourth is left as a hole. For one-byte
    // elements m is 0 1 2 -1 3 4 5 -1 and so on up to 11, and k marks just the holes.
    alignas(16) int8_t m[16];
    alignas(16) int8_t k[16];
    int i = 0;
    for (int o = 0; o < 16; ++o) {
        const bool fourth = (o / elementBytes) % 4 == 3;
        // i moves on only for bytes that are filled, so it ends at 12, the number of source bytes
        // one group uses.
        m[o] = fourth ? int8_t(-1) : static_cast<int8_t>(i++);
        k[o] = fourth ? int8_t(-1) : int8_t(0);
    }
    *keepMask = _mm_load_si128(reinterpret_cast<const __m128i*>(k));
    return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

// 64 source bytes to 48 destination bytes per step; returns the bytes done.
inline size_t PackRow4To3(const uint8_t* s, uint8_t* d, size_t srcBytes, int elementBytes)
{
    const __m128i m = PackMask(elementBytes);
    size_t done = 0;
    // Runs only while 64 whole source bytes remain and writes exactly 48, so neither row is passed
    // at its end. 64 bytes are 16, 8 or 4 whole pixels, so a step never splits one.
    for (; done + 64 <= srcBytes; done += 64, s += 64, d += 48) {
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), m);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), m);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)), m);
        const __m128i e = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48)), m);
        // Each shuffled group holds 12 bytes followed by 4 zeros. The stores take all of a with 4
        // bytes of b, then the other 8 of b with 8 of c, then the last 4 of c with all of e.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16),
                         _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32),
                         _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(e, 4)));
    }
    return done;
}

// 48 source bytes to 64 destination bytes per step, keeping the destination's
// fourth channel; returns the source bytes done.
inline size_t SpreadRow3To4(const uint8_t* s, uint8_t* d, size_t srcBytes, int elementBytes)
{
    __m128i keep;
    const __m128i m = SpreadMask(elementBytes, &keep);
    size_t done = 0;
    for (; done + 48 <= srcBytes; done += 48, s += 48, d += 64) {
        const __m128i in0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i in1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i in2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        // The four groups start at source bytes 0, 12, 24 and 36. Each has its 12 useful bytes at
        // the bottom; the mask doesn't pick what lies above them.
        const __m128i g[4] = {in0, _mm_alignr_epi8(in1, in0, 12), _mm_alignr_epi8(in2, in1, 8),
                              _mm_srli_si128(in2, 4)};
        for (int i = 0; i < 4; ++i) {
            __m128i* out = reinterpret_cast<__m128i*>(d + 16 * i);
            // The old destination is read first because the store covers all 16 bytes. The shuffle
            // leaves zeros in the fourth channel, so the OR puts its old bytes back; the channel
            // is rewritten with the value it had, not skipped.
            const __m128i kept = _mm_and_si128(_mm_loadu_si128(out), keep);
            _mm_storeu_si128(out, _mm_or_si128(_mm_shuffle_epi8(g[i], m), kept));
        }
    }
    return done;
}
#endif

// One row without overlap: block or vector paths where they exist.
template <typename T, class L>
void CopyRowFast(const T* s, T* d, ptrdiff_t width)
{
    // When every element of both pixels is moved, the row has no gaps and can go as one block.
    // memcpy needs separate ranges, which CopyRow has checked.
    if constexpr (L::src == L::dst && L::src == L::channels) {
        std::memcpy(d, s, size_t(width) * L::src * sizeof(T));
        return;
    } else {
        ptrdiff_t done = 0;
#if defined(__SSSE3__)
        // The helper returns source bytes, and the division turns them into pixels. For 100
        // one-byte pixels it gets 400 bytes, does six steps of 64 and reports 384, so done is 96
        // and 4 pixels remain.
        if constexpr (L::src == 4 && L::dst == 3 && L::channels == 3)
            done = PackRow4To3(reinterpret_cast<const uint8_t*>(s), reinterpret_cast<uint8_t*>(d),
                               size_t(width) * 4 * sizeof(T), sizeof(T)) / (4 * sizeof(T));
        // Source pixels have three elements here: 100 float pixels are 1200 bytes, exactly 25
        // steps of 48, and nothing remains.
        if constexpr (L::src == 3 && L::dst == 4 && L::channels == 3)
            done = SpreadRow3To4(reinterpret_cast<const uint8_t*>(s), reinterpret_cast<uint8_t*>(d),
                                 size_t(width) * 3 * sizeof(T), sizeof(T)) / (3 * sizeof(T));
#endif
        // Finishes the pixels a vector step left, or copies the whole row where no such step
        // applies and done is 0. done counts pixels, so each pointer advances by its own stride.
        CopyRowDisjoint<T, L>(s + done * L::src, d + done * L::dst, width - done);
    }
}

// One row: where source and destination overlap, exactly the ordered loop.
template <typename T, class L>
void CopyRow(const T* s, T* d, ptrdiff_t width)
{
    // The extents count full pixels, also channels the layout skips, so rows may be called
    // overlapping although no moved element is shared. That costs speed but not correctness, since
    // the ordered loop suits every row.
    if (RangesOverlap(s, size_t(width) * L::src * sizeof(T), d, size_t(width) * L::dst * sizeof(T)))
        CopyRowOrdered<T, L>(s, d, width);
    else
        CopyRowFast<T, L>(s, d, width);
}

template <typename T, class L>
PrimitiveStatus CopyLayout(const T* src, int32_t srcStep, T* dst, int32_t dstStep, ImageSize size)
{
    // Only pointers and size are tested here; the steps go to ForEachPixelRow as given.
    if (!src || !dst)
        return StatusNullPointerError;
    if (size.width < 1 || size.height < 1)
        return StatusSizeError;
    ForEachPixelRow<L::src, L::dst>(src, srcStep, dst, dstStep, size.width, size.height,
                                    [](const T* s, T* d, ptrdiff_t width) { CopyRow<T, L>(s, d, width); });
    return StatusNoError;
}

using C1 = Layout<1, 1, 1>;
using C3 = Layout<3, 3, 3>;
using C4 = Layout<4, 4, 4>;
using C4ToC3 = Layout<4, 3, 3>;
using C3ToC4 = Layout<3, 4, 3>;
using C1ToC3Channel = Layout<1, 3, 1>;
using C1ToC4Channel = Layout<1, 4, 1>;
using C4ChannelToC1 = Layout<4, 1, 1>;

template <typename T, int Channels>
PrimitiveStatus FillLayout(const T* value, T* dst, int32_t dstStep, ImageSize size)
{
    if (!dst || !value)
        return StatusNullPointerError;
    if (size.width < 1 || size.height < 1)
        return StatusSizeError;
    // The pixel is copied before the first write, so value may point into the image being filled.
    // It also keeps the promise of __restrict below, since the loop reads nothing through value.
    T pixel[Channels];
    for (int c = 0; c < Channels; ++c)
        pixel[c] = Load(value + c);
    for (int32_t y = 0; y < size.height; ++y) {
        T* __restrict d = RowAt(dst, dstStep, y);
        for (ptrdiff_t x = 0; x < size.width; ++x)
            for (int c = 0; c < Channels; ++c)
                Store(d + x * Channels + c, pixel[c]);
    }
    return StatusNoError;
}

// One row of channel reordering: channels 0 to 2 of each destination pixel
// from channels o[0], o[1], o[2] of the source pixel.
template <typename T, int Pixel>
void SwapRow(const T* s, T* d, ptrdiff_t width, int o0, int o1, int o2)
{
    // Source and destination pixels have the same number of elements here, so one length serves
    // both ranges.
    const size_t bytes = size_t(width) * Pixel * sizeof(T);
    if (RangesOverlap(s, bytes, d, bytes)) {
        // Each read just before its own write: in place, a channel written
        // earlier in the pixel is read with its new value.
        for (ptrdiff_t x = 0; x < width; ++x) {
            const T* sp = s + x * Pixel;
            T* dp = d + x * Pixel;
            // With order 2, 1, 0 in place, the pixel 1 2 3 becomes 3 2 3, because the third store
            // reads channel 0 after the first has changed it; separate rows give 3 2 1. Loading
            // all three first would change the in-place result.
            Store(dp, Load(sp + o0));
            Store(dp + 1, Load(sp + o1));
            Store(dp + 2, Load(sp + o2));
        }
        return;
    }
    // The __restrict pointers are made only after the overlap test; declaring the parameters that
    // way would break the promise in the branch above.
    const T* __restrict sr = s;
    T* __restrict dr = d;
    for (ptrdiff_t x = 0; x < width; ++x) {
        const T a = Load(sr + x * Pixel + o0), b = Load(sr + x * Pixel + o1), c = Load(sr + x * Pixel + o2);
        Store(dr + x * Pixel, a);
        Store(dr + x * Pixel + 1, b);
        Store(dr + x * Pixel + 2, c);
    }
}

template <typename T, int Pixel>
PrimitiveStatus SwapLayout(const T* src, int32_t srcStep, T* dst, int32_t dstStep, ImageSize size,
                           const int32_t* order)
{
    if (!src || !dst || !order)
        return StatusNullPointerError;
    if (size.width < 1 || size.height < 1)
        return StatusSizeError;
    if (srcStep < 1 || dstStep < 1)
        return StatusStepError;
    // Only channels 0 to 2 may be named, so a fourth channel can't be moved into the others.
    // Repeats are accepted: 0, 0, 0 copies channel 0 into all three. A bad entry is refused before
    // any row is written.
    for (int c = 0; c < 3; ++c)
        if (order[c] < 0 || order[c] > 2)
            return StatusChannelOrderError;
    // Read once into locals, so the caller's array isn't consulted again while rows are being
    // written.
    const int o0 = order[0], o1 = order[1], o2 = order[2];
    ForEachPixelRow<Pixel, Pixel>(src, srcStep, dst, dstStep, size.width, size.height,
                                  [&](const T* s, T* d, ptrdiff_t width) {
                                      SwapRow<T, Pixel>(s, d, width, o0, o1, o2);
                                  });
    return StatusNoError;
}

} // namespace

// 8-bit and float copies.
#define PRIM_COPY_BODY(Type, T, Lay)                                                             \
    PrimitiveStatus CopyImage##Type##Lay##Impl(const T* src, int32_t srcStep, T* dst,           \
                                               int32_t dstStep, ImageSize size)                \
    {                                                                                            \
        return CopyLayout<T, Lay>(src, srcStep, dst, dstStep, size);                             \
    }
// One use defines the eight layouts for one element type. Lay is both the name suffix and the
// Layout alias given to CopyLayout, so a new layout needs an alias of the same name above.
#define PRIM_COPY_ALL(Type, T)                                                                   \
    PRIM_COPY_BODY(Type, T, C1)                                                                  \
    PRIM_COPY_BODY(Type, T, C3)                                                                  \
    PRIM_COPY_BODY(Type, T, C4)                                                                  \
    PRIM_COPY_BODY(Type, T, C4ToC3)                                                              \
    PRIM_COPY_BODY(Type, T, C3ToC4)                                                              \
    PRIM_COPY_BODY(Type, T, C1ToC3Channel)                                                       \
    PRIM_COPY_BODY(Type, T, C1ToC4Channel)                                                       \
    PRIM_COPY_BODY(Type, T, C4ChannelToC1)

// Gives names such as CopyImage8uC4ToC3Impl and CopyImage32fC1Impl, all outside the unnamed
// namespace.
PRIM_COPY_ALL(8u, uint8_t)
PRIM_COPY_ALL(32f, float)

// Every 16-bit copy runs the 16-bit signed bodies: the bits are moved alike.
PRIM_COPY_BODY(16s, int16_t, C1)
namespace {
// These bodies serve the unsigned wrappers below, must be defined before them, and are local to
// this translation unit; the C1 body above has external linkage.
PRIM_COPY_BODY(16s, int16_t, C3)
PRIM_COPY_BODY(16s, int16_t, C4)
PRIM_COPY_BODY(16s, int16_t, C4ToC3)
PRIM_COPY_BODY(16s, int16_t, C3ToC4)
PRIM_COPY_BODY(16s, int16_t, C1ToC3Channel)
PRIM_COPY_BODY(16s, int16_t, C1ToC4Channel)
PRIM_COPY_BODY(16s, int16_t, C4ChannelToC1)
} // namespace

// The casts change only the signedness of the element type, which the aliasing rules permit, and
// sizes and steps need no adjustment.
#define PRIM_COPY_16U(Lay)                                                                       \
    PrimitiveStatus CopyImage16u##Lay##Impl(const uint16_t* src, int32_t srcStep, uint16_t* dst, \
                                            int32_t dstStep, ImageSize size)                    \
    {                                                                                            \
        return CopyImage16s##Lay##Impl(reinterpret_cast<const int16_t*>(src), srcStep,           \
                                       reinterpret_cast<int16_t*>(dst), dstStep, size);          \
    }
PRIM_COPY_16U(C1)
PRIM_COPY_16U(C3)
PRIM_COPY_16U(C4)
PRIM_COPY_16U(C4ToC3)
PRIM_COPY_16U(C3ToC4)
PRIM_COPY_16U(C1ToC3Channel)
PRIM_COPY_16U(C1ToC4Channel)
PRIM_COPY_16U(C4ChannelToC1)

// Fills.
PrimitiveStatus SetImage8uC4Impl(const uint8_t* value, uint8_t* dst, int32_t dstStep, ImageSize size)
{
    // value must point to four readable elements, one per channel; the fill writes the fourth
    // channel as well.
    return FillLayout<uint8_t, 4>(value, dst, dstStep, size);
}

namespace {
PrimitiveStatus SetImage16sC4Impl(const int16_t* value, int16_t* dst, int32_t dstStep, ImageSize size)
{
    return FillLayout<int16_t, 4>(value, dst, dstStep, size);
}
} // namespace

PrimitiveStatus SetImage16uC4Impl(const uint16_t* value, uint16_t* dst, int32_t dstStep, ImageSize size)
{
    // A null pointer stays null through the casts, so the tests in FillLayout still catch it.
    return SetImage16sC4Impl(reinterpret_cast<const int16_t*>(value), reinterpret_cast<int16_t*>(dst),
                             dstStep, size);
}

PrimitiveStatus SetImage32fC4Impl(const float* value, float* dst, int32_t dstStep, ImageSize size)
{
    return FillLayout<float, 4>(value, dst, dstStep, size);
}

PrimitiveStatus SetImage8uC1Impl(uint8_t value, uint8_t* dst, int32_t dstStep, ImageSize size)
{
    // value is a parameter, so its address is never null and only dst can cause the pointer error.
    return FillLayout<uint8_t, 1>(&value, dst, dstStep, size);
}

PrimitiveStatus SetImage16uC1Impl(uint16_t value, uint16_t* dst, int32_t dstStep, ImageSize size)
{
    return FillLayout<uint16_t, 1>(&value, dst, dstStep, size);
}

// Channel reordering; the float bodies move 32-bit words.
PrimitiveStatus SwapChannels8uC3Impl(const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                     int32_t dstStep, ImageSize size, const int32_t* order)
{
    return SwapLayout<uint8_t, 3>(src, srcStep, dst, dstStep, size, order);
}
PrimitiveStatus SwapChannels8uC4KeepAlphaImpl(const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                              int32_t dstStep, ImageSize size, const int32_t* order)
{
    // Three channels of a four-element pixel are written: in a separate destination the fourth
    // keeps the destination's value, not the source's.
    return SwapLayout<uint8_t, 4>(src, srcStep, dst, dstStep, size, order);
}
PrimitiveStatus SwapChannels16uC3Impl(const uint16_t* src, int32_t srcStep, uint16_t* dst,
                                      int32_t dstStep, ImageSize size, const int32_t* order)
{
    return SwapLayout<uint16_t, 3>(src, srcStep, dst, dstStep, size, order);
}
PrimitiveStatus SwapChannels16uC4KeepAlphaImpl(const uint16_t* src, int32_t srcStep, uint16_t* dst,
                                               int32_t dstStep, ImageSize size, const int32_t* order)
{
    return SwapLayout<uint16_t, 4>(src, srcStep, dst, dstStep, size, order);
}

namespace {
PrimitiveStatus SwapChannels32sC3Impl(const Word32* src, int32_t srcStep, Word32* dst,
                                      int32_t dstStep, ImageSize size, const int32_t* order)
{
    // Word32 has to be as wide as float, because the float entries below pass their pointers and
    // steps on unchanged.
    return SwapLayout<Word32, 3>(src, srcStep, dst, dstStep, size, order);
}
PrimitiveStatus SwapChannels32sC4KeepAlphaImpl(const Word32* src, int32_t srcStep, Word32* dst,
                                               int32_t dstStep, ImageSize size, const int32_t* order)
{
    return SwapLayout<Word32, 4>(src, srcStep, dst, dstStep, size, order);
}
} // namespace

PrimitiveStatus SwapChannels32fC3Impl(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                                      ImageSize size, const int32_t* order)
{
    // No arithmetic is done on the values, so NaN patterns and signed zeros arrive unaltered. The
    // argument tests are left to SwapLayout.
    return SwapChannels32sC3Impl(reinterpret_cast<const Word32*>(src), srcStep,
                                 reinterpret_cast<Word32*>(dst), dstStep, size, order);
}
PrimitiveStatus SwapChannels32fC4KeepAlphaImpl(const float* src, int32_t srcStep, float* dst,
                                               int32_t dstStep, ImageSize size, const int32_t* order)
{
    return SwapChannels32sC4KeepAlphaImpl(reinterpret_cast<const Word32*>(src), srcStep,
                                          reinterpret_cast<Word32*>(dst), dstStep, size, order);
}

} // namespace prim::PRIM_VARIANT
