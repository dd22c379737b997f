// Lens model of one picture: the ray each pixel sees and its yaw and pitch.
// Two lens types, rectilinear (pinhole) and fisheye, each with an optional radial
// distortion polynomial, a view rotation and a resolution level.
//
// Frames: a picture point is (x, y), x right, y down. Camera and world frames
// share their axes: 0 down, 1 right, 2 forward. Matrices acting on picture
// points take them as (row, column, 1) = (y, x, 1).
//
// Use: set the fields, call SetLevel, then map points with ToWorld_/ToWorld any
// number of times (from one thread). Changing a field needs another SetLevel.
#pragma once

#include "Remap/Matrix.h"
#include "Remap/RemapAssert.h"

#include <cmath>

class Camera
{
public:
    static constexpr int LUT_SIZE = 1000;

    int type = 0;  // 0 rectilinear, 1 fisheye
    int model = 1; // distortion polynomial: 2 the three-term form, else one term
    Matrix rotation; // R, world to camera frame; identity by default
    // Rectilinear: focal length in pixels. Fisheye: the angle in radians from the
    // optical axis at 2 * radius from the centre, without distortion.
    double focal = 0.0;
    Matrix intrinsics; // K: (0, 0) unit scale, (0, 2) principal row, (1, 2) principal column
    double radius = 1.0; // normalising radius of the distortion, pixels
    double cx = 0.0;     // half the picture width: centre of distortion and fisheye circle
    double cy = 0.0;     // half the picture height
    double k1 = 0.0, k2 = 0.0, k3 = 0.0;
    double circleRadius = 3.141592653589793; // fisheye image circle
    double offsetX = 0.0, offsetY = 0.0;    // fisheye circle centre offset from (cx, cy)

    // Derived by SetLevel.
    Matrix forward;      // K * S(focal) * R: world to picture
    Matrix backward;     // R^T * S(1/focal) * K^-1: picture to world
    Matrix levelForward; // LevelMatrix(-level) * forward
    // radius, cx, cy, circleRadius, offsetX, offsetY divided by 2^level
    double levelValues[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    int level = 0;
    double viewDirection[3] = {0.0, 0.0, 1.0}; // optical axis in world frame
    double viewCosine = 1.0; // smallest cosine between the axis and the corner rays

    // Entry i: the undistorted normalised radius whose distorted radius is i / LUT_SIZE.
    double invTable[LUT_SIZE + 1];

    Camera();

    void SetLevel(int level);

    // A rectilinear view of width x height pixels, hfov degrees wide, looking
    // at yaw and pitch and turned by roll (degrees): the distortion centre, its
    // radius and the principal point in the middle of the picture, then
    // SetLevel(0). The distortion coefficients stay as they are.
    void SetRectilinearView(int width, int height, double hfov, double yaw, double pitch, double roll);

    // The ray (not normalised) through picture point (x, y).
    void ToWorld_(double x, double y, double& X, double& Y, double& Z) const;
    // Yaw (positive right, [-pi, pi]) and pitch (positive up) of that ray, radians.
    // A vertical ray has no yaw: NaN.
    void ToWorld(double x, double y, double& yaw, double& pitch) const;

    // Fills invTable from model, k1, k2, k3 unless they are those it was built from.
    void BuildInvLUT();
    // Undistorted normalised radius for the distorted normalised radius r.
    double InvFromLUT(double r) const;

private:
    void ToWorldFisheye(double x, double y, double& X, double& Y, double& Z) const;

    // The inputs invTable was last built from.
    bool tableBuilt = false;
    int tableModel = 0;
    double tableK1 = 0.0, tableK2 = 0.0, tableK3 = 0.0;
};

// [[q, 0, (q - 1)/2], [0, q, (q - 1)/2], [0, 0, 1]] with q = 2^level.
Matrix LevelMatrix(int level);

inline double Camera::InvFromLUT(double r) const
{
    if (r > 1.0)
        return r * invTable[LUT_SIZE];
    if (r != r)
        return r; // NaN has no entry; never convert it to an index
    const double scaled = r * LUT_SIZE;
    if (!(scaled > -1.0)) // checked before the conversion, which would overflow
        RemapAssertFailed("ir>=0", "InvFromLUT", "Remap/Camera");
    const int ir = static_cast<int>(scaled);
    REMAP_ASSERT(ir<=LUT_SIZE, "InvFromLUT", "Remap/Camera");
    if (ir == LUT_SIZE)
        return invTable[LUT_SIZE];
    const double t = scaled - ir;
    return invTable[ir] * (1.0 - t) + t * invTable[ir + 1];
}

inline void Camera::ToWorld_(double x, double y, double& X, double& Y, double& Z) const
{
    if (type != 0) {
        ToWorldFisheye(x, y, X, Y, Z);
        return;
    }
    double dx = x - cx;
    double dy = y - cy;
    const double r = std::sqrt(dx * dx + dy * dy) / radius;
    if (r != 0.0) {
        const double s = InvFromLUT(r) / r;
        dx *= s;
        dy *= s;
    }
    // backward * (dy + cy, dx + cx, 1), summed as the matrix product does.
    const double* B = backward.data; // column-major 3 x 3
    const double v0 = dy + cy;
    const double v1 = dx + cx;
    double sum;
    sum = 0.0; sum += B[0] * v0; sum += B[3] * v1; sum += B[6]; X = sum;
    sum = 0.0; sum += B[1] * v0; sum += B[4] * v1; sum += B[7]; Y = sum;
    sum = 0.0; sum += B[2] * v0; sum += B[5] * v1; sum += B[8]; Z = sum;
}

inline void Camera::ToWorld(double x, double y, double& yaw, double& pitch) const
{
    double X, Y, Z;
    ToWorld_(x, y, X, Y, Z);
    const double length = std::sqrt(X * X + Y * Y + Z * Z);
    X /= length;
    Y /= length;
    Z /= length;
    double h = std::sqrt(Y * Y + Z * Z);
    if (h > 1.0)
        h = 1.0;
    pitch = -Sign(X) * std::acos(h);
    yaw = Sign(Y) * std::acos(Z / h);
}
