/*
 * Checks the LU factorisation and the solver built on it against references written here. A
 * double-precision elimination bounds the error, while single-precision references repeat the
 * specified operations in order and are compared bit for bit. Rows are not moved during
 * factorisation: the permutation lists them in pivot order, and both the solver and the references
 * reach the factors through it. Sizes 3 to 6 differ from the others in rounding order, in the
 * pivot they refuse and in what they leave behind on failure, so many tests pair a size from each
 * group. Regrouping a float expression in the references can change the last bit and break the
 * comparisons.
 */
#include "VariantHelpers.h"
#include "primitives/Primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Matrix = std::vector<float>;  // n x n, by rows

// ---------------------------------------------------------------------------
// References.

// Double-precision Gaussian elimination with partial pivoting.
std::vector<double> SolveDouble(const Matrix& a, const std::vector<float>& b, int n)
{
    // Each row has n + 1 columns with the right-hand side in the last one, so exchanges and
    // eliminations carry it along.
    std::vector<double> m(size_t(n * (n + 1)));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            m[size_t(i * (n + 1) + j)] = a[size_t(i * n + j)];
        m[size_t(i * (n + 1) + n)] = b[size_t(i)];
    }
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(m[size_t(i * (n + 1) + k)]) > std::fabs(m[size_t(p * (n + 1) + k)]))
                p = i;
        for (int j = 0; j <= n; ++j)
            std::swap(m[size_t(k * (n + 1) + j)], m[size_t(p * (n + 1) + j)]);
        for (int i = k + 1; i < n; ++i) {
            // Computed before the inner loop, which starts at column k and overwrites the element
            // the factor came from. The pivot is not tested for zero, so callers must pass a
            // non-singular matrix.
            const double f = m[size_t(i * (n + 1) + k)] / m[size_t(k * (n + 1) + k)];
            for (int j = k; j <= n; ++j)
                m[size_t(i * (n + 1) + j)] -= f * m[size_t(k * (n + 1) + j)];
        }
    }
    std::vector<double> x(static_cast<size_t>(n));
    // Back substitution runs from the last unknown upwards, since row k needs the values of x
    // after k.
    for (int k = n - 1; k >= 0; --k) {
        double s = m[size_t(k * (n + 1) + n)];
        for (int j = k + 1; j < n; ++j)
            s -= m[size_t(k * (n + 1) + j)] * x[size_t(j)];
        x[size_t(k)] = s / m[size_t(k * (n + 1) + k)];
    }
    return x;
}

// The factorisation in single precision, step by step as the solver is
// specified (the same for every size that accepts the matrix).
struct FloatLu
{
    // Both factors share one matrix in the original row positions. The ones on the diagonal of the
    // lower factor are implied, not stored.
    Matrix lu;
    // perm[k] is the stored row that served as pivot row k.
    std::vector<int32_t> perm;
};

// Exchanges touch perm alone. For the rows {1, 2} and {4, 4}, row 1 wins column 0, perm becomes
// {1, 0}, row 0 gets the multiplier 0.25 and then 2 - 0.25 x 4 = 1, so lu ends as {0.25, 1, 4, 4}.
FloatLu FactoriseFloat(const Matrix& a, int n)
{
    FloatLu f{a, std::vector<int32_t>(static_cast<size_t>(n))};
    for (int i = 0; i < n; ++i)
        f.perm[size_t(i)] = i;
    auto at = [&](int row, int col) -> float& { return f.lu[size_t(row * n + col)]; };
    // Stops before the last column, which has no rows left to eliminate; the last pivot is
    // therefore not examined here.
    for (int k = 0; k + 1 < n; ++k) {
        int best = k;
        // Strictly greater, so equal magnitudes keep the row that comes earlier in perm.
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(at(f.perm[size_t(i)], k)) > std::fabs(at(f.perm[size_t(best)], k)))
                best = i;
        std::swap(f.perm[size_t(k)], f.perm[size_t(best)]);
        // Multiplying by the rounded reciprocal can differ in the last bit from dividing, and the
        // factors are compared byte by byte.
        const float r = 1.0f / at(f.perm[size_t(k)], k);
        for (int i = k + 1; i < n; ++i)
            at(f.perm[size_t(i)], k) *= r;
        for (int i = k + 1; i < n; ++i)
            for (int j = k + 1; j < n; ++j)
                at(f.perm[size_t(i)], j) = at(f.perm[size_t(i)], j) - at(f.perm[size_t(i)], k) * at(f.perm[size_t(k)], j);
    }
    return f;
}

