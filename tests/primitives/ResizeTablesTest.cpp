#include "ResizeInternals.h"
#include "VariantHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// The weight functions of the other processor builds, to compare them with the
// baseline's.
#define DECLARE_WEIGHTS(ns)                                                                        \
    namespace prim::ns {                                                                           \
    void CubicWeightsLagrange(const float*, int32_t, float*);                                      \
    void CubicWeightsBSpline(const float*, int32_t, float*);                                       \
    void CubicWeightsCatmullRom(const float*, int32_t, float*);                                    \
    void CubicWeightsBC(const float*, int32_t, float*);                                            \
    int32_t LanczosWeights(const float*, int32_t, float*);                                         \
    }
DECLARE_WEIGHTS(sse3)
DECLARE_WEIGHTS(ssse3)
DECLARE_WEIGHTS(sse41)
#undef DECLARE_WEIGHTS

namespace {

namespace ri = resize_internals;

struct Axis
{
    std::vector<int32_t> offsets;
    std::vector<int16_t> q;
    std::vector<float> t;
    int32_t lead[3], trail[3];
};

// Columns of a whole-image resize of a source `n` wide by `factor`.
Axis BuildAxis(int32_t n, double factor, int32_t multiplier = 1, bool fixedPoint = false)
{
    const int32_t count = int32_t(std::lround(n * factor));
    Axis a;
    a.offsets.resize(size_t(count));
    a.q.resize(2 * size_t(count));
    a.t.resize(size_t(count));
    ri::ResizeBuildAxis(0, count, 1.0 / factor, 0.0, n, multiplier, a.offsets.data(),
                        fixedPoint ? a.q.data() : nullptr, true, fixedPoint ? nullptr : a.t.data(),
                        a.lead, a.trail);
    return a;
}

TEST(ResizeTablesTest, BandCountsOfEachReach)
{
    // Linear, factor 2, four source columns: u(0) = -0.25 and u(7) = 3.25 are
    // outside, columns 1 to 6 the interior.
    Axis a = BuildAxis(4, 2.0, 3);
    EXPECT_EQ(a.lead[0], 1);
    EXPECT_EQ(a.trail[0], 1);
    EXPECT_EQ(a.offsets[0], -3);  // column -1 times the pixel stride
    EXPECT_EQ(a.t[0], 0.75f);
    EXPECT_EQ(a.offsets[7], 9);   // beyond the image: the last column
    EXPECT_EQ(a.t[7], 0.25f);
    // Cubic reach, factor 2, eight columns: u = -0.25, 0.25, 0.75 and 6.25,
    // 6.75, 7.25 in the bands, 10 columns of interior.
    a = BuildAxis(8, 2.0);
    EXPECT_EQ(a.lead[1], 3);
    EXPECT_EQ(a.trail[1], 3);
    // Lanczos reach: five on each side, six of interior.
    EXPECT_EQ(a.lead[2], 5);
    EXPECT_EQ(a.trail[2], 5);
    // Four rows to two (v = 0.5 and 2.5): one row in each cubic band and no
    // interior.
    a = BuildAxis(4, 0.5);
    EXPECT_EQ(a.lead[1], 1);
    EXPECT_EQ(a.trail[1], 1);
    EXPECT_EQ(a.lead[0], 0);
    EXPECT_EQ(a.trail[0], 0);
    // A coordinate of exactly 0 is inside; exactly n - 1 is outside.
    a = BuildAxis(5, 1.0);
    EXPECT_EQ(a.lead[0], 0);
    EXPECT_EQ(a.trail[0], 1);
    EXPECT_EQ(a.trail[1], 2);
}

TEST(ResizeTablesTest, FixedPointFractions)
{
    // Factor 2: fractions 0.75, 0.25, 0.75 ...; factor 1: fraction 0.
    Axis a = BuildAxis(4, 2.0, 1, true);
    EXPECT_EQ(a.q[2], 16384 - 4096);
    EXPECT_EQ(a.q[3], 4096);
    EXPECT_EQ(a.q[0], 4096);
    EXPECT_EQ(a.q[1], 12288);
    a = BuildAxis(4, 1.0, 1, true);
    EXPECT_EQ(a.q[0], 16384);
    EXPECT_EQ(a.q[1], 0);
    // A fraction within 1e-7 / 16384 of 1 gives the whole weight to the second tap.
    int32_t offset, lead[3], trail[3];
    int16_t row;
    ri::ResizeBuildAxis(0, 1, 1.0, 1.0 - 1e-12, 4, 1, &offset, &row, false, nullptr, lead, trail);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(row, 16384);
}

TEST(ResizeTablesTest, CoordinatesFarOutsideStayDefined)
{
    // A factor of 1e-12 maps a destination pixel within the 1e-10 tolerance
    // of the region to a source coordinate about 100 pixels out, and larger
    // ratios to values no int32 holds.
    for (double inverse : {1e12, 1e300}) {
        int32_t offsets[2], lead[3], trail[3];
        float t[2];
        ri::ResizeBuildAxis(0, 2, inverse, -inverse * 0.9, 10, 7, offsets, nullptr, false, t, lead, trail);
        EXPECT_EQ(offsets[0], -7);
        EXPECT_EQ(offsets[1], 63);
        EXPECT_EQ(lead[0], 1);
        EXPECT_EQ(trail[0], 1);
    }
}

TEST(ResizeTablesTest, CubicWeightsAtWholeAndHalfFractions)
{
    const float fractions[2] = {0.0f, 0.5f};
    const struct
    {
        void (*fn)(const float*, int32_t, float*);
        float at0[4], atHalf[4];
    } cases[] = {
        {ri::CubicWeightsLagrange, {0, 1, 0, 0}, {-0.0625f, 0.5625f, 0.5625f, -0.0625f}},
        {ri::CubicWeightsCatmullRom, {0, 1, 0, 0}, {-0.0625f, 0.5625f, 0.5625f, -0.0625f}},
        {ri::CubicWeightsBSpline,
         {0.16666667f, 0.6666667f, 0.16666667f, 0},
         {0.020833334f, 0.47916666f, 0.47916666f, 0.020833334f}},
        {ri::CubicWeightsBC,
         {0.083333336f, 0.8333333f, 0.083333336f, 0},
         {-0.027083334f, 0.52708334f, 0.52708334f, -0.027083334f}},
    };
    for (const auto& c : cases) {
        float w[8];
        c.fn(fractions, 2, w);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(w[k], c.at0[k]) << "t = 0, tap " << k;
            EXPECT_EQ(w[4 + k], c.atHalf[k]) << "t = 0.5, tap " << k;
        }
        float untouched = 42.0f;
        c.fn(fractions, 0, &untouched);
        EXPECT_EQ(untouched, 42.0f);
    }
}

