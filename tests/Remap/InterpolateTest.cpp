/*
 * Checks sampling of a picture at fractional positions, for byte, unsigned short and float
 * components, against references worked out independently here. ExpectedWeights restates the
 * kernels in double precision; the weight test compares them tap by tap, and the interior test
 * builds a full two-dimensional sum from them. Edge samples are compared with the same sampler run
 * well inside a padded picture, so that test relies on the interior results being right. Other
 * tests pin the return value, where false means no sample was taken and the output keeps what it
 * held, and the preconditions that end the process.
 */
#include "Remap/Interpolate.h"

#include "RemapTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace remaptest;

namespace {

// Holds no state and only carries the component type, so each typed test runs once for each entry
// of ComponentTypes.
template <typename T>
class InterpolateTyped : public testing::Test
{
};
using ComponentTypes = testing::Types<unsigned char, unsigned short, float>;
TYPED_TEST_SUITE(InterpolateTyped, ComponentTypes);

// The bit depth comes from T, so the picture's storage always agrees with the type it is later
// sampled as. Tests pass different seeds to work on different contents.
template <typename T>
ZImage RandomPicture(int w, int h, uint16_t type, uint32_t seed)
{
    ZImage image(w, h, type, BitsOf<T>(), false);
    FillRandom<T>(image, seed);
    return image;
}

// At a whole position the fraction is 0, where each kernel gives weight 1 to the pixel itself and
// 0 to its other taps. The comparison is exact, so the weights must come out as exactly 0 and 1,
// also at the borders and under both wrap settings.
TYPED_TEST(InterpolateTyped, IntegerPositionsReturnThePixelForEveryMethod)
{
    using T = TypeParam;
    ZImage image = RandomPicture<T>(9, 7, GFL_RGB, 1);
    const float scale = ScaleOf<T>();
    for (int method = 1; method <= 6; ++method)
        for (bool wrap : {false, true})
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x) {
                    float out[3];
                    ASSERT_TRUE(Interpolate<T>(out, image, 9, 7, 3, float(x), float(y), method, scale, wrap, nullptr));
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(static_cast<float>(Component<T>(image, x, y, c)) * scale, out[c])
                            << "method " << method << " at " << x << ", " << y;
                }
}

// The kernels as written mathematically, in double precision.
std::vector<double> ExpectedWeights(int method, double f)
{
    // Cubic kernel with parameter a: inner serves distances up to 1, outer distances from 1 to 2,
    // and the four taps lie at 1 + f, f, 1 - f and 2 - f. For a = -0.5 and f = 0.5 the weights are
    // -0.0625, 0.5625, 0.5625 and -0.0625, which sum to 1. A negative f goes into the same
    // polynomials without taking its absolute value.
    auto keys = [f](double a) {
        auto inner = [a](double t) { return (a + 2) * t * t * t - (a + 3) * t * t + 1; };
        auto outer = [a](double t) { return a * t * t * t - 5 * a * t * t + 8 * a * t - 4 * a; };
        return std::vector<double>{outer(1 + f), inner(f), inner(1 - f), outer(2 - f)};
    };
    switch (method) {
    case 1: return {1 - f, f};
    case 2: return keys(-0.5);
    case 3: return keys(-0.85);
    case 4: return keys(-0.15);
    // The constant 1 stands in the third weight, the tap at offset 0. The cubic, quadratic and
    // linear coefficients each cancel over the six taps, so the sum is 1 for any f.
    case 5:
        return {((1.0 / 11 * f - 45.0 / 209) * f + 26.0 / 209) * f,
                ((-6.0 / 11 * f + 270.0 / 209) * f - 156.0 / 209) * f,
                ((13.0 / 11 * f - 453.0 / 209) * f - 3.0 / 209) * f + 1,
                ((-13.0 / 11 * f + 288.0 / 209) * f + 168.0 / 209) * f,
                ((6.0 / 11 * f - 72.0 / 209) * f - 42.0 / 209) * f,
                ((-1.0 / 11 * f + 12.0 / 209) * f + 7.0 / 209) * f};
    // Callers pass methods 1 to 6 only, so this is method 6. Its constant 1 is in the fourth
    // weight, matching a first offset of -3.
    default:
        return {((-1.0 / 41 * f + 168.0 / 2911) * f - 97.0 / 2911) * f,
                ((6.0 / 41 * f - 1008.0 / 2911) * f + 582.0 / 2911) * f,
                ((-24.0 / 41 * f + 4032.0 / 2911) * f - 2328.0 / 2911) * f,
                ((49.0 / 41 * f - 6387.0 / 2911) * f - 3.0 / 2911) * f + 1,
                ((-49.0 / 41 * f + 4050.0 / 2911) * f + 2340.0 / 2911) * f,
                ((24.0 / 41 * f - 1080.0 / 2911) * f - 624.0 / 2911) * f,
                ((-6.0 / 41 * f + 270.0 / 2911) * f + 156.0 / 2911) * f,
                ((1.0 / 41 * f - 45.0 / 2911) * f - 26.0 / 2911) * f};
    }
}

