/*
 * Checks the matrix type's storage, copying, product and preconditions, and the rotation functions
 * built on it. Expected values are written out row by row or rebuilt from single-axis rotations,
 * then compared element by element. A tolerance of 0.0 demands exact results where the arithmetic
 * has no rounding, and small tolerances cover the trigonometric cases.
 */
#include "Remap/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

// The cosine of kPi / 2 comes out near 6e-17 rather than 0, so results built from it are compared
// with a tolerance.
const double kPi = 3.141592653589793;

// A matrix from its elements listed row by row.
Matrix FromRows(int rows, int cols, std::initializer_list<double> values)
{
    Matrix M(rows, cols);
    // The list must hold at least rows * cols values, because the iterator is not compared with
    // its end.
    auto it = values.begin();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            M(r, c) = *it++;
    return M;
}

// A positive angle turns axis 1 towards axis 2: Rx(pi/2) takes (0, 1, 0) to (0, 0, 1).
Matrix Rx(double t)
{
    return FromRows(3, 3, {1, 0, 0, 0, std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t)});
}
// A positive angle turns axis 2 towards axis 0, which is why the minus sign sits in the last row.
Matrix Ry(double t)
{
    return FromRows(3, 3, {std::cos(t), 0, std::sin(t), 0, 1, 0, -std::sin(t), 0, std::cos(t)});
}
Matrix Rz(double t)
{
    return FromRows(3, 3, {std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t), 0, 0, 0, 1});
}

// A shape mismatch returns from this helper before any element is indexed, but the calling test
// goes on.
void ExpectNear(const Matrix& expected, const Matrix& actual, double tolerance)
{
    ASSERT_EQ(expected.nRows, actual.nRows);
    ASSERT_EQ(expected.nCols, actual.nCols);
    for (int r = 0; r < expected.nRows; ++r)
        for (int c = 0; c < expected.nCols; ++c)
            EXPECT_NEAR(expected(r, c), actual(r, c), tolerance) << "(" << r << ", " << c << ")";
}

void ExpectEmpty(const Matrix& M)
{
    EXPECT_EQ(nullptr, M.data);
    EXPECT_EQ(0, M.nRows);
    EXPECT_EQ(0, M.nCols);
}

