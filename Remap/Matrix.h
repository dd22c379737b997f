// Small dense matrix of doubles for the projection engine's geometry: view
// rotations, the lens intrinsics and the products that join them. Storage is
// column-major: element (r, c) lies at data[c * nRows + r]. Every matrix owns
// its elements; copies are deep.
#pragma once

class Matrix
{
public:
    double* data = nullptr; // nRows * nCols elements; null when empty
    int nRows = 0;
    int nCols = 0;

    Matrix() = default;
    Matrix(int rows, int cols); // rows x cols zeros
    Matrix(const Matrix& other);
    Matrix(Matrix&& other) noexcept;
    ~Matrix() { release(); }

    // A source with no rows or no columns leaves this matrix empty.
    Matrix& operator=(const Matrix& other);
    Matrix& operator=(Matrix&& other) noexcept;

    // Drops the old contents: rows x cols zeros.
    void resize(int rows, int cols);
    // Frees the elements: empty, 0 x 0.
    void release();

    // Unchecked access; callers keep 0 <= row < nRows and 0 <= col < nCols.
    double& operator()(int row, int col) { return data[col * nRows + row]; }
    double operator()(int row, int col) const { return data[col * nRows + row]; }

    void setZero();
    // Ones on the leading diagonal, zeros elsewhere (any shape).
    void setIdentity();
};

Matrix transpose(const Matrix& M);
Matrix operator*(const Matrix& M1, const Matrix& M2);

// Rx(a) * Ry(-b) * Rz(c), angles in radians.
Matrix RotationFromAngles(double a, double b, double c);
// Rz(roll) * Ry(pitch) * Rx(yaw): the rotation from world to view frame (axis 0
// down, 1 right, 2 forward); yaw turns to the right, pitch upwards.
Matrix RotationFromYawPitchRoll(double yaw, double pitch, double roll);
// diag(s, s, 1); the factor is taken in single precision.
Matrix ScalingMatrix(float s);

// The angles a, b, c with Rot = Rx(a) * Ry(b) * Rz(c); a = 0 at gimbal lock.
void GetEulerAngle(const Matrix& Rot, double& a, double& b, double& c);
// GetEulerAngle of the transpose, each angle negated.
void GetEulerAngleOfInverse(const Matrix& Rot, double& a, double& b, double& c);

// -1 for negative x, +1 otherwise (zero, negative zero and NaN included).
inline double Sign(double x)
{
    return x < 0.0 ? -1.0 : 1.0;
}