TEST(Interpolate, WeightsFollowTheKernelsAndSumToOne)
{
    // Both tables are indexed by method, and method 0 has no taps. The first offset counts from
    // the truncated position: six taps starting at -2 cover offsets -2 to 3.
    const int expectedTaps[] = {0, 2, 4, 4, 4, 6, 8};
    const int expectedFirst[] = {0, 0, -1, -1, -1, -2, -3};
    for (int method = 0; method <= 6; ++method) {
        int first;
        EXPECT_EQ(expectedTaps[method], InterpolateTaps(method, first));
        EXPECT_EQ(expectedFirst[method], first);
    }
    // Negative fractions belong here because a position between -1 and 0 truncates to 0 and keeps
    // its negative remainder.
    for (int method = 1; method <= 6; ++method)
        for (float f : {-0.75f, -0.3f, 0.0f, 0.1f, 0.25f, 0.5f, 0.77f, 0.999f}) {
            float w[8];
            const std::vector<double> expected = ExpectedWeights(method, f);
            ASSERT_EQ(static_cast<int>(expected.size()), InterpolateWeights(method, f, w));
            double sum = 0;
            for (size_t k = 0; k < expected.size(); ++k) {
                EXPECT_NEAR(expected[k], w[k], 2e-6) << "method " << method << " f " << f << " tap " << k;
                sum += w[k];
            }
            EXPECT_NEAR(1.0, sum, 2e-6) << "method " << method << " f " << f;
        }
}

// Interior samples against the separable sum written out in double precision.
TYPED_TEST(InterpolateTyped, InteriorSamplesAreTheSeparableSum)
{
    using T = TypeParam;
    // The size keeps the widest window inside the picture: eight taps reach from 3 before to 4
    // after the truncated position, so x from 4 to 15 reads columns 1 to 19 at most and y from 4
    // to 13 rows 1 to 17. The wrap flag therefore has no influence.
    ZImage image = RandomPicture<T>(20, 18, GFL_RGB, 2);
    const float scale = ScaleOf<T>();
    // One generator with a fixed seed serves all methods, so each method gets its own 40 positions
    // and a failure can be repeated.
    std::mt19937 rng(3);
    for (int method = 1; method <= 6; ++method)
        for (int n = 0; n < 40; ++n) {
            const float x = std::uniform_real_distribution<float>(4.0f, 15.0f)(rng);
            const float y = std::uniform_real_distribution<float>(4.0f, 13.0f)(rng);
            float out[3];
            ASSERT_TRUE(Interpolate<T>(out, image, 20, 18, 3, x, y, method, scale, true, nullptr));
            int first;
            const int taps = InterpolateTaps(method, first);
            const int i0 = static_cast<int>(x), j0 = static_cast<int>(y);
            const std::vector<double> wx = ExpectedWeights(method, x - i0), wy = ExpectedWeights(method, y - j0);
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int m = 0; m < taps; ++m)
                    for (int k = 0; k < taps; ++k)
                        sum += wx[k] * wy[m] * Component<T>(image, i0 + first + k, j0 + first + m, c);
                // The expected sum is scaled only at the end, and the tolerance applies to the
                // scaled value.
                EXPECT_NEAR(sum * scale, out[c], 2e-5) << "method " << method << " at " << x << ", " << y;
            }
        }
}