TEST(MatrixTest, StorageIsColumnMajorAndTransposeSwapsShape)
{
    const Matrix M = FromRows(2, 3, {1, 2, 3, 4, 5, 6});
    // Element (r, c) lies at c * nRows + r, so the 2 at (0, 1) is stored at index 2.
    const double stored[] = {1, 4, 2, 5, 3, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(stored[i], M.data[i]) << i;

    const Matrix T = transpose(M);
    EXPECT_EQ(3, T.nRows);
    EXPECT_EQ(2, T.nCols);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(M(r, c), T(c, r));

    Matrix Z(2, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0.0, Z.data[i]);
}

TEST(MatrixTest, CopiesAreDeepAndEmptySourcesEmptyTheTarget)
{
    Matrix source = FromRows(2, 2, {1, 2, 3, 4});
    Matrix copy(source);
    Matrix assigned;
    assigned = source;
    // Changed only after both copies exist; a shared buffer would show the 9 in them.
    source(0, 0) = 9;
    EXPECT_EQ(1, copy(0, 0));
    EXPECT_EQ(1, assigned(0, 0));
    EXPECT_NE(source.data, copy.data);

    // A source with no rows or no columns leaves the target empty.
    for (auto shape : {std::pair<int, int>{0, 3}, {3, 0}, {0, 0}}) {
        // The target starts with elements, so an assignment that ignored an empty source would be
        // noticed.
        Matrix target = FromRows(2, 2, {1, 2, 3, 4});
        target = Matrix(shape.first, shape.second);
        ExpectEmpty(target);
        Matrix constructed{Matrix(shape.first, shape.second)};
        Matrix copied(constructed);
        ExpectEmpty(copied);
    }

    Matrix moved(std::move(copy));
    EXPECT_EQ(4, moved(1, 1));
    ExpectEmpty(copy);
}

TEST(MatrixTest, SelfAssignmentKeepsTheElements)
{
    Matrix M = FromRows(2, 2, {1, 2, 3, 4});
    const Matrix& alias = M;
    // Source and target are one object here, so freeing the target's storage before reading the
    // source would lose the elements.
    M = alias;
    EXPECT_EQ(2, M.nRows);
    EXPECT_EQ(2, M.nCols);
    EXPECT_EQ(1, M(0, 0));
    EXPECT_EQ(2, M(0, 1));
    EXPECT_EQ(3, M(1, 0));
    EXPECT_EQ(4, M(1, 1));
}

TEST(MatrixTest, ResizeZeroesAndIdentityFillsTheLeadingDiagonal)
{
    Matrix M = FromRows(2, 3, {1, 2, 3, 4, 5, 6});
    // The shape stays the same, yet the old elements must still be cleared.
    M.resize(2, 3);
    ExpectNear(Matrix(2, 3), M, 0.0);

    M.setIdentity();
    ExpectNear(FromRows(2, 3, {1, 0, 0, 0, 1, 0}), M, 0.0);
    M.setZero();
    ExpectNear(Matrix(2, 3), M, 0.0);

    M.release();
    ExpectEmpty(M);
}

TEST(MatrixTest, Product)
{
    const Matrix A = FromRows(2, 3, {1, 2, 3, 4, 5, 6});
    const Matrix B = FromRows(3, 2, {7, 8, 9, 10, 11, 12});
    // The first element is 1*7 + 2*9 + 3*11 = 58; such small integers are exact in doubles.
    ExpectNear(FromRows(2, 2, {58, 64, 139, 154}), A * B, 0.0);

    // An inner dimension of 0 gives zeros of the outer shape.
    const Matrix C = Matrix(2, 0) * Matrix(0, 3);
    EXPECT_EQ(2, C.nRows);
    EXPECT_EQ(3, C.nCols);
    ExpectNear(Matrix(2, 3), C, 0.0);
}

TEST(MatrixTest, RotationsMatchTheAxisProducts)
{
    const double angles[][3] = {{0.1, 0.2, 0.3}, {-2.5, 1.2, 3.0}, {1.0, -0.7, -1.9}, {0, 0, 0}};
    for (const auto& t : angles) {
        const Matrix R = RotationFromAngles(t[0], t[1], t[2]);
        // The middle angle enters negated here, while the yaw, pitch and roll product below takes
        // pitch as given and applies yaw first.
        ExpectNear(Rx(t[0]) * Ry(-t[1]) * Rz(t[2]), R, 1e-15);
        Matrix I(3, 3);
        I.setIdentity();
        ExpectNear(I, transpose(R) * R, 1e-15);

        const double yaw = t[0], pitch = t[1], roll = t[2];
        ExpectNear(Rz(roll) * Ry(pitch) * Rx(yaw), RotationFromYawPitchRoll(yaw, pitch, roll), 1e-15);
    }
}

TEST(MatrixTest, EulerAnglesRoundTrip)
{
    // GetEulerAngle inverts RotationFromAngles with the middle angle negated.
    const double angles[][3] = {
        {0.1, 0.2, 0.3}, {-2.5, 1.2, 3.0}, {1.0, -0.7, -1.9}, {3.1, 1.5, -3.1}, {0, 0, 0}};
    // The outer angles stay within pi and the middle one within pi/2 of zero, where the
    // decomposition is unique.
    for (const auto& t : angles) {
        double a, b, c;
        GetEulerAngle(RotationFromAngles(t[0], t[1], t[2]), a, b, c);
        EXPECT_NEAR(t[0], a, 1e-12);
        EXPECT_NEAR(-t[1], b, 1e-12);
        EXPECT_NEAR(t[2], c, 1e-12);
    }
}

TEST(MatrixTest, EulerAnglesAtGimbalLock)
{
    // b = pi/2: only a + c is defined; a is taken as 0.
    const Matrix R = Rx(0.4) * Ry(kPi / 2) * Rz(0.3);
    Matrix G = R;
    // Sets the locked element to exactly 1, whatever rounding the product left in it.
    G(0, 2) = 1.0;
    double a, b, c;
    GetEulerAngle(G, a, b, c);
    EXPECT_EQ(0.0, a);
    EXPECT_DOUBLE_EQ(kPi / 2, b);
    // With a = 0 the middle row is (sin c, cos c, 0), so c follows from its first two elements and
    // takes up the whole sum 0.4 + 0.3.
    EXPECT_EQ(std::atan2(G(1, 0), G(1, 1)), c);
    EXPECT_NEAR(0.7, c, 1e-12);

    // Rounding can put the element just beyond 1; the angle stays defined.
    G(0, 2) = std::nextafter(1.0, 2.0);
    GetEulerAngle(G, a, b, c);
    EXPECT_DOUBLE_EQ(kPi / 2, b);
    // Only b is checked, since the other elements still belong to the rotation with b = pi/2.
    G(0, 2) = -std::nextafter(1.0, 2.0);
    GetEulerAngle(G, a, b, c);
    EXPECT_DOUBLE_EQ(-kPi / 2, b);
}

TEST(MatrixTest, YawPitchRollAxes)
{
    // Frame: axis 0 down, 1 right, 2 forward.
    const Matrix forward = FromRows(3, 1, {0, 0, 1});
    const Matrix up = RotationFromYawPitchRoll(0, kPi / 2, 0);
    ExpectNear(FromRows(3, 1, {1, 0, 0}), up * forward, 1e-15);
    ExpectNear(FromRows(3, 1, {-1, 0, 0}), transpose(up) * forward, 1e-15);

    // Yaw turns the view to the right: the view axis in the world is R^T (0, 0, 1).
    const Matrix right = RotationFromYawPitchRoll(kPi / 2, 0, 0);
    // The transpose inverts a rotation, so it takes the camera's view axis back to the world.
    ExpectNear(FromRows(3, 1, {0, 1, 0}), transpose(right) * forward, 1e-15);
}

TEST(MatrixTest, ScalingIsTakenInSinglePrecision)
{
    // 0.1f widened to double differs from 0.1, so the exact comparison needs the widened float.
    const Matrix S = ScalingMatrix(0.1f);
    ExpectNear(FromRows(3, 3, {static_cast<double>(0.1f), 0, 0, 0, static_cast<double>(0.1f), 0, 0, 0, 1}), S,
               0.0);
}

TEST(MatrixTest, Sign)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Negative zero and NaN both compare false with "less than 0" and count as positive, while
    // even -1e-300 gives -1.
    const struct
    {
        double x, sign;
    } cases[] = {{-0.0, 1}, {0.0, 1}, {nan, 1}, {-1e-300, -1}, {2.5, 1}, {-std::numeric_limits<double>::infinity(), -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.sign, Sign(c.x)) << c.x;
}

TEST(MatrixDeathTest, PreconditionsStopWithFileAndFunction)
{
    // The pattern is a regular expression matched against the dying process's error output, hence
    // the escaped parentheses and asterisk.
    EXPECT_DEATH(Matrix(2, 3) * Matrix(2, 3),
                 "Assertion failed: \\(M1\\.nCols == M2\\.nRows\\), function operator\\*, file Remap/Matrix");
    double a, b, c;
    EXPECT_DEATH(GetEulerAngle(Matrix(2, 3), a, b, c),
                 "\\(Rot\\.nRows == 3\\), function GetEulerAngle, file Remap/Matrix");
    // Three rows pass the row check, so this shape reaches the column check.
    EXPECT_DEATH(GetEulerAngle(Matrix(3, 2), a, b, c),
                 "\\(Rot\\.nCols == 3\\), function GetEulerAngle, file Remap/Matrix");
}

} // namespace