namespace {
// The cubic kernels written from their definitions, in double. Taps sit at
// -1, 0, 1, 2 around a point t in [0, 1).
double LagrangeTap(double t, int k)
{
    double w = 1.0;
    for (int m = 0; m < 4; ++m)
        if (m != k)
            w *= (t - (m - 1)) / double(k - m);
    return w;
}

// The two-parameter family of cubic kernels (B, C) at distance d.
double BcKernel(double b, double c, double d)
{
    d = std::fabs(d);
    if (d < 1.0)
        return ((12 - 9 * b - 6 * c) * d * d * d + (-18 + 12 * b + 6 * c) * d * d + (6 - 2 * b)) / 6.0;
    if (d < 2.0)
        return ((-b - 6 * c) * d * d * d + (6 * b + 30 * c) * d * d + (-12 * b - 48 * c) * d + (8 * b + 24 * c)) /
               6.0;
    return 0.0;
}

double LanczosKernel(double x)
{
    const double pi = 3.14159265358979323846;
    if (x == 0.0)
        return 1.0;
    if (std::fabs(x) >= 3.0)
        return 0.0;
    return std::sin(pi * x) / (pi * x) * std::sin(pi * x / 3) / (pi * x / 3);
}
} // namespace

// Every weight function against its closed form over a table of fractions,
// not only at 0 and 1/2 where some kernels agree.
TEST(ResizeTablesTest, WeightsFollowTheirClosedForms)
{
    const float fractions[] = {0.0f, 0.05f, 0.125f, 0.25f, 0.3f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f, 0.99f};
    const int n = int(sizeof fractions / sizeof fractions[0]);
    const struct
    {
        const char* name;
        void (*fn)(const float*, int32_t, float*);
        double b, c;  // unused for Lagrange
    } cubics[] = {
        {"Lagrange", ri::CubicWeightsLagrange, 0, 0},
        {"B-spline", ri::CubicWeightsBSpline, 1.0, 0.0},
        {"Catmull-Rom", ri::CubicWeightsCatmullRom, 0.0, 0.5},
        {"B = 1/2, C = 3/10", ri::CubicWeightsBC, 0.5, 0.3},
    };
    for (const auto& k : cubics) {
        std::vector<float> w(4 * n);
        k.fn(fractions, n, w.data());
        for (int i = 0; i < n; ++i)
            for (int tap = 0; tap < 4; ++tap) {
                const double t = fractions[i];
                const double expected = k.fn == ri::CubicWeightsLagrange ? LagrangeTap(t, tap)
                                                                         : BcKernel(k.b, k.c, tap - 1 - t);
                EXPECT_NEAR(w[4 * i + tap], expected, 1e-6) << k.name << " t = " << t << " tap " << tap;
            }
    }

    // Lanczos: six taps at -2 .. 3, normalised to a sum of 1; the sampled
    // table with linear steps of 1/100 stays within 1e-4 of the kernel.
    std::vector<float> w(6 * n);
    ASSERT_EQ(ri::LanczosWeights(fractions, n, w.data()), n);
    for (int i = 0; i < n; ++i) {
        const double t = fractions[i];
        double sum = 0.0;
        for (int tap = 0; tap < 6; ++tap)
            sum += LanczosKernel(tap - 2 - t);
        for (int tap = 0; tap < 6; ++tap)
            EXPECT_NEAR(w[6 * i + tap], LanczosKernel(tap - 2 - t) / sum, 1e-4) << "Lanczos t = " << t << " tap "
                                                                                  << tap;
    }
}