// Taps beyond the edges read the picture extended by edge copies (rows; columns
// without wrap) or by repeats (columns with wrap, even when the picture is narrower
// than the window): the same sample, to the bit, as the extended picture gives at the
// shifted position.
TYPED_TEST(InterpolateTyped, EdgesBehaveLikeAnExtendedPicture)
{
    using T = TypeParam;
    // Eight extra pixels per side exceed the 3 before and 4 after that the widest window needs, so
    // sampling the extended picture never meets its own edges.
    const int margin = 8;
    const float scale = ScaleOf<T>();
    for (int w : {1, 2, 3, 6})
        for (bool wrap : {false, true}) {
            const int h = 3;
            ZImage image = RandomPicture<T>(w, h, GFL_RGB, 10 + w);
            ZImage extended(w + 2 * margin, h + 2 * margin, GFL_RGB, BitsOf<T>(), false);
            FillFrom<T>(
                extended, image,
                [&](int x) {
                    const int c = x - margin;
                    // The second modulo is needed because % keeps the sign of a negative left
                    // operand: for w = 2, c = -3 gives -1, then 1, which is the right column.
                    return wrap ? ((c % w) + w) % w : std::min(std::max(c, 0), w - 1);
                },
                [&](int y) { return std::min(std::max(y - margin, 0), h - 1); });
            for (int method = 1; method <= 6; ++method)
                for (int xi = 0; xi < 8 * w; ++xi)
                    for (int yi = 0; yi < 8 * h; ++yi) {
                        // Steps of an eighth are exact in float, and stay exact after the margin
                        // is added. Both calls therefore see the same fraction, which the bitwise
                        // comparison depends on.
                        const float x = xi / 8.0f, y = yi / 8.0f;
                        float out[3], expected[3];
                        ASSERT_TRUE(Interpolate<T>(out, image, w, h, 3, x, y, method, scale, wrap, nullptr));
                        ASSERT_TRUE(Interpolate<T>(expected, extended, w + 2 * margin, h + 2 * margin, 3, x + margin,
                                                   y + margin, method, scale, false, nullptr));
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(expected[c], out[c]) << "width " << w << " wrap " << wrap << " method "
                                                           << method << " at " << x << ", " << y;
                    }
        }
}

