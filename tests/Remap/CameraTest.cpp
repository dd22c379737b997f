#include "Remap/Camera.h"
#include "Remap/PolynomialRootSolvers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const double kPi = 3.141592653589793;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

double WrapAngle(double a)
{
    while (a > kPi)
        a -= 2 * kPi;
    while (a <= -kPi)
        a += 2 * kPi;
    return a;
}

TEST(CameraTest, UnrotatedViewMapsPointsToTheirRayAngles)
{
    const int w = 640, h = 480;
    Camera camera;
    camera.SetRectilinearView(w, h, 90, 0, 0, 0);
    const double f = 320; // half the width over tan 45 degrees
    const double px = 0.5 * (w - 1), py = 0.5 * (h - 1);

    const double points[][2] = {{px, py}, {px + f, py}, {px - 100, py}, {px, -0.5}, {px, h - 0.5},
                                {0, 0},   {w, h},       {500, 100}};
    for (const auto& p : points) {
        double yaw, pitch;
        camera.ToWorld(p[0], p[1], yaw, pitch);
        const double dx = p[0] - px, dy = p[1] - py;
        EXPECT_NEAR(std::atan2(dx, f), yaw, 1e-7) << p[0] << ", " << p[1];
        EXPECT_NEAR(std::atan2(-dy, std::hypot(dx, f)), pitch, 1e-7) << p[0] << ", " << p[1];
    }

    // The principal point looks straight ahead; right is positive yaw, up positive pitch.
    double yaw, pitch;
    camera.ToWorld(px, py, yaw, pitch);
    EXPECT_NEAR(0.0, yaw, 1e-12);
    EXPECT_NEAR(0.0, pitch, 1e-12);
    camera.ToWorld(px + f, py, yaw, pitch);
    EXPECT_NEAR(kPi / 4, yaw, 1e-7);
    camera.ToWorld(px, -0.5, yaw, pitch);
    EXPECT_NEAR(std::atan(240.0 / 320.0), pitch, 1e-7);
}

TEST(CameraTest, RotatedViewsLookAlongTheirYawAndPitch)
{
    const double views[][3] = {{90, 0, 0}, {-135, 30, 0}, {180, -60, 0}, {45, 89, 20}, {10, -20, 75}};
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << v[0] << " " << v[1] << " " << v[2]);
        Camera camera;
        camera.SetRectilinearView(512, 512, 90, v[0], v[1], v[2]);
        double yaw, pitch;
        camera.ToWorld(255.5, 255.5, yaw, pitch);
        EXPECT_NEAR(0.0, WrapAngle(yaw - v[0] * kPi / 180), 1e-9);
        EXPECT_NEAR(v[1] * kPi / 180, pitch, 1e-9);

        // The view axis in the world is R^T (0, 0, 1), the last row of R.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(camera.rotation(2, i), camera.viewDirection[i], 1e-12) << i;
    }

    // Roll turns the picture about the line of sight: with a quarter turn the
    // point right of the centre lies below the horizon.
    Camera rolled;
    rolled.SetRectilinearView(512, 512, 90, 0, 0, 90);
    double yaw, pitch;
    rolled.ToWorld(255.5 + 256, 255.5, yaw, pitch);
    EXPECT_NEAR(0.0, yaw, 1e-9);
    EXPECT_NEAR(-kPi / 4, pitch, 1e-7);
}

TEST(CameraTest, ExactlyVerticalAndBackwardRays)
{
    // Principal point and distortion centre on the same pixel, so the centre's
    // ray is exactly the view axis.
    Camera camera;
    camera.cx = camera.cy = 256;
    camera.radius = 362;
    camera.intrinsics(0, 2) = camera.intrinsics(1, 2) = 256;
    camera.focal = 256;
    double yaw, pitch;

    // Looking straight up: pitch +90 degrees, yaw undefined.
    camera.rotation = RotationFromAngles(0, -kPi / 2, 0);
    camera.rotation(0, 0) = camera.rotation(2, 2) = 0; // exact quarter turn
    camera.SetLevel(0);
    camera.ToWorld(256, 256, yaw, pitch);
    EXPECT_EQ(kPi / 2, pitch);
    EXPECT_TRUE(std::isnan(yaw));

    // Looking straight back: yaw +180 degrees.
    camera.rotation.setIdentity();
    camera.rotation(1, 1) = camera.rotation(2, 2) = -1;
    camera.SetLevel(0);
    camera.ToWorld(256, 256, yaw, pitch);
    EXPECT_EQ(kPi, yaw);
    EXPECT_EQ(0.0, pitch);
}

