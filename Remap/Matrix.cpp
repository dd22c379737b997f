/*
 * Implements an owning matrix of doubles and the rotation algebra built on it. Storage is obtained
 * in resize and freed in release; copying and moving are arranged around these two so that each
 * block has one owner. The free functions return new matrices and leave their arguments alone. The
 * rotation builders and the Euler angle extractors use opposite signs for the middle angle, which
 * matters whenever they are combined.
 */
#include "Remap/Matrix.h"

#include "Remap/RemapAssert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {
const char kFile[] = "Remap/Matrix";
}

Matrix::Matrix(int rows, int cols)
{
    resize(rows, cols);
}

// The member initialisers have already made this matrix empty, so the assignment has nothing stale
// to free.
Matrix::Matrix(const Matrix& other)
{
    *this = other;
}

Matrix::Matrix(Matrix&& other) noexcept : data(other.data), nRows(other.nRows), nCols(other.nCols)
{
    // Without this both destructors would delete the same block.
    other.data = nullptr;
    other.nRows = 0;
    other.nCols = 0;
}

Matrix& Matrix::operator=(const Matrix& other)
{
    // Otherwise resize would free the elements before they are copied.
    if (this == &other)
        return *this;
    // A 0 x 3 source also ends up here as 0 x 0, and memcpy is never handed a null pointer.
    if (other.nRows == 0 || other.nCols == 0) {
        release();
        return *this;
    }
    resize(other.nRows, other.nCols);
    std::memcpy(data, other.data, sizeof(double) * static_cast<size_t>(nRows) * static_cast<size_t>(nCols));
    return *this;
}

Matrix& Matrix::operator=(Matrix&& other) noexcept
{
    // A self-move would otherwise release the very elements it is meant to keep.
    if (this == &other)
        return *this;
    release();
    if (other.nRows == 0 || other.nCols == 0) {
        other.release();
        return *this;
    }
    data = other.data;
    nRows = other.nRows;
    nCols = other.nCols;
    other.data = nullptr;
    other.nRows = 0;
    other.nCols = 0;
    return *this;
}

void Matrix::resize(int rows, int cols)
{
    // Checked before the casts below, which would turn a negative size into a huge count.
    REMAP_ASSERT(rows >= 0 && cols >= 0, "resize", kFile);
    release();
    const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    if (count > 0)
        data = new double[count](); // value-initialised: zeros
    // Set only after the allocation: if new throws, the matrix stays empty and consistent.
    nRows = rows;
    nCols = cols;
}

void Matrix::release()
{
    delete[] data;
    data = nullptr;
    nRows = 0;
    nCols = 0;
}

void Matrix::setZero()
{
    const size_t count = static_cast<size_t>(nRows) * static_cast<size_t>(nCols);
    for (size_t i = 0; i < count; ++i)
        data[i] = 0.0;
}

void Matrix::setIdentity()
{
    setZero();
    const int n = std::min(nRows, nCols);
    for (int i = 0; i < n; ++i)
        (*this)(i, i) = 1.0;
}

Matrix transpose(const Matrix& M)
{
    Matrix T(M.nCols, M.nRows);
    for (int c = 0; c < M.nCols; ++c)
        for (int r = 0; r < M.nRows; ++r)
            T(c, r) = M(r, c);
    return T;
}

Matrix operator*(const Matrix& M1, const Matrix& M2)
{
    REMAP_ASSERT(M1.nCols == M2.nRows, "operator*", kFile);
    Matrix C(M1.nRows, M2.nCols);
    for (int i = 0; i < M1.nRows; ++i)
        for (int j = 0; j < M2.nCols; ++j) {
            // Terms are added from 0.0 in order of k. Camera's hand-written products follow the
            // same order, so a change here can make their rounding differ.
            double sum = 0.0;
            for (int k = 0; k < M1.nCols; ++k)
                sum += M1(i, k) * M2(k, j);
            C(i, j) = sum;
        }
    return C;
}

Matrix RotationFromAngles(double a, double b, double c)
{
    const double ca = std::cos(a), sa = std::sin(a);
    const double cb = std::cos(b), sb = std::sin(b);
    const double cc = std::cos(c), sc = std::sin(c);
    Matrix R(3, 3);
    R(0, 0) = cb * cc;
    R(0, 1) = -cb * sc;
    // With a = c = 0 and b = 0.3, element (0, 2) is -sin(0.3), so GetEulerAngle returns b = -0.3
    // for this matrix.
    R(0, 2) = -sb;
    R(1, 0) = ca * sc - sa * sb * cc;
    R(1, 1) = ca * cc + sa * sb * sc;
    R(1, 2) = -sa * cb;
    R(2, 0) = ca * sb * cc + sa * sc;
    R(2, 1) = sa * cc - ca * sb * sc;
    R(2, 2) = ca * cb;
    return R;
}

Matrix RotationFromYawPitchRoll(double yaw, double pitch, double roll)
{
    // The rightmost factor acts first: yaw, then pitch, then roll. Negating pitch cancels the sign
    // built into RotationFromAngles. A yaw of 90 degrees takes world right (0, 1, 0) to view
    // forward (0, 0, 1).
    return RotationFromAngles(0.0, 0.0, roll) * RotationFromAngles(0.0, -pitch, 0.0) *
           RotationFromAngles(yaw, 0.0, 0.0);
}

Matrix ScalingMatrix(float s)
{
    Matrix S(3, 3);
    S(0, 0) = s;
    S(1, 1) = s;
    S(2, 2) = 1.0;
    return S;
}

void GetEulerAngle(const Matrix& Rot, double& a, double& b, double& c)
{
    REMAP_ASSERT(Rot.nRows == 3, "GetEulerAngle", kFile);
    REMAP_ASSERT(Rot.nCols == 3, "GetEulerAngle", kFile);
    // Products of rotations can put this element a rounding step beyond 1;
    // asin would then give NaN instead of the right angle.
    b = std::asin(std::clamp(Rot(0, 2), -1.0, 1.0));
    // Near b = +-90 degrees the elements used here all approach 0 and only a combination of a and
    // c is defined. The other branch fixes a at 0 and gives the whole turn to c.
    if (std::fabs(std::cos(b)) > 1e-6) {
        a = std::atan2(-Rot(1, 2), Rot(2, 2));
        c = std::atan2(-Rot(0, 1), Rot(0, 0));
    } else {
        a = 0.0;
        c = std::atan2(Rot(1, 0), Rot(1, 1));
    }
}

void GetEulerAngleOfInverse(const Matrix& Rot, double& a, double& b, double& c)
{
    // A rotation's transpose is its inverse, which reverses the factor order, so Rot = Rz(c) *
    // Ry(b) * Rx(a). For a matrix from RotationFromYawPitchRoll, a, b and c are thus yaw, pitch
    // and roll, away from gimbal lock and with pitch within +-90 degrees.
    GetEulerAngle(transpose(Rot), a, b, c);
    a = -a;
    b = -b;
    c = -c;
}
