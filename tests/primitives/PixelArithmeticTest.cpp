/*
 * Checks pixel add, subtract, multiply and divide routines for 8-bit, 16-bit and float images with
 * one, three and four channels. Expected results are computed element by element in plain C++ and
 * compared with what the routine left in a padded PixelTestImage. InPlaceEveryVariant connects the
 * two: it runs a call in each CPU variant, checks status and padding, and hands back the
 * baseline's image, which the test then holds against the reference. Argument checks take a
 * separate path, as a list of calls with expected statuses run on a small marked buffer. Random
 * inputs come from fixed seeds, so a failing trial comes back on the next run.
 */
#include "PixelTestImage.h"
#include "VariantHelpers.h"
#include "primitives/Primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

namespace {

// The arguments are source, source step, destination, destination step and size. Steps count
// bytes, as PixelTestImage::step() returns them, while the size counts pixels, not channel
// elements.
template <typename T>
using InPlaceCall = std::function<PrimitiveStatus(const T*, int32_t, T*, int32_t, ImageSize)>;

// Runs call(src, srcDst) in every variant on a fresh copy of srcDstInit
// (same bytes everywhere, nothing written outside the region); returns the
// baseline's result.
template <typename T>
PixelTestImage<T> InPlaceEveryVariant(const InPlaceCall<T>& call, const PixelTestImage<T>& src,
                                      const PixelTestImage<T>& srcDstInit, ImageSize size)
{
    // PixelTestImage has no default constructor, so the result starts as a copy of the initial
    // image and is replaced when the baseline variant runs.
    PixelTestImage<T> result = srcDstInit;
    ExpectSameBytesInEveryVariant([&](int v) {
        PixelTestImage<T> d = srcDstInit;
        EXPECT_EQ(call(src.data(), src.step(), d.data(), d.step(), size), StatusNoError);
        EXPECT_TRUE(d.OutsideIntact());
        if (v == CpuVariantBaseline)
            result = d;
        // The whole buffer is returned, padding and offset bytes included, so the comparison
        // between variants covers more than the pixels.
        return d.bytes();
    });
    return result;
}

// The scaled sum or difference by its definition: s = a + b or max(a - b, 0),
// divided by 2^k rounded to nearest with ties to even, or multiplied by 2^-k,
// saturated to the type's maximum.
uint32_t ScaledReference(int bits, int64_t a, int64_t b, bool sub, int32_t k)
{
    // 255 for 8 bits and 65535 for 16. The work is done in 64 bits so that neither the sum nor the
    // shifts below can overflow.
    const int64_t maxValue = (int64_t(1) << bits) - 1;
    const int64_t s = sub ? std::max<int64_t>(a - b, 0) : a + b;
    if (k == 0)
        return uint32_t(std::min(s, maxValue));
    if (k > 0) {
        // With 16-bit inputs s is at most 131070, so the result is already 0 from k = 18 on, where
        // half is 131072. Leaving early keeps k up to INT_MAX away from the shifts, which are
        // undefined from 64 bits up.
        if (k >= 40)
            return 0;
        // The shift gives the quotient rounded down, and the remainder decides whether to step up.
        // For s = 7, k = 1: q = 3, rest = 1, half = 1, a tie with q odd, so 4. For s = 5: q = 2,
        // again a tie, but q is even and stays 2.
        int64_t q = s >> k;
        const int64_t rest = s - (q << k), half = int64_t(1) << (k - 1);
        if (rest > half || (rest == half && (q & 1)))
            ++q;
        return uint32_t(q);
    }
    // Widened before the negation, because -INT_MIN does not fit in 32 bits.
    const int64_t shift = -int64_t(k);
    // Zero has to be handled before the large-shift shortcut, since 0 times any power of two is 0
    // and not the maximum.
    if (s == 0)
        return 0;
    // Any nonzero s shifted by 20 is at least 1048576, above both maxima, so it saturates. Below
    // that limit s << 19 stays under 2^36 and fits in 64 bits.
    if (shift >= 20)
        return uint32_t(maxValue);
    return uint32_t(std::min(s << shift, maxValue));
}

// The values crowd around the points where results change kind. The largest 8-bit sum, 510, still
// rounds to 1 at k = 9 and becomes 0 at k = 10; the largest 16-bit sum, 131070, does so at 17 and
// 18. For differences both steps come one earlier. INT_MIN and INT_MAX catch code that negates or
// shifts by the factor unchecked.
const int32_t scaleFactors[] = {INT_MIN, -1000, -20, -16, -15, -9, -8, -7, -3, -1, 0, 1, 2, 3, 7,
                                8,       9,     10,  11,  16,  17, 18, 19, 31, 32, 100, INT_MAX};

// Same order as InPlaceCall with the scale factor k appended; SweepScaled binds k in a lambda to
// get back to the shorter form.
template <typename T>
using ScaledFn = PrimitiveStatus (*)(const T*, int32_t, T*, int32_t, ImageSize, int32_t);

// One routine under test with the facts the sweep needs. The channel count turns a row of elements
// into a width in pixels and sub selects the reference formula, so both must agree with fn or
// correct results are reported as failures.
template <typename T>
struct ScaledMember
{
    const char* name;
    int channels;
    bool sub;
    ScaledFn<T> fn;
};

const ScaledMember<uint8_t> scaled8u[] = {
    {"AddInPlaceScaled8uC1", 1, false, AddInPlaceScaled8uC1}, {"AddInPlaceScaled8uC3", 3, false, AddInPlaceScaled8uC3},
    {"AddInPlaceScaled8uC4", 4, false, AddInPlaceScaled8uC4}, {"SubInPlaceScaled8uC1", 1, true, SubInPlaceScaled8uC1},
    {"SubInPlaceScaled8uC3", 3, true, SubInPlaceScaled8uC3},  {"SubInPlaceScaled8uC4", 4, true, SubInPlaceScaled8uC4},
};
const ScaledMember<uint16_t> scaled16u[] = {
    {"AddInPlaceScaled16uC1", 1, false, AddInPlaceScaled16uC1},
    {"AddInPlaceScaled16uC3", 3, false, AddInPlaceScaled16uC3},
    {"AddInPlaceScaled16uC4", 4, false, AddInPlaceScaled16uC4},
    {"SubInPlaceScaled16uC1", 1, true, SubInPlaceScaled16uC1},
    {"SubInPlaceScaled16uC3", 3, true, SubInPlaceScaled16uC3},
    {"SubInPlaceScaled16uC4", 4, true, SubInPlaceScaled16uC4},
};

// Sweeps pairs (a, b) = pair(e) over rows of 768 elements, padded and offset,
// for every scale factor, against the definition.
template <typename T>
void SweepScaled(const ScaledMember<T>& m, int count, std::function<std::pair<T, T>(int)> pair)
{
    SCOPED_TRACE(m.name);
    // 768 divides by 1, 3 and 4, so a row holds whole pixels for each channel count: 768, 256 or
    // 192. The row count rounds up; 65536 pairs need 86 rows.
    const int row = 768, rows = (count + row - 1) / row;
    // Different padding and offsets give the two images different steps and starting positions, so
    // a routine that mixes up the steps reads or writes the wrong elements.
    PixelTestImage<T> src(row, rows, 5, 1), init(row, rows, 3, 2);
    for (int y = 0; y < rows; ++y)
        for (int i = 0; i < row; ++i) {
            // The last row is longer than what remains of the pairs, so the index wraps round to
            // the first ones. With 65536 pairs, 86 rows have 66048 places and 512 pairs appear
            // twice.
            const auto p = pair((y * row + i) % count);
            // The first value goes into srcDst and the second into src, because subtraction
            // computes srcDst minus src.
            init.set(y, i, p.first);
            src.set(y, i, p.second);
        }
    const ImageSize size{row / m.channels, rows};
    for (int32_t k : scaleFactors) {
        SCOPED_TRACE("scale factor " + std::to_string(k));
        const PixelTestImage<T> out = InPlaceEveryVariant<T>(
            [&](const T* s, int32_t ss, T* d, int32_t ds, ImageSize sz) { return m.fn(s, ss, d, ds, sz, k); }, src, init,
            size);
        // Counted afresh for each scale factor and capped at five, so that a broken routine does
        // not flood the log with thousands of mismatches.
        int failures = 0;
        for (int y = 0; y < rows && failures < 5; ++y)
            for (int i = 0; i < row && failures < 5; ++i) {
                const uint32_t want = ScaledReference(8 * sizeof(T), init.get(y, i), src.get(y, i), m.sub, k);
                if (out.get(y, i) != want) {
                    ++failures;
                    ADD_FAILURE() << init.get(y, i) << (m.sub ? " - " : " + ") << src.get(y, i) << " gave "
                                  << out.get(y, i) << ", want " << want;
                }
            }
    }
}

// The low byte of e becomes a and the next byte b, so the 65536 values of e produce each pair of
// 8-bit values once.
TEST(PixelArithmeticTest, ScaledEightBitOperationsMatchTheDefinitionForEveryPair)
{
    for (const auto& m : scaled8u)
        SweepScaled<uint8_t>(m, 65536, [](int e) { return std::make_pair(uint8_t(e), uint8_t(e >> 8)); });
}

TEST(PixelArithmeticTest, ScaledSixteenBitOperationsMatchTheDefinition)
{
    // Every 16-bit value against 0, 65535, a mirrored value and a scrambled one.
    for (const auto& m : scaled16u)
        SweepScaled<uint16_t>(m, 4 * 65536, [](int e) {
            // The cast keeps the low 16 bits, so a runs through all its values once for each kind
            // from 0 to 3.
            const uint16_t a = uint16_t(e);
            const int kind = e >> 16;
            // With b = 65535 sums reach their maximum and differences clamp to 0; with the
            // mirrored value the sum is 65535 for each a. The unsigned constant matters: 65535 *
            // 40503 exceeds a signed 32-bit int, whereas unsigned arithmetic wraps and the cast
            // keeps the low bits.
            const uint16_t b = kind == 0 ? 0 : kind == 1 ? 65535 : kind == 2 ? uint16_t(65535 - a) : uint16_t(a * 40503u + 17);
            return std::make_pair(a, b);
        });
}

// Hand-written results pin down both the routines and ScaledReference, so an error in the
// reference cannot go unnoticed by agreeing with itself.
TEST(PixelArithmeticTest, ScaledKnownValues)
{
    struct Case
    {
        bool sixteen, sub;
        uint16_t a, b; // srcDst, src
        int32_t k;
        uint16_t want;
    };
    // The rows sit on rounding and clamping edges. 128 + 128 = 256 at k = 9 is exactly half of
    // 512, a tie that goes to the even 0, while 128 + 129 = 257 goes to 1. 200 + 100 at k = -1
    // doubles to 600 and saturates at 255. 5 - 9 is clamped to 0 before scaling, so no k makes it
    // nonzero.
    const Case cases[] = {
        {false, false, 3, 4, 1, 4},      {false, false, 2, 3, 1, 2},     {false, false, 3, 3, 2, 2},
        {false, false, 5, 5, 2, 2},      {false, false, 255, 255, 9, 1}, {false, false, 128, 128, 9, 0},
        {false, false, 128, 129, 9, 1},  {false, false, 255, 255, 10, 0}, {false, false, 200, 100, -1, 255},
        {false, false, 1, 0, -20, 255},  {false, false, 0, 0, -20, 0},   {true, true, 5, 9, 0, 0},
        {true, true, 5, 9, -3, 0},       {true, true, 5, 9, 4, 0},       {true, true, 65535, 0, 16, 1},
        {true, true, 65535, 0, 17, 0},   {true, false, 65535, 65535, 17, 1},
    };
    for (const Case& c : cases) {
        // An ASSERT inside the lambda returns from the lambda alone: a wrong status skips the
        // value checks for this variant, and the other variants and cases still run.
        ForEachVariant([&](int) {
            if (c.sixteen) {
                uint16_t a = c.a;
                const uint16_t b = c.b;
                // src comes first and srcDst second, so the difference is a - b. The step of 2 is
                // the size in bytes of a one-element row.
                ASSERT_EQ((c.sub ? SubInPlaceScaled16uC1 : AddInPlaceScaled16uC1)(&b, 2, &a, 2, ImageSize{1, 1}, c.k),
                          StatusNoError);
                EXPECT_EQ(a, c.want) << c.a << (c.sub ? " - " : " + ") << c.b << " k " << c.k;
            } else {
                uint8_t a = uint8_t(c.a);
                const uint8_t b = uint8_t(c.b);
                ASSERT_EQ((c.sub ? SubInPlaceScaled8uC1 : AddInPlaceScaled8uC1)(&b, 1, &a, 1, ImageSize{1, 1}, c.k),
                          StatusNoError);
                EXPECT_EQ(a, c.want) << c.a << (c.sub ? " - " : " + ") << c.b << " k " << c.k;
            }
            // The reference takes the same inputs and must give the same hand-written result.
            EXPECT_EQ(ScaledReference(c.sixteen ? 16 : 8, c.a, c.b, c.sub, c.k), c.want);
        });
    }
}

// The sum 65535 + 65535 = 131070 shifted left by 15 is 4294901760, which read as a signed 32-bit
// number is negative; a clamp to the maximum applied after that would let a wrong value through.
TEST(PixelArithmeticTest, NegativeScaleFactorsSaturateWithoutOverflow)
{
    // A 17-bit sum shifted left by 15 exceeds a signed 32-bit value; the result
    // must still saturate, not wrap.
    const int n = 19;
    // The row length of 19 is odd, so code that works on elements in even-sized groups has to deal
    // with a remainder as well.
    ForEachVariant([&](int) {
        for (int32_t k : {-15, -14, -16, INT_MIN}) {
            std::vector<uint16_t> a(n, 65535), b(n, 65535);
            ASSERT_EQ(AddInPlaceScaled16uC1(b.data(), n * 2, a.data(), n * 2, ImageSize{n, 1}, k), StatusNoError);
            for (uint16_t v : a)
                EXPECT_EQ(v, 65535) << "k " << k;
            // Adding 0 to 1 shows the exact scale: 16384 at k = -14 and 32768 at k = -15 still
            // fit, while 65536 at k = -16 is one too many and becomes 65535.
            std::vector<uint16_t> c(n, 1), z(n, 0);
            ASSERT_EQ(AddInPlaceScaled16uC1(z.data(), n * 2, c.data(), n * 2, ImageSize{n, 1}, k), StatusNoError);
            for (uint16_t v : c)
                EXPECT_EQ(v, k == -14 ? 16384 : k == -15 ? 32768 : 65535) << "k " << k;
            // Subtracting 0 keeps the full 65535, so the difference path must saturate too.
            std::vector<uint16_t> d(n, 65535);
            ASSERT_EQ(SubInPlaceScaled16uC1(z.data(), n * 2, d.data(), n * 2, ImageSize{n, 1}, k), StatusNoError);
            for (uint16_t v : d)
                EXPECT_EQ(v, 65535) << "k " << k;
        }
    });
}

// Argument checks of every arithmetic entry, as (call, expected status) pairs;
// the image given as srcDst must stay untouched.
struct CheckCase
{
    const char* what;
    // Receives the test's 16-float buffer, from which the call takes whatever non-null pointers it
    // passes on.
    std::function<PrimitiveStatus(float* buf)> call;
    PrimitiveStatus want;
};

// Lets the integer routines share the float buffer; the checks expect these calls to fail before
// touching a pixel.
template <typename T>
T* As(float* p)
{
    return reinterpret_cast<T*>(p);
}

std::vector<CheckCase> ScaledChecks()
{
    std::vector<CheckCase> cases;
    const ImageSize noWidth{0, 1}, noHeight{1, 0};
    for (const auto& m : scaled8u)
        for (int32_t k : {0, 12}) { // 12: every result 0, a fill
            // m and k are captured by value because the stored calls run after this function has
            // returned.
            auto f = [m, k](const uint8_t* s, uint8_t* d, ImageSize z) { return m.fn(s, 4, d, 4, z, k); };
            // Null pointers together with a zero height must report the pointers. With the
            // zero-width case below, this fixes the order for multi-channel 8-bit forms as width,
            // pointers, height.
            cases.push_back({m.name, [f](float*) { return f(nullptr, nullptr, ImageSize{1, 0}); },
                             StatusNullPointerError});
            cases.push_back({m.name, [f](float* p) { return f(As<uint8_t>(p), nullptr, ImageSize{1, 1}); },
                             StatusNullPointerError});
            cases.push_back({m.name, [f, noHeight](float* p) { return f(As<uint8_t>(p), As<uint8_t>(p), noHeight); },
                             StatusSizeError});
            // The multi-channel forms test the width before any pointer.
            cases.push_back({m.name, [f, noWidth](float*) { return f(nullptr, nullptr, noWidth); },
                             m.channels == 1 ? StatusNullPointerError : StatusSizeError});
        }
    // 20 does for 16 bits what 12 does for 8: half of 2^20 is 524288, above the largest sum of
    // 131070, so each result would be 0.
    for (const auto& m : scaled16u)
        for (int32_t k : {0, 20}) {
            auto f = [m, k](const uint16_t* s, uint16_t* d, ImageSize z) { return m.fn(s, 4, d, 4, z, k); };
            cases.push_back({m.name, [f](float* p) { return f(nullptr, As<uint16_t>(p), ImageSize{1, 1}); },
                             StatusNullPointerError});
            cases.push_back({m.name, [f](float* p) { return f(As<uint16_t>(p), nullptr, ImageSize{1, 1}); },
                             StatusNullPointerError});
            cases.push_back({m.name, [f, noWidth](float* p) { return f(As<uint16_t>(p), As<uint16_t>(p), noWidth); },
                             StatusSizeError});
            // The multi-channel forms test the whole size before any pointer.
            cases.push_back({m.name, [f, noHeight](float*) { return f(nullptr, nullptr, noHeight); },
                             m.channels == 1 ? StatusNullPointerError : StatusSizeError});
            cases.push_back({m.name, [f, noWidth](float*) { return f(nullptr, nullptr, noWidth); },
                             m.channels == 1 ? StatusNullPointerError : StatusSizeError});
        }
    return cases;
}

std::vector<CheckCase> FloatChecks()
{
    using AddFn = PrimitiveStatus (*)(const float*, int32_t, float*, int32_t, ImageSize);
    const std::pair<const char*, AddFn> adds[] = {
        {"AddInPlace32fC1", AddInPlace32fC1}, {"AddInPlace32fC3", AddInPlace32fC3}, {"AddInPlace32fC4", AddInPlace32fC4},
        {"SubInPlace32fC1", SubInPlace32fC1}, {"SubInPlace32fC3", SubInPlace32fC3}, {"SubInPlace32fC4", SubInPlace32fC4},
    };
    std::vector<CheckCase> cases;
    for (size_t i = 0; i < 6; ++i) {
        const AddFn f = adds[i].second;
        // The table lists one, three and four channels for add and then for subtract, so indices 0
        // and 3 are the single-channel forms. Reordering the table breaks this.
        const bool c1 = i % 3 == 0;
        cases.push_back({adds[i].first, [f](float* p) { return f(nullptr, 4, p, 4, ImageSize{1, 1}); }, StatusNullPointerError});
        // The height is zero as well, so this expects the pointer test to come before the height
        // test.
        cases.push_back({adds[i].first, [f](float* p) { return f(p, 4, nullptr, 4, ImageSize{1, 0}); }, StatusNullPointerError});
        cases.push_back({adds[i].first, [f](float* p) { return f(p, 4, p, 4, ImageSize{1, 0}); }, StatusSizeError});
        cases.push_back({adds[i].first, [f](float*) { return f(nullptr, 4, nullptr, 4, ImageSize{0, 1}); },
                         c1 ? StatusNullPointerError : StatusSizeError});
    }
    // A local array, so the lambdas copy it. The two static arrays below are passed on as bare
    // pointers by the division cases and must outlive this function.
    const float three[4] = {2, 3, 4, 5};
    static const float zero[4] = {1, 1, 0, 1};
    static const float negZero[4] = {1, -0.0f, 1, 1};
    // Adds the four checks shared by the copying multiplications. A 0 by 0 size with one null
    // pointer must report the pointer; with valid pointers, either zero dimension alone must
    // report the size.
    auto mul = [&](const char* name, std::function<PrimitiveStatus(float*, const float*, float*, ImageSize)> f) {
        cases.push_back({name, [f, three](float* p) { return f(p, three, nullptr, ImageSize{0, 0}); }, StatusNullPointerError});
        cases.push_back({name, [f, three](float* p) { return f(nullptr, three, p, ImageSize{0, 0}); }, StatusNullPointerError});
        cases.push_back({name, [f, three](float* p) { return f(p, three, p, ImageSize{1, 0}); }, StatusSizeError});
        cases.push_back({name, [f, three](float* p) { return f(p, three, p, ImageSize{0, 1}); }, StatusSizeError});
    };
    mul("MulConst32fC1", [](float* s, const float* v, float* d, ImageSize z) { return MulConst32fC1(s, 4, v[0], d, 4, z); });
    mul("MulConst32fC3", [](float* s, const float* v, float* d, ImageSize z) { return MulConst32fC3(s, 4, v, d, 4, z); });
    mul("MulConst32fC4", [](float* s, const float* v, float* d, ImageSize z) { return MulConst32fC4(s, 4, v, d, 4, z); });
    cases.push_back({"MulConst32fC3", [](float* p) { return MulConst32fC3(p, 4, nullptr, p, 4, ImageSize{1, 1}); }, StatusNullPointerError});
    cases.push_back({"MulConst32fC4", [](float* p) { return MulConst32fC4(p, 4, nullptr, p, 4, ImageSize{1, 1}); }, StatusNullPointerError});
    cases.push_back({"MulConstInPlace32fC1", [](float*) { return MulConstInPlace32fC1(2, nullptr, 4, ImageSize{0, 0}); }, StatusNullPointerError});
    cases.push_back({"MulConstInPlace32fC1", [](float* p) { return MulConstInPlace32fC1(2, p, 4, ImageSize{1, 0}); }, StatusSizeError});
    cases.push_back({"MulConstInPlace32fC1", [](float* p) { return MulConstInPlace32fC1(2, p, 4, ImageSize{0, 1}); }, StatusSizeError});
    cases.push_back({"MulConstInPlace32fC3", [](float* p) { return MulConstInPlace32fC3(nullptr, p, 4, ImageSize{1, 1}); }, StatusNullPointerError});
    cases.push_back({"MulConstInPlace32fC3", [three](float*) { return MulConstInPlace32fC3(three, nullptr, 4, ImageSize{0, 0}); }, StatusNullPointerError});
    cases.push_back({"MulConstInPlace32fC3", [three](float* p) { return MulConstInPlace32fC3(three, p, 4, ImageSize{0, 1}); }, StatusSizeError});
    cases.push_back({"MulConstInPlace32fC4KeepAlpha", [](float* p) { return MulConstInPlace32fC4KeepAlpha(nullptr, p, 4, ImageSize{1, 1}); }, StatusNullPointerError});
    // A negative height is expected to count as a size error, just like zero.
    cases.push_back({"MulConstInPlace32fC4KeepAlpha", [three](float* p) { return MulConstInPlace32fC4KeepAlpha(three, p, 4, ImageSize{1, -1}); }, StatusSizeError});

    // Divisions: pointers, size, steps, then divisors (+0 and -0 alike).
    auto div = [&](const char* name, std::function<PrimitiveStatus(const float*, float*, int32_t, ImageSize)> f, const float* zeros) {
        // Each case removes the first fault of the previous one and leaves the later ones in
        // place, which is what proves the order. The first has a null pointer, an empty size, a
        // zero step and a zero divisor; the last has only the zero divisor left.
        cases.push_back({name, [f, zeros](float*) { return f(zeros, nullptr, 0, ImageSize{0, 0}); }, StatusNullPointerError});
        cases.push_back({name, [f, zeros](float* p) { return f(zeros, p, 0, ImageSize{0, 1}); }, StatusSizeError});
        cases.push_back({name, [f, zeros](float* p) { return f(zeros, p, 0, ImageSize{1, 1}); }, StatusStepError});
        cases.push_back({name, [f, zeros](float* p) { return f(zeros, p, -4, ImageSize{1, 1}); }, StatusStepError});
        cases.push_back({name, [f, zeros](float* p) { return f(zeros, p, 64, ImageSize{1, 1}); }, StatusDivisionByZero});
    };
    static const float posZero1[1] = {0.0f}, negZero1[1] = {-0.0f};
    for (const float* z : {posZero1, negZero1})
        div("DivConstInPlace32fC1", [](const float* v, float* d, int32_t st, ImageSize s) { return DivConstInPlace32fC1(v[0], d, st, s); }, z);
    // The zero sits at index 2 in one array and index 1 in the other, within the first three, so
    // the three-channel form meets it too and must look beyond the first divisor.
    for (const float* z : {zero, negZero}) {
        div("DivConstInPlace32fC3", [](const float* v, float* d, int32_t st, ImageSize s) { return DivConstInPlace32fC3(v, d, st, s); }, z);
        div("DivConstInPlace32fC4", [](const float* v, float* d, int32_t st, ImageSize s) { return DivConstInPlace32fC4(v, d, st, s); }, z);
    }
    cases.push_back({"DivConstInPlace32fC3", [](float* p) { return DivConstInPlace32fC3(nullptr, p, 64, ImageSize{1, 1}); }, StatusNullPointerError});
    cases.push_back({"DivConstInPlace32fC4", [](float* p) { return DivConstInPlace32fC4(nullptr, p, 64, ImageSize{1, 1}); }, StatusNullPointerError});
    return cases;
}

TEST(PixelArithmeticTest, EveryEntryChecksItsArgumentsInOrderAndWritesNothing)
{
    std::vector<CheckCase> cases = ScaledChecks();
    for (CheckCase& c : FloatChecks())
        cases.push_back(std::move(c));
    ForEachVariant([&](int) {
        for (const CheckCase& c : cases) {
            // A new buffer for each case, so a stray write is charged to the call that made it.
            // All 64 bytes are compared afterwards, whatever status came back.
            alignas(16) float buf[16];
            std::memset(buf, 0x5a, sizeof buf);
            EXPECT_EQ(c.call(buf), c.want) << c.what;
            for (size_t i = 0; i < sizeof buf; ++i)
                ASSERT_EQ(reinterpret_cast<const uint8_t*>(buf)[i], 0x5a) << c.what;
        }
    });
}

// Random floats with extreme values mixed in.
float RandomFloat(std::mt19937& rng)
{
    // Signed zeros, infinities, NaNs with different bit patterns, subnormals and the largest
    // finite value: inputs where a shortcut in the arithmetic is most likely to change the result
    // bits.
    static const float extremes[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                                     BitsToFloat(0x7f800001), BitsToFloat(0xffc12345), std::numeric_limits<float>::denorm_min(),
                                     BitsToFloat(0x80654321), std::numeric_limits<float>::max()};
    // One draw in six takes an extreme, one in six an arbitrary bit pattern, and the rest are
    // ordinary values between about -100.3 and 100.3.
    switch (rng() % 6) {
    case 0: return extremes[rng() % 10];
    case 1: return BitsToFloat(uint32_t(rng()));
    default: return float(int(rng() % 200001) - 100000) / 997.0f;
    }
}

TEST(PixelArithmeticTest, FloatAddAndSubtractFollowIeeeInEveryVariant)
{
    using AddFn = PrimitiveStatus (*)(const float*, int32_t, float*, int32_t, ImageSize);
    const struct
    {
        AddFn fn;
        int channels;
        bool sub;
    } members[] = {{AddInPlace32fC1, 1, false}, {AddInPlace32fC3, 3, false}, {AddInPlace32fC4, 4, false},
                   {SubInPlace32fC1, 1, true},  {SubInPlace32fC3, 3, true},  {SubInPlace32fC4, 4, true}};
    std::mt19937 rng(5);
    for (int trial = 0; trial < 30; ++trial)
        for (const auto& m : members) {
            const ImageSize size{1 + int(rng() % 40), 1 + int(rng() % 4)};
            const int row = size.width * m.channels;
            // Padding of 0 to 4 and offsets of 0 to 3 elements are drawn separately for each
            // image, so source and destination usually differ in step and alignment.
            PixelTestImage<float> src(row, size.height, int(rng() % 5), int(rng() % 4));
            PixelTestImage<float> init(row, size.height, int(rng() % 5), int(rng() % 4));
            src.Fill([&](int, int) { return RandomFloat(rng); });
            init.Fill([&](int, int) { return RandomFloat(rng); });
            const PixelTestImage<float> out = InPlaceEveryVariant<float>(m.fn, src, init, size);
            for (int y = 0; y < size.height; ++y)
                for (int i = 0; i < row; ++i) {
                    // volatile makes the operands be read at run time, so the expected value comes
                    // from a real float operation and not from constant folding.
                    volatile float a = init.get(y, i), b = src.get(y, i);
                    const float want = m.sub ? a - b : a + b;
                    // Bits are compared because a NaN never equals itself and because == would
                    // accept +0 where -0 is due.
                    ASSERT_EQ(FloatBits(out.get(y, i)), FloatBits(want)) << a << (m.sub ? " - " : " + ") << b;
                }
        }
    // An image added to itself.
    ExpectSameBytesInEveryVariant([](int) {
        // Source and destination are the same memory here, so each element must be read before it
        // is overwritten. The multiples of 0.75 double exactly, which allows a comparison by
        // value.
        std::vector<float> v(37);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = float(i) * 0.75f;
        EXPECT_EQ(AddInPlace32fC1(v.data(), 37 * 4, v.data(), 37 * 4, ImageSize{37, 1}), StatusNoError);
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_EQ(v[i], float(i) * 1.5f);
        std::vector<uint8_t> bytes(v.size() * 4);
        std::memcpy(bytes.data(), v.data(), bytes.size());
        return bytes;
    });
}

TEST(PixelArithmeticTest, MultiplyByConstantsPerChannel)
{
    // 3.0e38 overflows to infinity for inputs beyond about 1.13 in magnitude, and 0.1f has no
    // exact binary form, so both overflow and rounding are exercised.
    const float values[4] = {1.5f, -0.25f, 3.0e38f, 0.1f};
    std::mt19937 rng(9);
    for (int trial = 0; trial < 30; ++trial) {
        const ImageSize size{1 + int(rng() % 30), 1 + int(rng() % 3)};
        for (int channels : {1, 3, 4}) {
            const int row = size.width * channels;
            PixelTestImage<float> src(row, size.height, int(rng() % 5), int(rng() % 4));
            src.Fill([&](int, int) { return RandomFloat(rng); });
            // Left unfilled, the destination holds marker bytes in its pixels too; an element the
            // routine skips keeps them and fails the comparison.
            const PixelTestImage<float> dstInit(row, size.height, int(rng() % 5), int(rng() % 4));
            // The copying form fits the in-place signature because d serves purely as output. The
            // single-channel routine takes the first constant by value, the others take the array.
            InPlaceCall<float> copyMul = [&](const float* s, int32_t ss, float* d, int32_t ds, ImageSize z) {
                return channels == 1 ? MulConst32fC1(s, ss, values[0], d, ds, z)
                       : channels == 3 ? MulConst32fC3(s, ss, values, d, ds, z)
                                       : MulConst32fC4(s, ss, values, d, ds, z);
            };
            const PixelTestImage<float> out = InPlaceEveryVariant(copyMul, src, dstInit, size);
            // In place: the source image multiplied where it lies.
            InPlaceCall<float> inPlaceMul = [&](const float*, int32_t, float* d, int32_t ds, ImageSize z) {
                return channels == 1 ? MulConstInPlace32fC1(values[0], d, ds, z)
                       : channels == 3 ? MulConstInPlace32fC3(values, d, ds, z)
                                       : MulConstInPlace32fC4KeepAlpha(values, d, ds, z);
            };
            // src is passed twice: the second use supplies the starting contents that get
            // multiplied, and the lambda ignores the first.
            const PixelTestImage<float> in = InPlaceEveryVariant(inPlaceMul, src, src, size);
            for (int y = 0; y < size.height; ++y)
                for (int i = 0; i < row; ++i) {
                    volatile float x = src.get(y, i), k = values[i % channels];
                    const float want = x * k;
                    ASSERT_EQ(FloatBits(out.get(y, i)), FloatBits(want)) << x << " * " << k;
                    // The keep-alpha form leaves the fourth channel's bits, NaNs included.
                    const float wantIn = channels == 4 && i % 4 == 3 ? x : want;
                    // At element 7 of a four-channel row, for instance, the copying form must give
                    // x * 0.1f while this form must still hold x.
                    ASSERT_EQ(FloatBits(in.get(y, i)), FloatBits(wantIn)) << x << " * " << k;
                }
        }
    }
}

TEST(PixelArithmeticTest, DivideByConstantsMultipliesByReciprocals)
{
    ForEachVariant([](int) {
        // The product with the rounded reciprocal, not the rounded quotient.
        float nine[21];
        // 10 has the reciprocal 0.1f, slightly above 0.1, so 9 * 0.1f rounds to 0.90000004f,
        // whereas 9 / 10 rounds to the float just below. The EXPECT_NE further down confirms that
        // the two can be told apart.
        std::fill(nine, nine + 21, 9.0f);
        ASSERT_EQ(DivConstInPlace32fC1(10.0f, nine, 84, ImageSize{21, 1}), StatusNoError);
        for (float v : nine)
            EXPECT_EQ(FloatBits(v), FloatBits(0.90000004f));
        EXPECT_NE(FloatBits(0.90000004f), FloatBits(9.0f / 10.0f));

        // A NaN divisor passes the zero test.
        float some[5] = {1, 2, 3, 4, 5};
        // NaN compares unequal to zero, so the call succeeds, and the product with its reciprocal
        // turns each element into NaN.
        ASSERT_EQ(DivConstInPlace32fC1(std::nanf(""), some, 20, ImageSize{5, 1}), StatusNoError);
        for (float v : some)
            EXPECT_TRUE(std::isnan(v));
    });

    // Three and four channels on random images; four channels refine the
    // correctly rounded reciprocal by the Newton step, the same on every processor.
    const float divisors[4] = {10.0f, 3.0f, 65535.0f, -7.0f};
    float r3[3], r4[4];
    // r3 keeps the plain reciprocal r0 and r4 the refined 2 * r0 - v * r0 * r0. The grouping (v *
    // r0) * r0 must stay as written, since each product is rounded and another order can change
    // the last bit.
    for (int c = 0; c < 4; ++c) {
        volatile float v = divisors[c];
        const float r0 = 1.0f / v;
        volatile float twice = r0 + r0, square = (v * r0) * r0;
        r4[c] = twice - square;
        if (c < 3)
            r3[c] = r0;
        EXPECT_LE(std::fabs(r4[c] - r0), std::fabs(r0) * 1.2e-7f) << "the refined reciprocal stays within an ulp";
    }
    std::mt19937 rng(13);
    for (int trial = 0; trial < 20; ++trial) {
        const ImageSize size{1 + int(rng() % 30), 1 + int(rng() % 3)};
        for (int channels : {3, 4}) {
            const int row = size.width * channels;
            PixelTestImage<float> img(row, size.height, int(rng() % 5), int(rng() % 4));
            img.Fill([&](int, int) { return RandomFloat(rng); });
            InPlaceCall<float> div = [&](const float*, int32_t, float* d, int32_t ds, ImageSize z) {
                return channels == 3 ? DivConstInPlace32fC3(divisors, d, ds, z) : DivConstInPlace32fC4(divisors, d, ds, z);
            };
            const PixelTestImage<float> out = InPlaceEveryVariant(div, img, img, size);
            for (int y = 0; y < size.height; ++y)
                for (int i = 0; i < row; ++i) {
                    // The fourth divisor is used by the four-channel form alone. The same divisor
                    // can give different last bits in the two forms, hence the separate reciprocal
                    // tables.
                    volatile float x = img.get(y, i), r = channels == 3 ? r3[i % 3] : r4[i % 4];
                    const float want = x * r;
                    ASSERT_EQ(FloatBits(out.get(y, i)), FloatBits(want)) << x << " channel " << i % channels;
                }
        }
    }
}

} // namespace
