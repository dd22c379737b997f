// Small dense systems in single precision: LU factorisation with partial
// (row) pivoting, rows left in place and their order in a permutation, then
// forward and back substitution per right-hand side. Every operation is one
// float operation in a fixed order, so the paths agree to the bit.
#include "primitives/MatrixSolver.h"

#include <cmath>
#include <cstddef>

namespace prim::PRIM_VARIANT {
namespace {

// Factorises a square matrix into two triangles that share one array, then solves it for a number
// of right-hand sides. The Impl entries check their arguments and choose between a view with a
// fixed 4-byte element stride and one with run-time strides; both run the same templates, which
// pick a routine by size. Row perm[k] of the stored factors is row k of the triangles, so the
// solver needs the permutation that came with the factors, and those must come from a
// factorisation that succeeded.
constexpr float GeneralPivotLimit = 0x1p-23f;  // general sizes: |pivot| <= this is singular
// Pivots this small still have a finite reciprocal, at most 2^125 in magnitude.
constexpr float SmallPivotLimit = 0x1p-125f;   // sizes 3 to 6: |pivot| < this is singular

// A float matrix or vector set addressed through byte strides; Step is the
// element stride when known at compile time (0: taken from the object).
template <int Step>
struct Strided
{
    const uint8_t* base;
    ptrdiff_t row, element;
    Strided(const float* p, int32_t rowStride, int32_t elementStride)
        : base(reinterpret_cast<const uint8_t*>(p)), row(rowStride), element(Step ? Step : elementStride)
    {
    }
    // Strides count bytes, not floats: with a row stride of 16 and an element stride of 4, At(2,
    // 3) lies 44 bytes past the base. For right-hand sides and solutions, i is the vector and j
    // the component. The const is cast away so that one view type serves input and output; only
    // destination views may be written through.
    float* At(ptrdiff_t i, ptrdiff_t j) const
    {
        return reinterpret_cast<float*>(const_cast<uint8_t*>(base) + i * row + j * (Step ? Step : element));
    }
};

// General sizes, in the destination.
template <int Step>
PrimitiveStatus FactoriseAnySize(Strided<Step> s, int32_t* perm, Strided<Step> d, int32_t n)
{
    // The whole matrix is copied before any elimination, so factorising in place works when source
    // and destination have the same address and strides.
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            *d.At(i, j) = *s.At(i, j);
    for (int32_t i = 0; i < n; ++i)
        perm[i] = i;
    for (int32_t k = 0; k + 1 < n; ++k) {
        int32_t best = k;
        float magnitude = std::fabs(*d.At(perm[k], k));
        for (int32_t i = k + 1; i < n; ++i) {
            const float m = std::fabs(*d.At(perm[i], k));
            // The strict comparison keeps the earliest row on a tie.
            if (m > magnitude) {
                magnitude = m;
                best = i;
            }
        }
        // Written as a negated comparison so that a NaN pivot is refused too. On this return the
        // destination holds a partly eliminated matrix.
        if (!(magnitude > GeneralPivotLimit))
            return StatusSingularMatrix;
        if (best != k) {
            const int32_t t = perm[k];
            perm[k] = perm[best];
            perm[best] = t;
        }
        const float r = 1.0f / *d.At(perm[k], k);
        // The multipliers take the places of the eliminated elements; the unit diagonal of the
        // lower triangle is implied and not stored. Rows {1, 2} and {4, 4} give the order {1, 0},
        // a multiplier of 0.25 in row 0 and 2 - 0.25 * 4 = 1 beside it.
        for (int32_t i = k + 1; i < n; ++i)
            *d.At(perm[i], k) = *d.At(perm[i], k) * r;
        for (int32_t i = k + 1; i < n; ++i) {
            const float l = *d.At(perm[i], k);
            for (int32_t j = k + 1; j < n; ++j)
                *d.At(perm[i], j) = *d.At(perm[i], j) - l * *d.At(perm[k], j);
        }
    }
    // The last column has no row left to swap with, so its pivot is tested outside the loop. For n
    // = 1 this is the only test.
    if (!(std::fabs(*d.At(perm[n - 1], n - 1)) > GeneralPivotLimit))
        return StatusSingularMatrix;
    return StatusNoError;
}

// Sizes 3 to 6 in local storage; a row of the factors is written as soon as
// its pivot is accepted.
template <int N, int Step>
PrimitiveStatus FactoriseSmall(Strided<Step> s, int32_t* perm, Strided<Step> d)
{
    float a[N][N];
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            a[i][j] = *s.At(i, j);
    int32_t p[N];
    for (int i = 0; i < N; ++i)
        p[i] = i;
    // Once its pivot is accepted a row is final, with multipliers left of the diagonal and the
    // upper triangle from it on, because later steps change only the rows after it in pivot order.
    auto writeRow = [&](int row) {
        for (int j = 0; j < N; ++j)
            *d.At(row, j) = a[row][j];
    };
    for (int k = 0; k + 1 < N; ++k) {
        int best = k;
        float magnitude = std::fabs(a[p[k]][k]);
        for (int i = k + 1; i < N; ++i) {
            const float m = std::fabs(a[p[i]][k]);
            if (m > magnitude) {
                magnitude = m;
                best = i;
            }
        }
        // On a singular matrix the rows already accepted have been written and the others in the
        // destination are untouched. The permutation is still handed over complete.
        if (!(magnitude >= SmallPivotLimit)) {
            for (int i = 0; i < N; ++i)
                perm[i] = p[i];
            return StatusSingularMatrix;
        }
        if (best != k) {
            const int32_t t = p[k];
            p[k] = p[best];
            p[best] = t;
        }
        writeRow(p[k]);
        const float r = 1.0f / a[p[k]][k];
        for (int i = k + 1; i < N; ++i)
            a[p[i]][k] = a[p[i]][k] * r;
        for (int i = k + 1; i < N; ++i) {
            const float l = a[p[i]][k];
            for (int j = k + 1; j < N; ++j)
                a[p[i]][j] = a[p[i]][j] - l * a[p[k]][j];
        }
    }
    for (int i = 0; i < N; ++i)
        perm[i] = p[i];
    if (!(std::fabs(a[p[N - 1]][N - 1]) >= SmallPivotLimit))
        return StatusSingularMatrix;
    writeRow(p[N - 1]);
    return StatusNoError;
}

// The size also decides the singularity limit: a pivot of 2^-30 is accepted for n = 4 and refused
// for n = 7.
template <int Step>
PrimitiveStatus Factorise(Strided<Step> s, int32_t* perm, Strided<Step> d, int32_t n)
{
    switch (n) {
    case 3: return FactoriseSmall<3>(s, perm, d);
    case 4: return FactoriseSmall<4>(s, perm, d);
    case 5: return FactoriseSmall<5>(s, perm, d);
    case 6: return FactoriseSmall<6>(s, perm, d);
    default: return FactoriseAnySize(s, perm, d, n);
    }
}

// Sizes 3 to 6: reciprocals of the diagonal once per call; forward
// substitution subtracts the products of columns 1 .. k - 1, then column 0;
// back substitution from the last column down, then times the reciprocal.
template <int N, int Step>
void SolveSmall(Strided<Step> lu, const int32_t* perm, Strided<Step> b, Strided<Step> x, int32_t count)
{
    // Copying the factors in pivot order lets the loops below index them directly; from here on
    // the permutation applies only to the right-hand side.
    float u[N][N], r[N];
    for (int k = 0; k < N; ++k)
        for (int j = 0; j < N; ++j)
            u[k][j] = *lu.At(perm[k], j);
    for (int k = 0; k < N; ++k)
        r[k] = 1.0f / u[k][k];
    for (int32_t v = 0; v < count; ++v) {
        float y[N];
        y[0] = *b.At(v, perm[0]);
        for (int k = 1; k < N; ++k) {
            float t = *b.At(v, perm[k]);
            // For k = 3 the products are taken off in the order 1, 2, 0. Another order could round
            // differently and change the last bits.
            for (int j = 1; j < k; ++j)
                t = t - u[k][j] * y[j];
            y[k] = t - u[k][0] * y[0];
        }
        // The solution is stored only after its whole right-hand side has been used, so for these
        // sizes a vector may be solved in place.
        float out[N];
        out[N - 1] = y[N - 1] * r[N - 1];
        for (int k = N - 2; k >= 0; --k) {
            float t = y[k];
            for (int j = N - 1; j > k; --j)
                t = t - u[k][j] * out[j];
            out[k] = t * r[k];
        }
        for (int k = 0; k < N; ++k)
            *x.At(v, k) = out[k];
    }
}

// Other sizes: sums from 0 in ascending order, divisions by the diagonal;
// the forward results are kept in x.
template <int Step>
void SolveAnySize(Strided<Step> lu, const int32_t* perm, Strided<Step> b, Strided<Step> x, int32_t n,
                  int32_t count)
{
    for (int32_t v = 0; v < count; ++v) {
        *x.At(v, 0) = *b.At(v, perm[0]);
        // Component 0 of x is already written while b is still being read, so x must not overlap b
        // here: with the order {1, 0}, x[0] = b[1] would destroy b[0] before its turn. Continuing
        // the 2 x 2 example, b = {5, 12} gives forward values 12 and 5 - 0.25 * 12 = 2.
        for (int32_t k = 1; k < n; ++k) {
            float sum = 0.0f;
            for (int32_t j = 0; j < k; ++j)
                sum = sum + *lu.At(perm[k], j) * *x.At(v, j);
            *x.At(v, k) = *b.At(v, perm[k]) - sum;
        }
        *x.At(v, n - 1) = *x.At(v, n - 1) / *lu.At(perm[n - 1], n - 1);
        // Going downwards, the components after k are already solutions while component k still
        // holds its forward value. In the example x[1] = 2 / 1 = 2, then x[0] = (12 - 4 * 2) / 4 =
        // 1.
        for (int32_t k = n - 2; k >= 0; --k) {
            float sum = 0.0f;
            for (int32_t j = k + 1; j < n; ++j)
                sum = sum + *lu.At(perm[k], j) * *x.At(v, j);
            *x.At(v, k) = (*x.At(v, k) - sum) / *lu.At(perm[k], k);
        }
    }
}

template <int Step>
void Solve(Strided<Step> lu, const int32_t* perm, Strided<Step> b, Strided<Step> x, int32_t n, int32_t count)
{
    switch (n) {
    case 3: SolveSmall<3>(lu, perm, b, x, count); break;
    case 4: SolveSmall<4>(lu, perm, b, x, count); break;
    case 5: SolveSmall<5>(lu, perm, b, x, count); break;
    case 6: SolveSmall<6>(lu, perm, b, x, count); break;
    default: SolveAnySize(lu, perm, b, x, n, count); break;
    }
}

inline bool BadStride(int32_t stride)
{
    // Zero and negative strides are refused, and so are those that would split a float: 12 passes,
    // 6 does not. Whether a row stride is long enough for n elements is not tested, so that is up
    // to the caller.
    return stride < 1 || stride % 4 != 0;
}

} // namespace

// Takes its arguments unchecked, as do the other entries without Impl in their names; n must be at
// least 1.
PrimitiveStatus MatrixFactoriseContiguous32f(const float* src, int32_t srcRowStride, int32_t* permutation,
                                             float* dst, int32_t dstRowStride, int32_t n)
{
    return Factorise(Strided<4>(src, srcRowStride, 4), permutation, Strided<4>(dst, dstRowStride, 4), n);
}

PrimitiveStatus MatrixFactoriseStrided32f(const float* src, int32_t srcRowStride, int32_t srcElementStride,
                                          int32_t* permutation, float* dst, int32_t dstRowStride,
                                          int32_t dstElementStride, int32_t n)
{
    // Two element strides: the strided view takes each its own.
    const Strided<0> s(src, srcRowStride, srcElementStride), d(dst, dstRowStride, dstElementStride);
    return Factorise(s, permutation, d, n);
}

// Skips the choice by size, so sizes 3 to 6 also get the general elimination and its larger pivot
// limit.
PrimitiveStatus MatrixFactoriseContiguousAnySize32f(const float* src, int32_t srcRowStride, int32_t* permutation,
                                                    float* dst, int32_t dstRowStride, int32_t n)
{
    return FactoriseAnySize(Strided<4>(src, srcRowStride, 4), permutation, Strided<4>(dst, dstRowStride, 4), n);
}

PrimitiveStatus MatrixFactoriseStridedAnySize32f(const float* src, int32_t srcRowStride, int32_t srcElementStride,
                                                 int32_t* permutation, float* dst, int32_t dstRowStride,
                                                 int32_t dstElementStride, int32_t n)
{
    return FactoriseAnySize(Strided<0>(src, srcRowStride, srcElementStride), permutation,
                            Strided<0>(dst, dstRowStride, dstElementStride), n);
}

// Each right-hand side is a run of n adjacent floats, and the vector strides lead from one to the
// next.
void MatrixSolveContiguous32f(const float* lu, int32_t luRowStride, const int32_t* permutation, const float* b,
                              int32_t bVectorStride, float* x, int32_t xVectorStride, int32_t n, int32_t count)
{
    Solve(Strided<4>(lu, luRowStride, 4), permutation, Strided<4>(b, bVectorStride, 4),
          Strided<4>(x, xVectorStride, 4), n, count);
}

void MatrixSolveStrided32f(const float* lu, int32_t luRowStride, int32_t luElementStride,
                           const int32_t* permutation, const float* b, int32_t bVectorStride,
                           int32_t bElementStride, float* x, int32_t xVectorStride, int32_t xElementStride,
                           int32_t n, int32_t count)
{
    Solve(Strided<0>(lu, luRowStride, luElementStride), permutation, Strided<0>(b, bVectorStride, bElementStride),
          Strided<0>(x, xVectorStride, xElementStride), n, count);
}

PrimitiveStatus MatrixFactorise32fImpl(const float* src, int32_t srcRowStride, int32_t srcElementStride,
                                       int32_t* permutation, float* dst, int32_t dstRowStride,
                                       int32_t dstElementStride, int32_t n)
{
    // Arguments are tested in a fixed order and the first failure decides the status, before
    // anything is written.
    if (!src || !dst || !permutation)
        return StatusNullPointerError;
    if (n < 1)
        return StatusSizeError;
    if (BadStride(srcRowStride) || BadStride(srcElementStride) || BadStride(dstRowStride) ||
        BadStride(dstElementStride))
        return StatusStrideError;
    // Only the element strides matter for this choice; row strides may include padding.
    if (srcElementStride == 4 && dstElementStride == 4)
        return MatrixFactoriseContiguous32f(src, srcRowStride, permutation, dst, dstRowStride, n);
    return MatrixFactoriseStrided32f(src, srcRowStride, srcElementStride, permutation, dst, dstRowStride,
                                     dstElementStride, n);
}

PrimitiveStatus MatrixSolve32fImpl(const float* lu, int32_t luRowStride, int32_t luElementStride,
                                   const int32_t* permutation, const float* b, int32_t bVectorStride,
                                   int32_t bElementStride, float* x, int32_t xVectorStride, int32_t xElementStride,
                                   int32_t n, int32_t count)
{
    if (!lu || !b || !x || !permutation)
        return StatusNullPointerError;
    if (count < 1)
        return StatusCountError;
    if (n < 1)
        return StatusSizeError;
    if (BadStride(luRowStride) || BadStride(luElementStride) || BadStride(bVectorStride) ||
        BadStride(bElementStride) || BadStride(xVectorStride) || BadStride(xElementStride))
        return StatusStrideError;
    // A single element stride other than 4 sends all three arrays through the run-time strides.
    // The arithmetic and its order are the same either way.
    if (luElementStride == 4 && bElementStride == 4 && xElementStride == 4)
        MatrixSolveContiguous32f(lu, luRowStride, permutation, b, bVectorStride, x, xVectorStride, n, count);
    else
        MatrixSolveStrided32f(lu, luRowStride, luElementStride, permutation, b, bVectorStride, bElementStride, x,
                              xVectorStride, xElementStride, n, count);
    // The status covers the arguments only; the solver does not test the diagonal of the factors.
    return StatusNoError;
}

} // namespace prim::PRIM_VARIANT
