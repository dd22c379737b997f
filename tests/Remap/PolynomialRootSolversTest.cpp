#include "Remap/PolynomialRootSolvers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace {

TEST(PolynomialRootSolversTest, SolveCubicTable)
{
    const struct
    {
        const char* name;
        double c[3];
        int count;
        double roots[6]; // (real, imaginary) in the order returned
    } cases[] = {
        {"(x-1)(x-2)(x-3)", {-6, 11, -6}, 3, {3, 0, 1, 0, 2, 0}},
        {"x^3+x-1", {-1, 1, 0}, 1, {0.682328, 0, -0.341164, 1.161541, -0.341164, -1.161541}},
        {"x^3-x", {0, -1, 0}, 3, {0, 0, 1, 0, -1, 0}},
        {"x^3+x", {0, 1, 0}, 1, {0, 0, 0, 1, 0, -1}},
        {"(x-1)^3", {-1, 3, -3}, 3, {1, 0, 1, 0, 1, 0}},
        {"(x+2)^2 (x-1)", {-4, 0, 3}, 3, {1, 0, -2, 0, -2, 0}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        double r[6];
        EXPECT_EQ(t.count, SolveCubic(t.c, r));
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(t.roots[i], r[i], 2e-6) << "index " << i;
        // Each root solves the cubic.
        for (int i = 0; i < 3; ++i) {
            const std::complex<double> x(r[2 * i], r[2 * i + 1]);
            EXPECT_LT(std::abs(x * x * x + t.c[2] * x * x + t.c[1] * x + t.c[0]), 1e-9) << "root " << i;
        }
    }
}

TEST(PolynomialRootSolversTest, CubicRootNear)
{
    EXPECT_NEAR(0.682328, CubicRootNear(1, -1), 1e-6);

    // The distortion inverse k1 x^3 + x = r with three real roots: the one near r.
    const double k1 = -0.1, r = 0.5;
    const double x = CubicRootNear(1 / k1, -r / k1);
    EXPECT_NEAR(r, k1 * x * x * x + x, 1e-12);
    EXPECT_NEAR(r, x, 0.05);

    // No real root within 1e6 of -1/a.
    EXPECT_EQ(0.0, CubicRootNear(1e-7, -1));
}

TEST(PolynomialRootSolversTest, QuadraticRootNear)
{
    // Roots of x^2 - 3x + 2: 1 and 2.
    EXPECT_EQ(1.0, QuadraticRootNear(0.9, -3, 2));
    EXPECT_EQ(2.0, QuadraticRootNear(1.6, -3, 2));
    EXPECT_EQ(1.0, QuadraticRootNear(1.5, -3, 2)); // a tie gives the smaller root
    EXPECT_EQ(0.0, QuadraticRootNear(1.0, 0, 1));  // complex roots
}

TEST(PolynomialRootSolversTest, BisectionFindsTheRootBetweenUnorderedEnds)
{
    EXPECT_NEAR(1.0, BisectCubic(2, 0, 0, 0, -1), 1e-7);
    EXPECT_NEAR(1.0, BisectCubic(0, 2, 0, 0, -1), 1e-7);
    EXPECT_NEAR(0.3, BisectRadialPoly(1, 0, 0.3, 0, 0, 0), 1e-7);
}

TEST(PolynomialRootSolversTest, InvertFindsTheRootNearTheStart)
{
    EXPECT_NEAR(0.5, InvertRadialPoly(0.5, 0, 0, 0), 1e-7);

    const double k1 = -0.08, k2 = 0.01, k3 = -0.002;
    for (double y : {0.001, 0.3, 1.0}) {
        const double x = InvertRadialPoly(y, k1, k2, k3);
        EXPECT_NEAR(y, x + k1 * x * x * x + k2 * std::pow(x, 5) + k3 * std::pow(x, 7), 2e-7) << y;
    }

    // k2 t^3 + k1 t^2 + t = t0 with k1 = 0.1, k2 = -0.05, t0 = 1.
    const double t = InvertCubic(1.0, 0.1 / -0.05, 1 / -0.05, -1.0 / -0.05);
    EXPECT_NEAR(1.0, -0.05 * t * t * t + 0.1 * t * t + t, 1e-6);

    // x^3 + 1000: the root -10 lies 11 start values away, within reach.
    EXPECT_NEAR(-10.0, InvertCubic(1.0, 0, 0, 1000), 1e-6);
}

TEST(PolynomialRootSolversTest, LargeRootsEndTheBisection)
{
    // Near 1e10 doubles lie about 2e-6 apart, wider than the 1e-7 tolerance.
    EXPECT_DOUBLE_EQ(1e10, InvertRadialPoly(1e10, 0, 0, 0));
    EXPECT_NEAR(1e12, BisectRadialPoly(0, 1e13, 1e12, 0, 0, 0), 1e-3);
    EXPECT_NEAR(1e5, BisectCubic(0, 1e6, 0, 0, -1e15), 1e-7);
}

TEST(PolynomialRootSolversTest, WideningGivesUpWithZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // x^3 + 1e6: the root -100 lies beyond the widening's reach from 1.
    EXPECT_EQ(0.0, InvertCubic(1.0, 0, 0, 1e6));
    // A start of 0 gives a bracket that never grows.
    EXPECT_EQ(0.0, InvertCubic(0.0, 0, 0, 1));
    EXPECT_EQ(0.0, InvertRadialPoly(0.0, 0.1, 0, 0));
    EXPECT_EQ(0.0, InvertRadialPoly(nan, 0.1, 0, 0));
    EXPECT_EQ(0.0, InvertCubic(inf, 0, 0, 1));
}

} // namespace