TEST(CameraTest, ViewCosine)
{
    Camera camera;
    camera.SetRectilinearView(512, 512, 90, 0, 0, 0);
    // The corner (512, 512) lies farthest from the principal point (255.5, 255.5).
    const double t = 256.5 / 256;
    EXPECT_NEAR(1 / std::sqrt(1 + 2 * t * t), camera.viewCosine, 1e-7);

    camera.type = 1;
    camera.SetLevel(0);
    EXPECT_EQ(static_cast<double>(-0.1f), camera.viewCosine);
}

TEST(CameraTest, FisheyeRayAnglesFollowTheModel)
{
    const struct
    {
        int model;
        double k1, k2;
    } cases[] = {{1, 0, 0}, {1, 0.2, 0}, {2, 0.1, 0.05}, {2, 0.1, 0}, {0, 0.3, 0.3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " k1 " << c.k1 << " k2 " << c.k2);
        Camera camera;
        camera.type = 1;
        camera.model = c.model;
        camera.k1 = c.k1;
        camera.k2 = c.k2;
        camera.radius = 100;
        camera.cx = camera.cy = 100;
        camera.focal = kPi; // 180 degrees at twice the radius
        camera.SetLevel(0);

        double X, Y, Z;
        camera.ToWorld_(150, 100, X, Y, Z); // 50 pixels right of the centre
        EXPECT_NEAR(0.0, X, 1e-12);
        EXPECT_GT(Y, 0.0);
        const double theta = std::atan2(std::hypot(X, Y), Z);
        const double theta0 = kPi / 4;
        double expected = theta; // the forward mapping of the model must give theta0
        if (c.model == 2 && c.k2 != 0)
            expected = c.k2 * theta * theta * theta + c.k1 * theta * theta + theta;
        else if (c.model == 1 && c.k1 != 0)
            expected = c.k1 * theta * theta + theta;
        EXPECT_NEAR(theta0, expected, 1e-6);

        camera.ToWorld_(100, 100, X, Y, Z);
        EXPECT_EQ(0.0, X);
        EXPECT_EQ(0.0, Y);
        EXPECT_EQ(1.0, Z);
    }
}

TEST(CameraTest, InverseRadiusTableLookup)
{
    Camera camera; // no distortion: the table is the identity
    for (int i = 0; i <= Camera::LUT_SIZE; ++i)
        ASSERT_EQ(i / 1000.0, camera.invTable[i]) << i;
    EXPECT_NEAR(0.25, camera.InvFromLUT(0.25), 1e-15);
    EXPECT_NEAR(0.7777, camera.InvFromLUT(0.7777), 1e-15);
    EXPECT_EQ(2.5, camera.InvFromLUT(2.5));

    // Entry 1000 is returned for r = 1 without interpolation and scales r > 1;
    // r = 0.0005 lies halfway between entries 0 and 1.
    camera.invTable[1000] = 7;
    camera.invTable[1] = 1;
    EXPECT_EQ(7.0, camera.InvFromLUT(1.0));
    EXPECT_EQ(21.0, camera.InvFromLUT(3.0));
    EXPECT_NEAR(0.5, camera.InvFromLUT(0.0005), 1e-12);

    // Unchanged inputs do not rebuild the table.
    camera.SetLevel(0);
    camera.BuildInvLUT();
    EXPECT_EQ(7.0, camera.invTable[1000]);
}

// The largest table entry must solve the distortion polynomial of the
// camera's current model and coefficients.
void ExpectTableSolves(const Camera& camera)
{
    const double x = camera.invTable[Camera::LUT_SIZE];
    double distorted = x + camera.k1 * x * x * x;
    if (camera.model == 2)
        distorted += camera.k2 * std::pow(x, 5) + camera.k3 * std::pow(x, 7);
    EXPECT_NEAR(1.0, distorted, 1e-6) << "model " << camera.model;
}