TEST(ResizeTablesTest, LanczosTableAndWeights)
{
    EXPECT_EQ(LanczosWeightTable[0], 1.0f);
    EXPECT_EQ(LanczosWeightTable[100], 0.0f);
    EXPECT_EQ(LanczosWeightTable[200], 0.0f);
    for (int k = 300; k < LanczosWeightTableSize; ++k)
        EXPECT_EQ(LanczosWeightTable[k], 0.0f);
    const double pi = 3.14159265358979323846;
    for (int k = 1; k < 300; ++k) {
        const double x = k / 100.0;
        const double exact = std::sin(pi * x) / (pi * x) * std::sin(pi * x / 3) / (pi * x / 3);
        EXPECT_NEAR(LanczosWeightTable[k], exact, 1e-7) << k;
    }
    EXPECT_NEAR(LanczosWeightTable[250], 0.024317089, 1e-8);
    EXPECT_NEAR(LanczosWeightTable[150], -0.13509491, 1e-8);
    EXPECT_NEAR(LanczosWeightTable[50], 0.60792708, 1e-8);

    const float fractions[2] = {0.0f, 0.5f};
    float w[12];
    EXPECT_EQ(ri::LanczosWeights(fractions, 2, w), 2);
    const float at0[6] = {0, 0, 1, 0, 0, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(w[k], at0[k]) << k;
    const double half[6] = {0.0244565, -0.1358696, 0.6114130, 0.6114130, -0.1358696, 0.0244565};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(w[6 + k], half[k], 2e-7) << k;
}

// Weights are the same bits in every processor build (the Lanczos reciprocal
// included: it does not come from the processor's estimate).
TEST(ResizeTablesTest, WeightsAreTheSameInEveryVariant)
{
    std::vector<float> fractions(4096);
    for (size_t i = 0; i < fractions.size(); ++i)
        fractions[i] = float(i) / 4096.0f;
    fractions.back() = 0.99999994f;
    using Fn = void (*)(const float*, int32_t, float*);
    using Lanczos = int32_t (*)(const float*, int32_t, float*);
    const Fn cubic[4][4] = {
        {ri::CubicWeightsLagrange, ri::CubicWeightsBSpline, ri::CubicWeightsCatmullRom, ri::CubicWeightsBC},
        {prim::sse3::CubicWeightsLagrange, prim::sse3::CubicWeightsBSpline,
         prim::sse3::CubicWeightsCatmullRom, prim::sse3::CubicWeightsBC},
        {prim::ssse3::CubicWeightsLagrange, prim::ssse3::CubicWeightsBSpline,
         prim::ssse3::CubicWeightsCatmullRom, prim::ssse3::CubicWeightsBC},
        {prim::sse41::CubicWeightsLagrange, prim::sse41::CubicWeightsBSpline,
         prim::sse41::CubicWeightsCatmullRom, prim::sse41::CubicWeightsBC},
    };
    const Lanczos lanczos[4] = {ri::LanczosWeights, prim::sse3::LanczosWeights,
                                prim::ssse3::LanczosWeights, prim::sse41::LanczosWeights};
    const int32_t n = int32_t(fractions.size());
    std::vector<float> base(6 * fractions.size()), other(base.size());
    for (int v : SupportedVariants()) {
        for (int f = 0; f < 4; ++f) {
            cubic[0][f](fractions.data(), n, base.data());
            cubic[v][f](fractions.data(), n, other.data());
            EXPECT_EQ(std::memcmp(base.data(), other.data(), 16 * fractions.size()), 0) << v << " " << f;
        }
        lanczos[0](fractions.data(), n, base.data());
        lanczos[v](fractions.data(), n, other.data());
        EXPECT_EQ(std::memcmp(base.data(), other.data(), 24 * fractions.size()), 0) << v;
    }
}

// Planar data: each plane resized like a one-channel image.
TEST(ResizeTablesTest, PlanarDriverRunsTheOneChannelKernelsPerPlane)
{
    const ImageSize srcSize{7, 5};
    std::vector<uint8_t> planes[3], expected[3], out[3];
    for (int p = 0; p < 3; ++p) {
        planes[p] = RandomBytes(35, uint32_t(p + 1));
        expected[p].assign(11 * 9, 0x5A);
        out[p] = expected[p];
    }
    int32_t size = 0;
    ASSERT_EQ(ResizeBufferSize({0, 0, 7, 5}, {0, 0, 11, 9}, 3, InterpLinear, &size), StatusNoError);
    std::vector<uint8_t> work(static_cast<size_t>(size));
    for (int p = 0; p < 3; ++p)
        ASSERT_EQ(ResizeImage8uC1(planes[p].data(), srcSize, 7, {0, 0, 7, 5}, expected[p].data(), 11,
                                  {0, 0, 11, 9}, 11.0 / 7.0, 9.0 / 5.0, 0.0, 0.0, InterpLinear, work.data()),
                  StatusNoError);
    for (int32_t mode : {InterpLinear, InterpNearest}) {
        if (mode == InterpNearest) {
            for (int p = 0; p < 3; ++p)
                ASSERT_EQ(ResizeImage8uC1(planes[p].data(), srcSize, 7, {0, 0, 7, 5}, expected[p].data(),
                                          11, {0, 0, 11, 9}, 11.0 / 7.0, 9.0 / 5.0, 0.0, 0.0, InterpNearest,
                                          work.data()),
                          StatusNoError);
        }
        const void* srcPlanes[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
        void* dstPlanes[3] = {out[0].data(), out[1].data(), out[2].data()};
        EXPECT_EQ(ri::ResizeDriver(srcPlanes, srcSize, 7, dstPlanes, 11, 0, 0, 11, 9, 1.0 / (11.0 / 7.0), 1.0 / (9.0 / 5.0), 0.0,
                                   0.0, 0.0, mode, work.data(), 3, 3, ri::PixelType8u, 1),
                  StatusNoError);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(out[p], expected[p]) << "mode " << mode << " plane " << p;
    }
}

} // namespace