// The two substitution orders: reciprocals with column 0 last (small), sums
// from 0 with divisions (general).
std::vector<float> SubstituteFloat(const FloatLu& f, const std::vector<float>& b, int n, bool smallOrder)
{
    // k counts in pivot order and is mapped to the stored row through perm; the column needs no
    // mapping.
    auto L = [&](int k, int j) { return f.lu[size_t(f.perm[size_t(k)] * n + j)]; };
    std::vector<float> y(static_cast<size_t>(n)), x(static_cast<size_t>(n));
    // The lower factor has ones on its diagonal, so forward substitution divides nowhere.
    y[0] = b[size_t(f.perm[0])];
    for (int k = 1; k < n; ++k) {
        // For k = 3 the small order computes ((b - L31 y1) - L32 y2) - L30 y0, the general one b -
        // ((L30 y0 + L31 y1) + L32 y2). They are equal in exact arithmetic but round differently.
        if (smallOrder) {
            float t = b[size_t(f.perm[size_t(k)])];
            for (int j = 1; j < k; ++j)
                t = t - L(k, j) * y[size_t(j)];
            y[size_t(k)] = t - L(k, 0) * y[0];
        } else {
            float sum = 0.0f;
            for (int j = 0; j < k; ++j)
                sum = sum + L(k, j) * y[size_t(j)];
            y[size_t(k)] = b[size_t(f.perm[size_t(k)])] - sum;
        }
    }
    // The small order subtracts from the last column downwards and multiplies by a reciprocal. The
    // general order sums the columns upwards and divides.
    for (int k = n - 1; k >= 0; --k) {
        if (smallOrder) {
            float t = y[size_t(k)];
            for (int j = n - 1; j > k; --j)
                t = t - L(k, j) * x[size_t(j)];
            x[size_t(k)] = t * (1.0f / L(k, k));
        } else {
            float sum = 0.0f;
            for (int j = k + 1; j < n; ++j)
                sum = sum + L(k, j) * x[size_t(j)];
            x[size_t(k)] = (y[size_t(k)] - sum) / L(k, k);
        }
    }
    return x;
}

// Sizes 1, 2 and 7 upwards take the general order.
bool SmallSize(int n)
{
    return n >= 3 && n <= 6;
}

