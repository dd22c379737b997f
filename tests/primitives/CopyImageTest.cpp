/*
 * Checks the image copy, fill, channel swap and vector copy functions against bytes that are
 * either written out by hand or worked out by plain loops. The copy functions share one table of
 * layouts: Wrap gives them a common untyped signature, CopyCases lists them, and ReferenceCopy
 * computes the expected result from the same table entry. Image calls run inside a callback handed
 * to ForEachVariant or ExpectSameBytesInEveryVariant, and destinations that get written are built
 * afresh inside that callback so that one run cannot feed the next. Whole buffers are usually
 * compared, so a stray write into padding or an untouched channel fails as well as a wrong pixel.
 */
#include "VariantHelpers.h"
#include "primitives/Primitives.h"
#include "primitives/VectorCopy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// A copy entry with its layout, for the table-driven tests.
struct CopyCase
{
    // Shown through SCOPED_TRACE, so a failure inside the shared loops tells which function it
    // belongs to.
    const char* name;
    int elementBytes;
    // Pixel sizes are counted in elements, not bytes, while channels is how many elements are
    // moved per pixel. C3ToC4 has 3, 4 and 3: the destination advances by four elements but only
    // three are written.
    int srcPixel, dstPixel, channels;
    // The two int32_t arguments are row steps in bytes, following the source and the destination
    // pointer respectively.
    std::function<PrimitiveStatus(const void*, int32_t, void*, int32_t, ImageSize)> call;
};

// T must be given explicitly because it appears only in the casts; F is deduced from the function
// passed. The T here has to match the element type of that function, as the void pointers carry no
// type to check against.
template <typename T, typename F>
std::function<PrimitiveStatus(const void*, int32_t, void*, int32_t, ImageSize)> Wrap(F f)
{
    return [f](const void* s, int32_t ss, void* d, int32_t ds, ImageSize sz) {
        return f(static_cast<const T*>(s), ss, static_cast<T*>(d), ds, sz);
    };
}