TEST(Interpolate, BilinearCasesAtEdgesAndCentres)
{
    ZImage image(4, 2, GFL_RGB, 8, true);
    const unsigned char pixels[2][4][3] = {{{255, 128, 0}, {10, 20, 30}, {0, 0, 0}, {100, 50, 250}},
                                           {{30, 60, 90}, {50, 40, 0}, {1, 2, 3}, {4, 5, 6}}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                SetComponent<unsigned char>(image, x, y, c, pixels[y][x][c]);
    const float scale = static_cast<float>(1.0 / 255.0);
    EXPECT_EQ(0.003921568859368563, static_cast<double>(scale));
    float out[3];

    ASSERT_TRUE(Interpolate<unsigned char>(out, image, 4, 2, 3, 0, 0, 1, scale, true, nullptr));
    EXPECT_FLOAT_EQ(1.0f, out[0]);
    EXPECT_NEAR(0.50196, out[1], 1e-5);
    EXPECT_EQ(0.0f, out[2]);

    // The mean of four pixels.
    ASSERT_TRUE(Interpolate<unsigned char>(out, image, 4, 2, 3, 0.5f, 0.5f, 1, 1.0f, true, nullptr));
    // Each tap weighs 0.25, so the first component is 345 / 4 = 86.25.
    EXPECT_FLOAT_EQ((255 + 10 + 30 + 50) / 4.0f, out[0]);
    EXPECT_FLOAT_EQ((128 + 20 + 60 + 40) / 4.0f, out[1]);
    EXPECT_FLOAT_EQ((0 + 30 + 90 + 0) / 4.0f, out[2]);

    // x = width - 0.5: with wrap the right tap is column 0, without it the last column.
    ASSERT_TRUE(Interpolate<unsigned char>(out, image, 4, 2, 3, 3.5f, 0, 1, 1.0f, true, nullptr));
    EXPECT_FLOAT_EQ((100 + 255) / 2.0f, out[0]);
    EXPECT_FLOAT_EQ((250 + 0) / 2.0f, out[2]);
    ASSERT_TRUE(Interpolate<unsigned char>(out, image, 4, 2, 3, 3.5f, 0, 1, 1.0f, false, nullptr));
    // Both taps fall on column 3, so its value comes back unchanged.
    EXPECT_FLOAT_EQ(100.0f, out[0]);

    // x in (-1, 0) truncates to column 0 and extrapolates with the negative fraction.
    ASSERT_TRUE(Interpolate<unsigned char>(out, image, 4, 2, 3, -0.25f, 0, 1, 1.0f, false, nullptr));
    // The weights are 1.25 for column 0 and -0.25 for column 1, giving 318.75 - 2.5 = 316.25,
    // above the byte range.
    EXPECT_FLOAT_EQ(1.25f * 255 - 0.25f * 10, out[0]);
}

TEST(Interpolate, PositionsOutsideThePictureTakeNoSample)
{
    ZImage image = RandomPicture<unsigned char>(5, 4, GFL_RGB, 4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The limits themselves are outside: x = 5 equals the width and is refused even with wrap, and
    // so is exactly -1, although values between -1 and 0 are accepted.
    const float positions[][2] = {{5, 0},    {5.5f, 1},  {1e30f, 0}, {-1, 0},    {-1.5f, 2}, {-1e30f, 0},
                                  {0, 4},    {0, -1},    {2, 1e9f},  {nan, 0},   {0, nan},   {inf, 0},
                                  {-inf, 0}, {0, inf},   {0, -inf},  {nan, nan}};
    // Method 0 is included to show that the position is tested before the method: inside the
    // picture it would return true without a mask.
    for (int method = 0; method <= 6; ++method)
        for (bool wrap : {false, true})
            for (const auto& p : positions) {
                float out[3] = {-7, -7, -7};
                EXPECT_FALSE(Interpolate<unsigned char>(out, image, 5, 4, 3, p[0], p[1], method, 1.0f, wrap, nullptr))
                    << p[0] << ", " << p[1];
                EXPECT_EQ(-7.0f, out[0]);
                EXPECT_EQ(-7.0f, out[2]);
            }
}

TEST(Interpolate, MethodsWithoutTapsGiveZeroUnlessMasked)
{
    ZImage image = RandomPicture<unsigned char>(5, 4, GFL_RGB, 5);
    ZImage mask = RandomPicture<unsigned char>(5, 4, GFL_RGB, 6);
    // With no taps the sum is empty, hence zero. With a mask, "every tap matches" holds trivially
    // for no taps, so the sample is refused whatever the mask contains.
    for (int method : {0, 7, -1, 1000}) {
        float out[3] = {-7, -7, -7};
        EXPECT_TRUE(Interpolate<unsigned char>(out, image, 5, 4, 3, 1.5f, 2.5f, method, 1.0f, true, nullptr));
        EXPECT_EQ(0.0f, out[0]);
        EXPECT_EQ(0.0f, out[1]);
        EXPECT_EQ(0.0f, out[2]);
        out[0] = -7;
        EXPECT_FALSE(Interpolate<unsigned char>(out, image, 5, 4, 3, 1.5f, 2.5f, method, 1.0f, true, &mask));
        EXPECT_EQ(-7.0f, out[0]);
    }
}

TYPED_TEST(InterpolateTyped, MaskedWhenEveryTapMatchesTheMask)
{
    using T = TypeParam;
    // A grey-looking picture (three equal components) and a mask holding that value.
    ZImage image(6, 5, GFL_RGB, BitsOf<T>(), true);
    ZImage mask(6, 5, GFL_RGB, BitsOf<T>(), true);
    const T key = static_cast<T>(std::is_same<T, float>::value ? 0.5 : 77);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c) {
                SetComponent<T>(image, x, y, c, key);
                // Only the mask's first component equals the key; the other two are 1. A match
                // therefore shows that all three picture components are compared with the mask's
                // first.
                SetComponent<T>(mask, x, y, c, c == 0 ? key : T(1));
            }
    float out[3] = {-7, -7, -7};
    for (int method = 1; method <= 6; ++method)
        EXPECT_FALSE(Interpolate<T>(out, image, 6, 5, 3, 2.5f, 2.5f, method, 1.0f, true, &mask)) << method;
    EXPECT_EQ(-7.0f, out[0]);

    // One component of one tap differing lets the sample go ahead; outside the
    // window it does not.
    SetComponent<T>(image, 0, 0, 2, T(3));
    // At 3.5 the bilinear taps are columns and rows 3 and 4, so the changed pixel (0, 0) is not
    // among them; at 0.5 it is.
    EXPECT_FALSE(Interpolate<T>(out, image, 6, 5, 3, 3.5f, 3.5f, 1, 1.0f, false, &mask));
    EXPECT_TRUE(Interpolate<T>(out, image, 6, 5, 3, 0.5f, 0.5f, 1, 1.0f, false, &mask));
    SetComponent<T>(image, 0, 0, 2, key);
    // The picture is uniform again, and now the mask differs at (4, 4), the last of the four taps.
    // The mask must thus be looked up at each tap, not only at the first.
    SetComponent<T>(mask, 4, 4, 0, T(2));
    EXPECT_TRUE(Interpolate<T>(out, image, 6, 5, 3, 3.5f, 3.5f, 1, 1.0f, false, &mask));
}

TEST(Interpolate, FourthComponentIsNeverReadAndResultsAreNotClamped)
{
    ZImage rgba = RandomPicture<float>(6, 5, GFL_RGBA, 7);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            SetComponent<float>(rgba, x, y, 0, 2.0f);
            SetComponent<float>(rgba, x, y, 1, -1.0f);
        }
    ZImage otherAlpha(rgba);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            SetComponent<float>(otherAlpha, x, y, 3, std::numeric_limits<float>::quiet_NaN());
    for (int method = 1; method <= 6; ++method) {
        float a[3], b[3];
        ASSERT_TRUE(Interpolate<float>(a, rgba, 6, 5, 4, 2.0f, 3.0f, method, 1.0f, true, nullptr));
        ASSERT_TRUE(Interpolate<float>(b, otherAlpha, 6, 5, 4, 2.0f, 3.0f, method, 1.0f, true, nullptr));
        EXPECT_EQ(2.0f, a[0]);
        EXPECT_EQ(-1.0f, a[1]);
        // Whole positions give back the constants 2 and -1, values a clamp to 0..1 would change.
        // This fractional position gives several taps a share in the result.
        ASSERT_TRUE(Interpolate<float>(a, rgba, 6, 5, 4, 2.3f, 3.6f, method, 1.0f, true, nullptr));
        ASSERT_TRUE(Interpolate<float>(b, otherAlpha, 6, 5, 4, 2.3f, 3.6f, method, 1.0f, true, nullptr));
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(a[c], b[c]);
    }
}

TEST(InterpolateDeathTest, PicturesSmallerThanClaimedOrWithFewerComponentsStop)
{
    ZImage image = RandomPicture<unsigned char>(5, 4, GFL_RGB, 8);
    ZImage grey(5, 4, GFL_GREY, 8, true);
    float out[3];
    // The three calls each break one condition: a claimed width of 6 for 5 columns, 16-bit access
    // to an 8-bit picture, and three components claimed for a grey one. Each statement runs in a
    // child process, so the test goes on after it dies.
    EXPECT_DEATH(Interpolate<unsigned char>(out, image, 6, 4, 3, 1, 1, 1, 1.0f, true, nullptr),
                 "function Interpolate, file Remap/Interpolate");
    EXPECT_DEATH(Interpolate<unsigned short>(out, image, 5, 4, 3, 1, 1, 1, 1.0f, true, nullptr),
                 "function Interpolate, file Remap/Interpolate");
    EXPECT_DEATH(Interpolate<unsigned char>(out, grey, 5, 4, 3, 1, 1, 1, 1.0f, true, nullptr),
                 "function Interpolate, file Remap/Interpolate");
}

} // namespace