// A well-conditioned random matrix: random entries plus a dominant diagonal
// placed on a random permutation (so pivoting has work to do).
Matrix RandomMatrix(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Matrix a(size_t(n * n));
    for (float& v : a)
        v = u(rng);
    std::vector<int> p(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        p[size_t(i)] = i;
    std::shuffle(p.begin(), p.end(), rng);
    // Row i gains plus or minus n in one column, and the permutation gives each row a different
    // column. That entry is then at least n - 1 in magnitude, while the other n - 1 entries of the
    // row add up to at most n - 1.
    for (int i = 0; i < n; ++i)
        a[size_t(i * n + p[size_t(i)])] += float(n) * (u(rng) > 0 ? 1.0f : -1.0f);
    return a;
}

TEST(MatrixSolverTest, SolutionsAgreeWithDoubleEliminationAndTheSpecifiedOrders)
{
    std::mt19937 rng(1114);
    int ordersDiffer = 0;
    for (int n = 1; n <= 9; ++n)
        for (int trial = 0; trial < 40; ++trial) {
            // Cycles through one to four right-hand sides.
            const int count = 1 + trial % 4;
            SCOPED_TRACE("n " + std::to_string(n) + " trial " + std::to_string(trial));
            const Matrix a = RandomMatrix(rng, n);
            std::vector<float> b(size_t(n * count));
            std::uniform_real_distribution<float> u(-10.0f, 10.0f);
            for (float& v : b)
                v = u(rng);
            const FloatLu f = FactoriseFloat(a, n);
            ExpectSameBytesInEveryVariant([&](int) {
                // Starts the outputs at values that make an element left unwritten show up in the
                // comparisons below.
                Matrix lu(size_t(n * n), -1.0f);
                std::vector<int32_t> perm(size_t(n), -1);
                std::vector<float> x(size_t(n * count), 0.0f);
                // Strides are in bytes, first from row to row, then from element to element: n * 4
                // and 4 describe a packed matrix.
                EXPECT_EQ(MatrixFactorise32f(a.data(), n * 4, 4, perm.data(), lu.data(), n * 4, 4, n), StatusNoError);
                EXPECT_EQ(perm, f.perm);
                EXPECT_EQ(std::memcmp(lu.data(), f.lu.data(), lu.size() * 4), 0) << "factors";
                EXPECT_EQ(MatrixSolve32f(lu.data(), n * 4, 4, perm.data(), b.data(), n * 4, 4, x.data(), n * 4, 4, n,
                                         count),
                          StatusNoError);
                // Right-hand sides and solutions lie one after another, so vector v starts at
                // element v * n.
                for (int v = 0; v < count; ++v) {
                    const std::vector<float> bv(b.begin() + v * n, b.begin() + (v + 1) * n);
                    const std::vector<double> exact = SolveDouble(a, bv, n);
                    const std::vector<float> mine = SubstituteFloat(f, bv, n, SmallSize(n));
                    // The order this size should not use, computed to find out whether the data
                    // can tell the two apart.
                    const std::vector<float> other = SubstituteFloat(f, bv, n, !SmallSize(n));
                    double scale = 0;
                    for (double e : exact)
                        scale = std::max(scale, std::fabs(e));
                    for (int k = 0; k < n; ++k) {
                        const float got = x[size_t(v * n + k)];
                        // The tolerance follows the largest component of the exact solution,
                        // because a small component carries rounding errors from the large ones.
                        // The constant covers solutions close to zero.
                        EXPECT_NEAR(got, exact[size_t(k)], 1e-4 * scale + 1e-6) << "element " << k;
                        EXPECT_EQ(std::memcmp(&got, &mine[size_t(k)], 4), 0) << "element " << k << " order";
                        // Counts elements whose two references differ in any bit. It sits inside
                        // the callback, so the count grows with each run of it.
                        ordersDiffer += std::memcmp(&mine[size_t(k)], &other[size_t(k)], 4) != 0;
                    }
                }
                std::vector<uint8_t> bytes(x.size() * 4);
                std::memcpy(bytes.data(), x.data(), bytes.size());
                return bytes;
            });
        }
    // The set holds systems where the two substitution orders round apart,
    // so the order checks above can tell them apart.
    EXPECT_GT(ordersDiffer, 20);
}

// Identity with a00 = pivot (and, for the tie, a10 = -pivot).
Matrix PivotMatrix(int n, float pivot)
{
    Matrix a(size_t(n * n), 0.0f);
    for (int i = 0; i < n; ++i)
        a[size_t(i * n + i)] = 1.0f;
    // The rest of column 0 is zero, so no exchange can replace this pivot and the size's limit is
    // tested against exactly this value.
    a[0] = pivot;
    return a;
}

// Runs a packed factorisation. The factors and the permutation are handed back whatever the
// status, which the partial-result test relies on.
PrimitiveStatus Factorise(const Matrix& a, int n, Matrix* lu = nullptr, std::vector<int32_t>* perm = nullptr)
{
    Matrix out(size_t(n * n), 0.0f);
    std::vector<int32_t> p(size_t(n), 0);
    const PrimitiveStatus s = MatrixFactorise32f(a.data(), n * 4, 4, p.data(), out.data(), n * 4, 4, n);
    if (lu)
        *lu = out;
    if (perm)
        *perm = p;
    return s;
}

// The limit itself is refused: 2^-126 fails and 2^-125 passes for size 3, while 2^-23 fails and
// 2^-22 passes for sizes 2 and 7. The negative pivot at size 1 shows that the magnitude is what
// counts.
TEST(MatrixSolverTest, PivotThresholdsPerSize)
{
    struct Case
    {
        int n;
        float pivot;
        PrimitiveStatus status;
    };
    const Case cases[] = {
        {3, 0x1p-125f, StatusNoError},  {3, 0x1p-126f, StatusSingularMatrix},
        {6, 0x1p-125f, StatusNoError},  {2, 0x1p-23f, StatusSingularMatrix},
        {2, 0x1p-22f, StatusNoError},   {7, 0x1p-23f, StatusSingularMatrix},
        {7, 0x1p-22f, StatusNoError},   {1, 0x1p-23f, StatusSingularMatrix},
        {1, -0x1p-22f, StatusNoError},
    };
    for (const Case& c : cases)
        ForEachVariant([&](int) {
            EXPECT_EQ(Factorise(PivotMatrix(c.n, c.pivot), c.n), c.status) << "n " << c.n << " pivot " << c.pivot;
        });
    // n = 1: x = b / a.
    Matrix lu;
    std::vector<int32_t> perm;
    ASSERT_EQ(Factorise({3.0f}, 1, &lu, &perm), StatusNoError);
    float b = 1.0f, x = 0.0f;
    ASSERT_EQ(MatrixSolve32f(lu.data(), 4, 4, perm.data(), &b, 4, 4, &x, 4, 4, 1, 1), StatusNoError);
    EXPECT_EQ(x, 1.0f / 3.0f);
}

TEST(MatrixSolverTest, TiesKeepTheEarlierRow)
{
    for (int n : {2, 3, 5, 8}) {
        Matrix a = PivotMatrix(n, 2.0f);
        // Element n is row 1, column 0. It has the same magnitude as the pivot 2, so row 0 must
        // stay first and the permutation must remain the identity.
        a[size_t(n)] = -2.0f;  // a10
        std::vector<int32_t> perm;
        ASSERT_EQ(Factorise(a, n, nullptr, &perm), StatusNoError);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(perm[size_t(i)], i) << "n " << n;
    }
}

// Searches 4 x 4 matrices with two equal rows for one whose elimination leaves
// a last pivot of rounding size (not 0): the size-4 path accepts it, the same
// block inside a 7 x 7 identity is refused.
TEST(MatrixSolverTest, ExactlySingularMatricesBySize)
{
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> u(-9, 9);
    bool found = false;
    for (int trial = 0; trial < 2000 && !found; ++trial) {
        Matrix a(16);
        // Most sevenths have no exact binary value, so eliminating two equal rows can leave a tiny
        // remainder where exact arithmetic gives 0.
        for (float& v : a)
            v = float(u(rng)) / 7.0f;
        for (int j = 0; j < 4; ++j)
            a[size_t(12 + j)] = a[size_t(4 + j)];  // row 3 = row 1
        Matrix lu;
        std::vector<int32_t> perm;
        // The last pivot lies in stored row perm[3], not in row 3. Matrices that size 4 refuses,
        // or whose last pivot is above the 2^-23 limit of the general sizes, are passed over.
        if (Factorise(a, 4, &lu, &perm) != StatusNoError || std::fabs(lu[size_t(perm[3] * 4 + 3)]) > 0x1p-23f)
            continue;
        found = true;
        EXPECT_GT(std::fabs(lu[size_t(perm[3] * 4 + 3)]), 0.0f);
        Matrix big(49, 0.0f);
        for (int i = 0; i < 7; ++i)
            big[size_t(i * 7 + i)] = 1.0f;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                big[size_t(i * 7 + j)] = a[size_t(i * 4 + j)];
        // The zeros around the block leave its elimination unchanged, so size 7 meets the same
        // tiny pivot and refuses it.
        EXPECT_EQ(Factorise(big, 7), StatusSingularMatrix);
    }
    // Without this, a search that finds no such matrix would pass without having tested anything.
    EXPECT_TRUE(found);
}

TEST(MatrixSolverTest, PartialResultsOfSingularMatrices)
{
    // General size: the copy eliminated up to the failing column, the
    // permutation with the exchanges made so far. Column 1 fails after
    // column 0 exchanged rows 0 and 1.
    {
        const Matrix a = {1, 2, 0, 0, 0, 0, 0,  //
                          2, 4, 0, 0, 0, 0, 0,  //
                          0, 0, 1, 0, 0, 0, 0,  0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
                          0, 0, 0, 0, 0, 1, 0,  0, 0, 0, 0, 0, 0, 1};
        Matrix lu;
        std::vector<int32_t> perm;
        ASSERT_EQ(Factorise(a, 7, &lu, &perm), StatusSingularMatrix);
        // Row 1 wins column 0 with 2 against 1. The exchange appears in the permutation, while
        // both rows stay in place in lu: row 0 holds the multiplier 1 / 2, and row 1 still starts
        // with 2.
        EXPECT_EQ(perm[0], 1);
        EXPECT_EQ(perm[1], 0);
        EXPECT_EQ(lu[0], 0.5f);  // multiplier of row 0
        EXPECT_EQ(lu[1], 0.0f);  // 2 - 0.5 x 4
        EXPECT_EQ(lu[7], 2.0f);
    }
    // Sizes 3 to 6: the rows of accepted pivots written, the others as they were.
    {
        const Matrix a = {1, 2, 0, 0,  //
                          2, 4, 0, 0,  //
                          0, 0, 1, 0,  //
                          0, 0, 0, 1};
        // The 9s mark the elements that were not written. Row 1 is accepted as first pivot row and
        // stored at its own position; the next pivot is 0, so the other three rows keep their 9s.
        Matrix dst(16, 9.0f);
        std::vector<int32_t> perm(4, 0);
        ASSERT_EQ(MatrixFactorise32f(a.data(), 16, 4, perm.data(), dst.data(), 16, 4, 4), StatusSingularMatrix);
        EXPECT_EQ(dst[4], 2.0f);  // row 1: the first pivot row
        EXPECT_EQ(dst[5], 4.0f);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(dst[size_t(j)], 9.0f);
            EXPECT_EQ(dst[size_t(8 + j)], 9.0f);
            EXPECT_EQ(dst[size_t(12 + j)], 9.0f);
        }
    }
}