// Token pasting builds the function names, so 8u with C4ToC3 becomes CopyImage8uC4ToC3. The
// numbers are element bytes, source pixel, destination pixel and channels. The last entry has no
// trailing comma; the place of use supplies it.
#define COPY_CASES(Type, T, bytes)                                                                 \
    {"CopyImage" #Type "C1", bytes, 1, 1, 1, Wrap<T>(CopyImage##Type##C1)},                        \
        {"CopyImage" #Type "C3", bytes, 3, 3, 3, Wrap<T>(CopyImage##Type##C3)},                    \
        {"CopyImage" #Type "C4", bytes, 4, 4, 4, Wrap<T>(CopyImage##Type##C4)},                    \
        {"CopyImage" #Type "C4ToC3", bytes, 4, 3, 3, Wrap<T>(CopyImage##Type##C4ToC3)},            \
        {"CopyImage" #Type "C3ToC4", bytes, 3, 4, 3, Wrap<T>(CopyImage##Type##C3ToC4)},            \
        {"CopyImage" #Type "C1ToC3Channel", bytes, 1, 3, 1, Wrap<T>(CopyImage##Type##C1ToC3Channel)}, \
        {"CopyImage" #Type "C1ToC4Channel", bytes, 1, 4, 1, Wrap<T>(CopyImage##Type##C1ToC4Channel)}, \
        {"CopyImage" #Type "C4ChannelToC1", bytes, 4, 1, 1, Wrap<T>(CopyImage##Type##C4ChannelToC1)}

// The table is built on the first call and shared by the tests that loop over it. A new layout
// added here is picked up by both the reference comparison and the argument checks.
const std::vector<CopyCase>& CopyCases()
{
    static const std::vector<CopyCase> cases = {
        COPY_CASES(8u, uint8_t, 1),
        COPY_CASES(16u, uint16_t, 2),
        COPY_CASES(32f, float, 4),
        {"CopyImage16sC1", 2, 1, 1, 1, Wrap<int16_t>(CopyImage16sC1)},
    };
    return cases;
}

// Reference: element by element, ascending, row after row, on bytes.
void ReferenceCopy(const CopyCase& c, const uint8_t* src, int32_t srcStep, uint8_t* dst,
                   int32_t dstStep, ImageSize size)
{
    // Offsets are computed in bytes because a step need not be a multiple of the element size. For
    // CopyImage16uC4ToC3, pixel 2 channel 1 is read at (2 * 4 + 1) * 2 = 18 and written at (2 * 3
    // + 1) * 2 = 14 within its row.
    const int e = c.elementBytes;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            for (int ch = 0; ch < c.channels; ++ch)
                std::memmove(dst + ptrdiff_t(y) * dstStep + (ptrdiff_t(x) * c.dstPixel + ch) * e,
                             src + ptrdiff_t(y) * srcStep + (ptrdiff_t(x) * c.srcPixel + ch) * e, e);
}

TEST(CopyImageTest, EveryLayoutEqualsTheReferenceInEveryVariant)
{
    // A fixed seed repeats the same sizes, steps and contents on every run, so a failing trial can
    // be reproduced.
    std::mt19937 rng(7);
    for (const CopyCase& c : CopyCases()) {
        SCOPED_TRACE(c.name);
        for (int trial = 0; trial < 12; ++trial) {
            // Widths run from 1 to 70 and heights from 1 to 9, so very short rows are covered as
            // well as longer ones, and the size is never empty.
            const ImageSize size{1 + int(rng() % 70), 1 + int(rng() % 9)};
            // Padded steps, odd offsets (channel layouts point into a pixel).
            const int32_t srcStep = size.width * c.srcPixel * c.elementBytes + int(rng() % 40);
            // For width 10 in CopyImage16uC3ToC4 the rows hold 60 source bytes and 80 destination
            // bytes, each followed by 0 to 39 bytes of padding. Odd padding leaves later rows of
            // 16-bit and float images unaligned.
            const int32_t dstStep = size.width * c.dstPixel * c.elementBytes + int(rng() % 40);
            const int srcOffset = int(rng() % 16), dstOffset = int(rng() % 16);
            const size_t srcBytes = size_t(srcStep) * size.height + srcOffset + 64;
            // The 64 extra bytes hold random data that is also part of the comparison, so a write
            // running a little past the last row shows up as a difference instead of leaving the
            // buffer.
            const size_t dstBytes = size_t(dstStep) * size.height + dstOffset + 64;
            const std::vector<uint8_t> src = RandomBytes(srcBytes, rng());
            const std::vector<uint8_t> dstInit = RandomBytes(dstBytes, rng());
            // Starting from the same random bytes as the real destination makes padding, offset
            // bytes and skipped channels count in the comparison.
            std::vector<uint8_t> expected = dstInit;
            ReferenceCopy(c, src.data() + srcOffset, srcStep, expected.data() + dstOffset, dstStep, size);
            ExpectSameBytesInEveryVariant([&](int) {
                std::vector<uint8_t> dst = dstInit;
                // EXPECT is used rather than ASSERT because this lambda returns a value, and a
                // failing ASSERT leaves its function with a plain return.
                EXPECT_EQ(c.call(src.data() + srcOffset, srcStep, dst.data() + dstOffset, dstStep, size),
                              StatusNoError);
                EXPECT_TRUE(dst == expected) << size.width << "x" << size.height;
                return dst;
            });
        }
        // Rows packed without gaps (taken as one long row), large enough for
        // the vector paths.
        const ImageSize big{301, 5};
        // With no padding, the step equals the row's byte length. For CopyImage32fC4 that is 301 *
        // 4 * 4 = 4816 bytes per row, and the five rows are contiguous.
        const int32_t srcStep = big.width * c.srcPixel * c.elementBytes;
        const int32_t dstStep = big.width * c.dstPixel * c.elementBytes;
        const std::vector<uint8_t> src = RandomBytes(size_t(srcStep) * big.height, 3);
        const std::vector<uint8_t> dstInit = RandomBytes(size_t(dstStep) * big.height, 4);
        std::vector<uint8_t> expected = dstInit;
        ReferenceCopy(c, src.data(), srcStep, expected.data(), dstStep, big);
        ForEachVariant([&](int) {
            std::vector<uint8_t> dst = dstInit;
            EXPECT_EQ(c.call(src.data(), srcStep, dst.data(), dstStep, big), StatusNoError);
            EXPECT_TRUE(dst == expected);
        });
    }
}

TEST(CopyImageTest, ChecksNullBeforeSizeAndWritesNothing)
{
    for (const CopyCase& c : CopyCases()) {
        SCOPED_TRACE(c.name);
        uint8_t buf[64] = {};
        uint8_t out[64];
        std::memset(out, 0x5a, sizeof out);
        ForEachVariant([&](int) {
            // Both the source pointer and the width are invalid here, so the expected status fixes
            // the order: null is reported ahead of a bad size.
            EXPECT_EQ(c.call(nullptr, 4, out, 4, ImageSize{0, 1}), StatusNullPointerError);
            EXPECT_EQ(c.call(buf, 4, nullptr, 4, ImageSize{1, 1}), StatusNullPointerError);
            EXPECT_EQ(c.call(buf, 4, out, 4, ImageSize{0, 1}), StatusSizeError);
            EXPECT_EQ(c.call(buf, 4, out, 4, ImageSize{1, -1}), StatusSizeError);
            for (uint8_t b : out)
                EXPECT_EQ(b, 0x5a);
        });
    }
}

TEST(CopyImageTest, ChannelLayoutsWriteOnlyTheirChannels)
{
    ForEachVariant([](int) {
        // C3ToC4 never writes channel 3.
        uint8_t src8[6] = {1, 2, 3, 4, 5, 6};
        // The 255 filler differs from every source value, so a fourth channel that was written
        // would be noticed.
        uint8_t dst8[8];
        std::memset(dst8, 255, 8);
        ASSERT_EQ(CopyImage8uC3ToC4(src8, 6, dst8, 8, ImageSize{2, 1}), StatusNoError);
        const uint8_t want8[8] = {1, 2, 3, 255, 4, 5, 6, 255};
        EXPECT_EQ(std::memcmp(dst8, want8, 8), 0);

        // C1ToC3Channel at channel 1.
        uint8_t row[9];
        std::memset(row, 0, 9);
        const uint8_t ones[3] = {7, 8, 9};
        ASSERT_EQ(CopyImage8uC1ToC3Channel(ones, 3, row + 1, 9, ImageSize{3, 1}), StatusNoError);
        const uint8_t wantRow[9] = {0, 7, 0, 0, 8, 0, 0, 9, 0};
        EXPECT_EQ(std::memcmp(row, wantRow, 9), 0);

        // C1ToC4Channel into the alpha channel (6 bytes into a 16-bit pixel).
        uint16_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        const uint16_t alpha[2] = {100, 200};
        // The step of 16 bytes is two pixels of four 16-bit elements. The values land in elements
        // 3 and 7, replacing 4 and 8.
        ASSERT_EQ(CopyImage16uC1ToC4Channel(alpha, 4, reinterpret_cast<uint16_t*>(
                                                          reinterpret_cast<uint8_t*>(px) + 6),
                                            16, ImageSize{2, 1}),
                  StatusNoError);
        const uint16_t wantPx[8] = {1, 2, 3, 100, 5, 6, 7, 200};
        EXPECT_EQ(std::memcmp(px, wantPx, 16), 0);

        // C4ChannelToC1 from the alpha channel.
        uint16_t extracted[2] = {};
        ASSERT_EQ(CopyImage16uC4ChannelToC1(
                      reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(wantPx) + 6),
                      16, extracted, 4, ImageSize{2, 1}),
                  StatusNoError);
        EXPECT_EQ(extracted[0], 100);
        EXPECT_EQ(extracted[1], 200);
    });
}

TEST(CopyImageTest, OverlappingRowCopiesAscending)
{
    ForEachVariant([](int) {
        // Source and destination are one byte apart, so each read must see the byte just written
        // and the leading 1 spreads to all nine places. A copy that buffered the row, as memmove
        // does in effect, would give 1, 1, 2, 3 and so on, and fail.
        uint8_t bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 0};
        ASSERT_EQ(CopyImage8uC1(bytes, 9, bytes + 1, 9, ImageSize{8, 1}), StatusNoError);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(bytes[i], 1) << i;

        // Long overlapping row (beyond the block sizes) and a four-to-three copy
        // onto itself.
        std::vector<uint8_t> v(400);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = uint8_t(i);
        // The expected bytes come from the same ascending loop run in place. Writes at 3x + c
        // never get ahead of reads at 4x + c, so no source byte is lost: pixel 1 moves from bytes
        // 4 to 6 down to bytes 3 to 5. Bytes 300 to 399 must keep their values.
        std::vector<uint8_t> expected = v;
        for (int x = 0; x < 100; ++x)
            for (int c = 0; c < 3; ++c)
                expected[size_t(x) * 3 + c] = expected[size_t(x) * 4 + c];
        ASSERT_EQ(CopyImage8uC4ToC3(v.data(), 400, v.data(), 300, ImageSize{100, 1}), StatusNoError);
        EXPECT_TRUE(v == expected);
    });
}

TEST(CopyImageTest, FloatsMoveAsBitPatternsAndAnyStepIsAccepted)
{
    ForEachVariant([](int) {
        const float src[4] = {std::numeric_limits<float>::quiet_NaN(), -0.0f,
                              std::numeric_limits<float>::denorm_min(), -INFINITY};
        float dst[4] = {};
        ASSERT_EQ(CopyImage32fC1(src, 16, dst, 16, ImageSize{4, 1}), StatusNoError);
        // Compared as bytes because NaN is unequal to itself and -0.0f equals 0.0f, so a float
        // comparison would reject a correct NaN and miss a lost sign.
        EXPECT_EQ(std::memcmp(src, dst, 16), 0);

        // Step 0: every row lands on the same row; the last one wins.
        const uint8_t rows[6] = {1, 2, 3, 4, 5, 6};
        uint8_t one[2] = {};
        ASSERT_EQ(CopyImage8uC1(rows, 2, one, 0, ImageSize{2, 3}), StatusNoError);
        EXPECT_EQ(one[0], 5);
        EXPECT_EQ(one[1], 6);
        // Negative steps: rows go upward in memory.
        uint8_t up[6] = {};
        // The pointer names the first row, which here is the last in memory: row 0 goes to bytes 4
        // and 5, row 1 to 2 and 3, row 2 to 0 and 1.
        ASSERT_EQ(CopyImage8uC1(rows, 2, up + 4, -2, ImageSize{2, 3}), StatusNoError);
        const uint8_t wantUp[6] = {5, 6, 3, 4, 1, 2};
        EXPECT_EQ(std::memcmp(up, wantUp, 6), 0);
    });
}

TEST(SetImageTest, FillsTheRegionOnly)
{
    ForEachVariant([](int) {
        // 3 x 2 float pixels in rows of 5 pixels: the gap stays untouched.
        std::vector<float> img(5 * 4 * 2, -7.0f);
        const float value[4] = {1, 2, 3, 4};
        ASSERT_EQ(SetImage32fC4(value, img.data(), 5 * 16, ImageSize{3, 2}), StatusNoError);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(img[size_t(y) * 20 + x * 4 + c], x < 3 ? value[c] : -7.0f);

        std::vector<uint8_t> b(40 * 3, 9);
        const uint8_t v8[4] = {10, 20, 30, 40};
        // Starting at byte 1 shifts the pattern off any alignment. Seven pixels of four bytes fill
        // bytes 1 to 28 of each 40-byte row, and the rest must remain 9.
        ASSERT_EQ(SetImage8uC4(v8, b.data() + 1, 40, ImageSize{7, 3}), StatusNoError);
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < 40; ++i) {
                const int rel = i - 1;
                const uint8_t want = (rel >= 0 && rel < 28) ? v8[rel % 4] : 9;
                EXPECT_EQ(b[size_t(y) * 40 + i], want);
            }

        std::vector<uint16_t> w(16, 1);
        const uint16_t v16[4] = {500, 600, 700, 65535};
        // The 16-byte step is exactly two pixels of eight bytes, so the rows are packed and the
        // pattern runs unbroken through all 16 elements.
        ASSERT_EQ(SetImage16uC4(v16, w.data(), 16, ImageSize{2, 2}), StatusNoError);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(w[i], v16[i % 4]);

        EXPECT_EQ(SetImage8uC4(nullptr, b.data(), 40, ImageSize{0, 0}), StatusNullPointerError);
        EXPECT_EQ(SetImage8uC4(v8, nullptr, 40, ImageSize{1, 1}), StatusNullPointerError);
        EXPECT_EQ(SetImage16uC4(v16, w.data(), 32, ImageSize{1, 0}), StatusSizeError);
    });
}

TEST(SwapChannelsTest, OrdersInPlaceAndBetweenImages)
{
    ForEachVariant([](int) {
        // Entry c of an order names the source channel that is written to destination channel c.
        // Repeats are allowed, so spread copies channel 0 into all three.
        const int32_t reverse[3] = {2, 1, 0};
        const int32_t spread[3] = {0, 0, 0};
        const uint8_t src[3] = {10, 20, 30};
        uint8_t dst[3] = {};
        ASSERT_EQ(SwapChannels8uC3(src, 3, dst, 3, ImageSize{1, 1}, reverse), StatusNoError);
        EXPECT_EQ(dst[0], 30);
        EXPECT_EQ(dst[1], 20);
        EXPECT_EQ(dst[2], 10);

        uint8_t inPlace[3] = {10, 20, 30};
        ASSERT_EQ(SwapChannels8uC3(inPlace, 3, inPlace, 3, ImageSize{1, 1}, reverse), StatusNoError);
        EXPECT_EQ(inPlace[0], 30);
        EXPECT_EQ(inPlace[1], 20);
        // In place, channels are written in ascending order and read from the live pixel. Channel
        // 0 has already become 30 when channel 2 reads it, so the result is 30, 20, 30 and not a
        // true reversal.
        EXPECT_EQ(inPlace[2], 30);

        uint8_t grey[3] = {10, 20, 30};
        ASSERT_EQ(SwapChannels8uC3(grey, 3, grey, 3, ImageSize{1, 1}, spread), StatusNoError);
        EXPECT_EQ(grey[1], 10);
        EXPECT_EQ(grey[2], 10);

        // Keep-alpha layouts never touch channel 3.
        uint16_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        uint16_t out[8] = {0, 0, 0, 111, 0, 0, 0, 222};
        ASSERT_EQ(SwapChannels16uC4KeepAlpha(px, 16, out, 16, ImageSize{2, 1}, reverse), StatusNoError);
        const uint16_t want[8] = {3, 2, 1, 111, 7, 6, 5, 222};
        EXPECT_EQ(std::memcmp(out, want, 16), 0);

        // Floats move as bit patterns.
        const float f[3] = {std::numeric_limits<float>::quiet_NaN(), -0.0f, 1.5f};
        float g[3] = {};
        ASSERT_EQ(SwapChannels32fC3(f, 12, g, 12, ImageSize{1, 1}, reverse), StatusNoError);
        EXPECT_EQ(std::memcmp(&g[2], &f[0], 4), 0);
        EXPECT_EQ(std::memcmp(&g[1], &f[1], 4), 0);
    });
}

TEST(SwapChannelsTest, RandomImagesEqualTheReference)
{
    std::mt19937 rng(11);
    for (int trial = 0; trial < 20; ++trial) {
        const ImageSize size{1 + int(rng() % 60), 1 + int(rng() % 6)};
        const int32_t order[3] = {int32_t(rng() % 3), int32_t(rng() % 3), int32_t(rng() % 3)};
        // Both steps leave room for four-byte pixels, so the same buffers serve the C3 and the C4
        // call. The C3 rows then end with a gap of at least width + 1 bytes that must stay as it
        // was.
        const int32_t srcStep = size.width * 4 + int(rng() % 9) + 1;
        const int32_t dstStep = size.width * 4 + int(rng() % 9) + 1;
        const std::vector<uint8_t> src = RandomBytes(size_t(srcStep) * size.height, rng());
        const std::vector<uint8_t> init = RandomBytes(size_t(dstStep) * size.height, rng());
        // Copies of the initial bytes, so the fourth channel and the row gaps are expected to be
        // unchanged.
        std::vector<uint8_t> want3 = init, want4 = init;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    want3[size_t(y) * dstStep + x * 3 + c] = src[size_t(y) * srcStep + x * 3 + order[c]];
                    want4[size_t(y) * dstStep + x * 4 + c] = src[size_t(y) * srcStep + x * 4 + order[c]];
                }
        ForEachVariant([&](int) {
            std::vector<uint8_t> d3 = init, d4 = init;
            ASSERT_EQ(SwapChannels8uC3(src.data(), srcStep, d3.data(), dstStep, size, order), StatusNoError);
            ASSERT_EQ(SwapChannels8uC4KeepAlpha(src.data(), srcStep, d4.data(), dstStep, size, order),
                      StatusNoError);
            EXPECT_TRUE(d3 == want3);
            EXPECT_TRUE(d4 == want4);
        });
    }
}

TEST(SwapChannelsTest, CheckOrder)
{
    ForEachVariant([](int) {
        uint8_t px[3] = {1, 2, 3};
        const int32_t ok[3] = {0, 1, 2}, bad1[3] = {0, 1, 3}, bad2[3] = {-1, 1, 2};
        EXPECT_EQ(SwapChannels8uC3(nullptr, 3, px, 3, ImageSize{0, 1}, ok), StatusNullPointerError);
        EXPECT_EQ(SwapChannels8uC3(px, 3, px, 3, ImageSize{1, 1}, nullptr), StatusNullPointerError);
        // This call and the next carry several faults at once to pin the order of checks: null,
        // then size, then step, then channel order. Width 0 wins over the bad order entry 3, and
        // step 0 wins over it too.
        EXPECT_EQ(SwapChannels8uC3(px, 3, px, 3, ImageSize{0, 1}, bad1), StatusSizeError);
        EXPECT_EQ(SwapChannels8uC3(px, 0, px, 3, ImageSize{1, 1}, bad1), StatusStepError);
        // Unlike the CopyImage functions, which take zero and negative steps, the swap rejects
        // both.
        EXPECT_EQ(SwapChannels8uC3(px, 3, px, -3, ImageSize{1, 1}, ok), StatusStepError);
        EXPECT_EQ(SwapChannels8uC3(px, 3, px, 3, ImageSize{1, 1}, bad1), StatusChannelOrderError);
        EXPECT_EQ(SwapChannels8uC3(px, 3, px, 3, ImageSize{1, 1}, bad2), StatusChannelOrderError);
        EXPECT_EQ(px[0], 1);
        EXPECT_EQ(px[2], 3);
    });
}

TEST(VectorCopyTest, CopyAndMoveSemantics)
{
    // Move down and up across overlaps.
    uint32_t a[12];
    for (uint32_t i = 0; i < 12; ++i)
        a[i] = i;
    // Arguments are source, destination and a count of elements. Moving down by four is correct
    // only if low elements are read before they are overwritten.
    ASSERT_EQ(MoveVector32(a + 4, a, 8), StatusNoError);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(a[i], i + 4);
    uint32_t b[12];
    for (uint32_t i = 0; i < 12; ++i)
        b[i] = i;
    // Moving up by two needs the opposite order, or b[2] would be overwritten with 0 before it is
    // read and the start would repeat.
    ASSERT_EQ(MoveVector32(b, b + 2, 8), StatusNoError);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(b[i + 2], i);
    uint16_t h[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(MoveVector16(h, h + 1, 5), StatusNoError);
    const uint16_t wantH[6] = {1, 1, 2, 3, 4, 5};
    EXPECT_EQ(std::memcmp(h, wantH, 12), 0);
    EXPECT_EQ(MoveVector16(nullptr, h, 1), StatusNullPointerError);
    EXPECT_EQ(MoveVector32(a, a, 0), StatusSizeError);

    float f[3] = {1, 2, 3}, g[3] = {};
    EXPECT_EQ(CopyVector32f(f, g, 0), StatusSizeError);
    EXPECT_EQ(CopyVector32f(nullptr, g, 3), StatusNullPointerError);
    ASSERT_EQ(CopyVector32f(f, g, 3), StatusNoError);
    EXPECT_EQ(std::memcmp(f, g, 12), 0);

    // CopyBytes ascends: a destination just above the source repeats its start.
    uint8_t bytes[20];
    for (int i = 0; i < 20; ++i)
        bytes[i] = uint8_t(i);
    // A length of zero still returns the destination pointer and leaves the bytes alone, so
    // bytes[3] is still 3.
    EXPECT_EQ(CopyBytes(bytes, bytes + 3, 0), bytes + 3);
    EXPECT_EQ(bytes[3], 3);
    // With a distance of three, bytes 0, 1, 2 are copied to 3, 4, 5, and those are then the source
    // for 6, 7, 8. The pattern repeats through byte 19, which ends as 19 % 3 = 1.
    EXPECT_EQ(CopyBytes(bytes, bytes + 3, 17), bytes + 3);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(bytes[i], i % 3) << i;
}

} // namespace
