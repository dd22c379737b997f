// Interpolation weights of the cubic modes and of Lanczos, one set per source
// fraction. Distances to the taps are formed in single precision; the cubic
// kernels are evaluated in double and stored as float, the Lanczos kernel is
// read from its sampled table and normalised in single precision.
#include "primitives/ResizeKernels.h"

#include <cmath>

namespace prim::PRIM_VARIANT {
namespace {

struct Lagrange
{
    static double Near(double d) { return (d * d * d - d) * 0.5 + (1.0 - d * d); }
    static double Far(double d)
    {
        return (-0.16666666666666666 * (d * d) - 1.8333333333333333) * d + (d * d + 1.0);
    }
};

struct BSpline
{
    static double Near(double d) { return d * d * d * 0.5 + 0.6666666666666666 - d * d; }
    static double Far(double d)
    {
        return d * d * d * -0.16666666666666666 + 1.3333333333333333 + d * d - d - d;
    }
};

struct CatmullRom
{
    static double Near(double d) { return (1.5 * d - 2.5) * (d * d) + 1.0; }
    static double Far(double d) { return (-0.5 * d + 2.5) * (d * d) + (2.0 - 4.0 * d); }
};

// B = 1/2, C = 3/10.
struct MitchellBC
{
    static double Near(double d) { return (0.95 * d - 1.7) * (d * d) + 0.8333333333333334; }
    static double Far(double d)
    {
        return (-0.38333333333333336 * d + 2.0) * (d * d) + (1.8666666666666667 - 3.4 * d);
    }
};

template <class K>
void CubicWeights(const float* fractions, int32_t count, float* weights)
{
    for (int32_t i = 0; i < count; ++i) {
        const float x0 = -1.0f - fractions[i];
        const float x[4] = {x0, x0 + 1.0f, x0 + 2.0f, x0 + 3.0f};
        for (int k = 0; k < 4; ++k) {
            const double d = std::fabs(static_cast<double>(x[k]));
            const double w = d < 1.0 ? K::Near(d) : d < 2.0 ? K::Far(d) : 0.0;
            weights[4 * i + k] = static_cast<float>(w);
        }
    }
}

} // namespace

void CubicWeightsLagrange(const float* fractions, int32_t count, float* weights)
{
    CubicWeights<Lagrange>(fractions, count, weights);
}

void CubicWeightsBSpline(const float* fractions, int32_t count, float* weights)
{
    CubicWeights<BSpline>(fractions, count, weights);
}

void CubicWeightsCatmullRom(const float* fractions, int32_t count, float* weights)
{
    CubicWeights<CatmullRom>(fractions, count, weights);
}

void CubicWeightsBC(const float* fractions, int32_t count, float* weights)
{
    CubicWeights<MitchellBC>(fractions, count, weights);
}

int32_t LanczosWeights(const float* fractions, int32_t count, float* weights)
{
    const float* table = LanczosWeightTable;
    int32_t done = 0;
    for (int32_t i = 0; i < count; ++i, ++done) {
        const float x0 = -2.0f - fractions[i];
        float w[6];
        for (int k = 0; k < 6; ++k) {
            const float x = k == 0 ? x0 : x0 + static_cast<float>(k);
            if (x > -3.0f && x < 3.0f) {
                const float s = static_cast<float>(std::fabs(static_cast<double>(x)) * 100.0);
                const int32_t m = static_cast<int32_t>(s);
                const float frac = s - static_cast<float>(m);
                w[k] = table[m] + (table[m + 1] - table[m]) * frac;
            } else {
                w[k] = 0.0f;
            }
        }
        const float sum = w[0] + w[1] + w[2] + w[3] + w[4] + w[5];
        // One Newton-Raphson step on a reciprocal; the start is the exact
        // quotient, so the result is the same on every processor.
        const float r0 = 1.0f / sum;
        const float r = 2.0f * r0 - sum * r0 * r0;
        float* out = weights + 6 * i;
        out[0] = w[0] * r;
        out[1] = w[1] * r;
        out[2] = w[2] * r;
        out[3] = w[3] * r;
        out[4] = w[4] / sum;
        out[5] = w[5] / sum;
    }
    return done;
}

} // namespace prim::PRIM_VARIANT