TEST(MatrixSolverTest, InPlaceAndStridedPathsGiveTheSameBits)
{
    std::mt19937 rng(88);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE("n " + std::to_string(n));
        const Matrix a = RandomMatrix(rng, n);
        std::vector<float> b(size_t(2 * n));
        // Multiples of 1/8 from -12 to 12.875, which a float holds exactly.
        for (float& v : b)
            v = float(int(rng() % 200)) / 8.0f - 12.0f;
        Matrix lu;
        std::vector<int32_t> perm;
        ASSERT_EQ(Factorise(a, n, &lu, &perm), StatusNoError);
        std::vector<float> x(size_t(2 * n));
        ASSERT_EQ(MatrixSolve32f(lu.data(), n * 4, 4, perm.data(), b.data(), n * 4, 4, x.data(), n * 4, 4, n, 2),
                  StatusNoError);
        // In place.
        Matrix inPlace = a;
        std::vector<int32_t> perm2(static_cast<size_t>(n));
        // Source and destination are the same buffer with the same strides, and the result must
        // match the separate-buffer run.
        ASSERT_EQ(MatrixFactorise32f(inPlace.data(), n * 4, 4, perm2.data(), inPlace.data(), n * 4, 4, n),
                  StatusNoError);
        EXPECT_EQ(inPlace, lu);
        EXPECT_EQ(perm2, perm);
        // Element stride 8 everywhere (every other float), the source stored
        // by columns.
        std::vector<float> aT(size_t(2 * n * n), 0.0f), luS(size_t(2 * n * n), 0.0f), bS(size_t(4 * n), 0.0f),
            xS(size_t(4 * n), 0.0f);
        // Element (i, j) goes to float 2 * (j * n + i). One row further is therefore 8 bytes and
        // one column further n * 8, which is why the source strides of the factorisation below
        // look swapped against those of its destination.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                aT[size_t(2 * (j * n + i))] = a[size_t(i * n + j)];
        for (size_t i = 0; i < b.size(); ++i)
            bS[2 * i] = b[i];
        ForEachVariant([&](int) {
            std::vector<int32_t> perm3(static_cast<size_t>(n));
            ASSERT_EQ(MatrixFactorise32f(aT.data(), 8, n * 8, perm3.data(), luS.data(), n * 8, 8, n), StatusNoError);
            EXPECT_EQ(perm3, perm);
            for (int i = 0; i < n * n; ++i)
                ASSERT_EQ(std::memcmp(&luS[size_t(2 * i)], &lu[size_t(i)], 4), 0) << "factor " << i;
            ASSERT_EQ(MatrixSolve32f(luS.data(), n * 8, 8, perm3.data(), bS.data(), n * 8, 8, xS.data(), n * 8, 8, n, 2),
                      StatusNoError);
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ(std::memcmp(&xS[2 * i], &x[i], 4), 0) << "solution " << i;
        });
    }
}

