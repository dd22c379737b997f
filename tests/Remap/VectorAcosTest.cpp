/*
 * Compares the two-lane arc cosines of remapvec with std::acos, counting the error in
 * representable doubles. Each value shares its vector with a different one, so an error that leaks
 * between lanes is noticed. Inside -1 .. 1 a result may be one step off; outside, its lane must be
 * NaN while the other lane stays correct.
 */
#include "Remap/VectorAcos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Read as integers, neighbouring doubles of one sign differ by 1, so the difference counts the
// steps between them. With different signs only 0.0 and -0.0 count as equal; anything else gets
// the largest distance and fails. So does a NaN against an ordinary number, as their bit patterns
// lie far apart.
int64_t UlpDistance(double a, double b)
{
    int64_t ia, ib;
    std::memcpy(&ia, &a, 8);
    std::memcpy(&ib, &b, 8);
    if ((ia < 0) != (ib < 0))
        return a == b ? 0 : std::numeric_limits<int64_t>::max();
    return ia > ib ? ia - ib : ib - ia;
}

// Both lanes through AcosPd (and AcosNonNegativePd for x >= 0), each value paired
// with a partner from the other range so that mixed lanes are covered too.
void ExpectWithinOneUlp(double x, double partner)
{
    double lanes[2];
    // _mm_set_pd takes the upper lane first, so x lands in lanes[0] and partner in lanes[1].
    _mm_storeu_pd(lanes, remapvec::AcosPd(_mm_set_pd(partner, x)));
    ASSERT_LE(UlpDistance(std::acos(x), lanes[0]), 1) << x << " with " << partner;
    ASSERT_LE(UlpDistance(std::acos(partner), lanes[1]), 1) << partner << " with " << x;
    if (x >= 0 && partner >= 0) {
        _mm_storeu_pd(lanes, remapvec::AcosNonNegativePd(_mm_set_pd(partner, x)));
        ASSERT_LE(UlpDistance(std::acos(x), lanes[0]), 1) << x << " with " << partner;
        ASSERT_LE(UlpDistance(std::acos(partner), lanes[1]), 1) << partner << " with " << x;
    }
}

TEST(VectorAcos, WithinOneUlpOfTheLibraryOverTheDomain)
{
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 1e-300, -1e-300, 4.9e-324, 1e-17, 0.25};
    for (double v : {0.5, -0.5, 1.0, -1.0}) {
        // One step towards zero and one away from it. For 1 and -1 the outer step leaves the
        // domain, which is why values beyond 1 are erased below.
        values.push_back(std::nextafter(v, 0.0));
        values.push_back(std::nextafter(v, 2 * v));
    }
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::fabs(v) > 1; }),
                 values.end());
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (int i = 0; i < 200000; ++i) {
        // A draw of 0 with an exponent of -10 gives 1 - 1 / 1024, for example.
        values.push_back(uniform(rng));
        // Close to +-1, where acos is steep, down to the last bits.
        const double near = 1.0 - std::ldexp(uniform(rng) + 1.0, -static_cast<int>(rng() % 52) - 1);
        values.push_back(i % 2 ? near : -near);
    }
    for (size_t i = 0; i < values.size(); ++i) {
        ExpectWithinOneUlp(values[i], values[(i * 7 + 3) % values.size()]);
        ExpectWithinOneUlp(std::fabs(values[i]), 0.3);
        // A failed ASSERT only leaves the helper, so the loop has to stop itself.
        if (testing::Test::HasFatalFailure())
            return;
    }
    double lanes[2];
    _mm_storeu_pd(lanes, remapvec::AcosPd(_mm_set_pd(-1.0, 1.0)));
    EXPECT_EQ(0.0, lanes[0]);
    EXPECT_LE(UlpDistance(std::acos(-1.0), lanes[1]), 1);
}

TEST(VectorAcos, NaNOutsideTheDomain)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double x : {nan, inf, -inf, 1.0000001, -1.0000001, 2.0, -3.0}) {
        double lanes[2];
        _mm_storeu_pd(lanes, remapvec::AcosPd(_mm_set_pd(0.7, x)));
        EXPECT_TRUE(std::isnan(lanes[0])) << x;
        EXPECT_LE(UlpDistance(std::acos(0.7), lanes[1]), 1) << x;
        _mm_storeu_pd(lanes, remapvec::AcosPd(_mm_set_pd(x, 0.2)));
        EXPECT_TRUE(std::isnan(lanes[1])) << x;
        // Written as a negation so that NaN, for which every comparison is false, is tested too.
        if (!(x < 0)) {
            _mm_storeu_pd(lanes, remapvec::AcosNonNegativePd(_mm_set_pd(x, x)));
            EXPECT_TRUE(std::isnan(lanes[0]) && std::isnan(lanes[1])) << x;
        }
    }
}

} // namespace
