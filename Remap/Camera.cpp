/*
 * Turns picture points into world rays for a rectilinear or fisheye lens. SetLevel derives the
 * matrices, the level-scaled values, the inverse distortion table and the view limits from the
 * public fields. Rectilinear points then pass through the table and backward, while fisheye points
 * solve for their angle directly and need only rotation. A field changed without another SetLevel
 * leaves old and new state mixed.
 */
#include "Remap/Camera.h"

#include "Remap/PolynomialRootSolvers.h"

#include <cmath>

namespace {
const char kFile[] = "Remap/Camera";
const double kPi = 3.141592653589793;
}

Camera::Camera() : rotation(3, 3), intrinsics(3, 3)
{
    rotation.setIdentity();
    intrinsics.setIdentity();
    // invTable has no initialiser, so it is filled here; with k1 at 0 it becomes the identity.
    BuildInvLUT();
}

Matrix LevelMatrix(int level)
{
    const double q = std::pow(2.0, level);
    Matrix L(3, 3);
    L(0, 0) = q;
    L(1, 1) = q;
    // The offset keeps pixel centres aligned: at level 1, q = 2 and coarse pixel 0 maps to 0.5,
    // midway between fine pixels 0 and 1.
    L(0, 2) = (q - 1.0) / 2.0;
    L(1, 2) = (q - 1.0) / 2.0;
    L(2, 2) = 1.0;
    return L;
}

void Camera::SetLevel(int newLevel)
{
    // K^-1, for equal scales and no skew.
    const Matrix& K = intrinsics;
    Matrix Kinv(3, 3);
    Kinv(0, 0) = 1.0 / K(0, 0);
    Kinv(1, 1) = 1.0 / K(0, 0);
    Kinv(0, 2) = -K(0, 2) / K(0, 0);
    Kinv(1, 2) = -K(1, 2) / K(0, 0);
    Kinv(2, 2) = 1.0;

    backward = transpose(rotation) * ScalingMatrix(static_cast<float>(1.0 / focal)) * Kinv;
    forward = intrinsics * ScalingMatrix(static_cast<float>(focal)) * rotation;
    levelForward = LevelMatrix(-newLevel) * forward;

    // 2^level; a shift would be undefined for negative or large levels.
    const double p = std::ldexp(1.0, newLevel);
    levelValues[0] = radius / p;
    levelValues[1] = cx / p;
    levelValues[2] = cy / p;
    levelValues[3] = circleRadius / p;
    levelValues[4] = offsetX / p;
    levelValues[5] = offsetY / p;
    level = newLevel;

    // Must precede the corner loop below, whose ToWorld_ calls read invTable and backward for this
    // lens type.
    if (type == 0)
        BuildInvLUT();

    double a, b, c;
    GetEulerAngleOfInverse(rotation, a, b, c);
    // The result equals row 2 of rotation, that is R^T * (0, 0, 1): a yaw of 90 degrees gives (0,
    // 1, 0), to the right.
    viewDirection[0] = -std::sin(b);
    viewDirection[1] = std::cos(b) * std::sin(a);
    viewDirection[2] = std::cos(b) * std::cos(a);

    viewCosine = 1.0;
    const double corners[4][2] = {{0.0, 0.0}, {2.0 * cx, 0.0}, {2.0 * cx, 2.0 * cy}, {0.0, 2.0 * cy}};
    for (const auto& corner : corners) {
        double X, Y, Z;
        ToWorld_(corner[0], corner[1], X, Y, Z);
        const double cosine = (X * viewDirection[0] + Y * viewDirection[1] + Z * viewDirection[2]) /
                              std::sqrt(X * X + Y * Y + Z * Z);
        if (cosine < viewCosine)
            viewCosine = cosine;
    }
    if (type == 1)
        viewCosine = static_cast<double>(-0.1f);
}

void Camera::SetRectilinearView(int width, int height, double hfov, double yaw, double pitch, double roll)
{
    // Half the diagonal, so a corner has normalised radius 1, the table's last entry: 800 x 600
    // gives 500.
    radius = 0.5 * std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
    cx = 0.5 * width;
    cy = 0.5 * height;
    intrinsics.setIdentity();
    intrinsics(0, 2) = 0.5 * (height - 1);
    intrinsics(1, 2) = 0.5 * (width - 1);
    type = 0;
    rotation = RotationFromYawPitchRoll(yaw * kPi / 180.0, pitch * kPi / 180.0, roll * kPi / 180.0);
    focal = cx / std::tan(hfov * kPi / 180.0 * 0.5);
    SetLevel(0);
}

void Camera::BuildInvLUT()
{
    // Any change of the inputs rebuilds the table (NaN coefficients always do).
    if (tableBuilt && tableModel == model && tableK1 == k1 && tableK2 == k2 && tableK3 == k3)
        return;

    if (k1 == 0.0) {
        for (int i = 0; i <= LUT_SIZE; ++i)
            invTable[i] = static_cast<double>(i) / LUT_SIZE;
    } else if (model == 2) {
        invTable[0] = 0.0;
        for (int i = 1; i <= LUT_SIZE; ++i)
            invTable[i] = InvertRadialPoly(static_cast<double>(i) / LUT_SIZE, k1, k2, k3);
    } else {
        invTable[0] = 0.0;
        // This is x + k1 x^3 = y divided by k1, which is why k1 = 0 is handled apart. For k1 = 0.1
        // and y = 1 the root is about 0.922.
        for (int i = 1; i <= LUT_SIZE; ++i)
            invTable[i] = CubicRootNear(1.0 / k1, -(static_cast<double>(i) / LUT_SIZE) / k1);
    }

    tableBuilt = true;
    tableModel = model;
    tableK1 = k1;
    tableK2 = k2;
    tableK3 = k3;
}

void Camera::ToWorldFisheye(double x, double y, double& X, double& Y, double& Z) const
{
    if (type != 1)
        RemapAssertFailed("false", "ToWorld_", kFile);

    const double dy = y - cy - offsetY;
    const double dx = x - cx - offsetX;
    const double r = std::sqrt(dy * dy + dx * dx);
    double theta = 0.0;
    if (r != 0.0) {
        const double theta0 = r * focal / (2.0 * radius);
        // Solves theta + k1 theta^2 + k2 theta^3 = theta0, or the same without the cubic term for
        // model 1. The solvers take a leading coefficient of 1, so the equation is divided by its
        // own, which must not be 0.
        if (model == 2 && k2 != 0.0)
            theta = InvertCubic(theta0, k1 / k2, 1.0 / k2, -theta0 / k2);
        else if (model == 1 && k1 != 0.0)
            theta = QuadraticRootNear(theta0, 1.0 / k1, -theta0 / k1);
        else
            theta = theta0;
    }
    // Places the ray at angle theta from the optical axis: r = 100 gives z = 100 at 45 degrees and
    // -100 at 135, behind the camera. At the centre r / tan(theta) would be 0/0, so z = 1 gives
    // the axis itself.
    const double z = (r != 0.0 && theta != 0.0) ? r / std::tan(theta) : 1.0;

    // R^T * (dy, dx, z), summed as the matrix product does.
    const Matrix& R = rotation;
    double sum;
    sum = 0.0; sum += R(0, 0) * dy; sum += R(1, 0) * dx; sum += R(2, 0) * z; X = sum;
    sum = 0.0; sum += R(0, 1) * dy; sum += R(1, 1) * dx; sum += R(2, 1) * z; Y = sum;
    sum = 0.0; sum += R(0, 2) * dy; sum += R(1, 2) * dx; sum += R(2, 2) * z; Z = sum;
}