// Several cases carry more than one fault, and the status tells which check ran first. The
// factorisation looks at pointers, then size, then strides; the solver looks at the count between
// pointers and size. A null source with n = 0, for example, reports the pointer. The 5.0f fill
// shows that a refused call leaves the first output element alone.
TEST(MatrixSolverTest, ChecksComeInOrder)
{
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, out[9], b[3] = {1, 2, 3}, x[3];
    int32_t perm[3] = {0, 1, 2};
    struct FactoriseCase
    {
        const float* src;
        int32_t* perm;
        float* dst;
        int32_t s1, s2, d1, d2, n;
        PrimitiveStatus status;
    };
    const FactoriseCase factorise[] = {
        {nullptr, perm, out, 12, 4, 12, 4, 0, StatusNullPointerError},
        {m, nullptr, out, 12, 4, 12, 4, 3, StatusNullPointerError},
        {m, perm, out, 3, 4, 12, 4, 0, StatusSizeError},
        {m, perm, out, 12, 2, 12, 4, 3, StatusStrideError},
        {m, perm, out, 12, 4, 0, 4, 3, StatusStrideError},
        {m, perm, out, 12, 4, 12, -4, 3, StatusStrideError},
    };
    for (const FactoriseCase& c : factorise) {
        std::fill(out, out + 9, 5.0f);
        EXPECT_EQ(MatrixFactorise32f(c.src, c.s1, c.s2, c.perm, c.dst, c.d1, c.d2, c.n), c.status);
        EXPECT_EQ(out[0], 5.0f);
    }
    struct SolveCase
    {
        const float* lu;
        const float* b;
        float* x;
        // Byte strides in pairs for lu, b and x. The refused values include 6, which is not a
        // multiple of the float size, and 0.
        int32_t strides[6];
        int32_t n, count;
        PrimitiveStatus status;
    };
    const SolveCase solve[] = {
        {m, nullptr, x, {12, 4, 12, 4, 12, 4}, 0, 0, StatusNullPointerError},
        {m, b, x, {3, 4, 12, 4, 12, 4}, 0, 0, StatusCountError},
        {m, b, x, {3, 4, 12, 4, 12, 4}, 0, 1, StatusSizeError},
        {m, b, x, {12, 4, 12, 6, 12, 4}, 3, 1, StatusStrideError},
        {m, b, x, {12, 4, 12, 4, 12, 0}, 3, 1, StatusStrideError},
    };
    for (const SolveCase& c : solve) {
        std::fill(x, x + 3, 5.0f);
        const int32_t* s = c.strides;
        EXPECT_EQ(MatrixSolve32f(c.lu, s[0], s[1], perm, c.b, s[2], s[3], c.x, s[4], s[5], c.n, c.count), c.status);
        EXPECT_EQ(x[0], 5.0f);
    }
}

} // namespace