TEST(CameraTest, TableFollowsEveryChangeOfModelAndCoefficients)
{
    Camera camera;
    camera.model = 1;
    camera.k1 = 0.1;
    camera.k2 = 0.05;
    camera.BuildInvLUT();
    ExpectTableSolves(camera);

    // Same coefficients, other model.
    camera.model = 2;
    camera.BuildInvLUT();
    ExpectTableSolves(camera);

    // Other coefficients with the same sum.
    camera.k1 = 0.05;
    camera.k2 = 0.1;
    camera.BuildInvLUT();
    ExpectTableSolves(camera);
    camera.k2 = 0.0;
    camera.k3 = 0.1;
    camera.SetRectilinearView(200, 200, 90, 0, 0, 0); // SetLevel rebuilds it too
    ExpectTableSolves(camera);

    // Back to no distortion.
    camera.k1 = camera.k2 = camera.k3 = 0;
    camera.BuildInvLUT();
    EXPECT_EQ(1.0, camera.invTable[1000]);
}

TEST(CameraTest, DistortedPointsMapThroughTheTable)
{
    Camera camera;
    camera.model = 2;
    camera.k1 = -0.05;
    camera.radius = 100;
    camera.cx = camera.cy = 100;
    camera.intrinsics(0, 2) = camera.intrinsics(1, 2) = 100;
    camera.focal = 200;
    camera.SetLevel(0);

    // Distorted radius 0.6 (60 pixels) comes from the undistorted r with r - 0.05 r^3 = 0.6.
    const double r = InvertRadialPoly(0.6, -0.05, 0, 0);
    double yaw, pitch;
    camera.ToWorld(160, 100, yaw, pitch);
    EXPECT_NEAR(std::atan(r * 100 / 200), yaw, 1e-7);
    EXPECT_NEAR(0.0, pitch, 1e-12);
}

TEST(CameraTest, NonFinitePointsGiveNaNAngles)
{
    Camera camera;
    camera.SetRectilinearView(512, 512, 90, 0, 0, 0);
    const double points[][2] = {{kNaN, 10}, {10, kNaN}, {kInf, 10}, {10, -kInf}};
    for (const auto& p : points) {
        double yaw = 0, pitch = 0;
        camera.ToWorld(p[0], p[1], yaw, pitch);
        EXPECT_TRUE(std::isnan(yaw)) << p[0] << ", " << p[1];
        EXPECT_TRUE(std::isnan(pitch)) << p[0] << ", " << p[1];
    }
    EXPECT_TRUE(std::isnan(camera.InvFromLUT(kNaN)));

    // A zero radius gives 0/0 at the centre.
    camera.radius = 0;
    camera.SetLevel(0);
    double yaw = 0, pitch = 0;
    camera.ToWorld(256, 256, yaw, pitch);
    EXPECT_TRUE(std::isnan(yaw));
}

TEST(CameraTest, LevelMatrixAndLevelValues)
{
    const struct
    {
        int level;
        double scale, offset;
    } cases[] = {{0, 1, 0}, {1, 2, 0.5}, {-1, 0.5, -0.25}, {3, 8, 3.5}};
    for (const auto& c : cases) {
        const Matrix L = LevelMatrix(c.level);
        const double expected[3][3] = {{c.scale, 0, c.offset}, {0, c.scale, c.offset}, {0, 0, 1}};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(expected[r][k], L(r, k)) << "level " << c.level << " (" << r << ", " << k << ")";
    }

    Camera camera;
    camera.SetRectilinearView(512, 256, 90, 0, 0, 0);
    camera.SetLevel(2);
    EXPECT_EQ(2, camera.level);
    EXPECT_EQ(64.0, camera.levelValues[1]);
    EXPECT_EQ(32.0, camera.levelValues[2]);
    EXPECT_EQ(camera.forward(0, 0) / 4, camera.levelForward(0, 0));
}

TEST(CameraDeathTest, PreconditionsStopWithFileAndFunction)
{
    Camera camera;
    camera.SetRectilinearView(64, 64, 90, 0, 0, 0);
    EXPECT_DEATH(camera.InvFromLUT(-0.5), "\\(ir>=0\\), function InvFromLUT, file Remap/Camera");
    EXPECT_DEATH(camera.InvFromLUT(-kInf), "\\(ir>=0\\), function InvFromLUT, file Remap/Camera");
    camera.type = 2;
    double X, Y, Z;
    EXPECT_DEATH(camera.ToWorld_(1, 1, X, Y, Z), "\\(false\\), function ToWorld_, file Remap/Camera");
}

} // namespace
