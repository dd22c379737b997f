// The plain rules of the cube faces: source sizes, the partial panorama's place
// on its canvas (with the extents that leave nothing to paste), the nadir's
// place on the bottom face.
#include "model/CubeFace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

TEST(CubeFace, FaceViews)
{
    const float expected[6][2] = {{0, 0}, {90, 0}, {180, 0}, {270, 0}, {0, 90}, {0, -90}};
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(CubeFace::faceView(face).yaw, expected[face][0]) << face;
        EXPECT_EQ(CubeFace::faceView(face).pitch, expected[face][1]) << face;
    }
}

TEST(CubeFace, SourceSizes)
{
    EXPECT_EQ(CubeFace::sourceSize(0, QSize(512, 512)), QSize(2276, 1138));
    EXPECT_EQ(CubeFace::sourceSize(5, QSize(512, 512)), QSize(2276, 1138));
    EXPECT_EQ(CubeFace::sourceSize(3, QSize(1024, 1024)), QSize(4550, 2275));
    EXPECT_EQ(CubeFace::sourceSize(0, QSize(1, 1)), QSize(6, 3));
    // The whole picture: the size asked.
    EXPECT_EQ(CubeFace::sourceSize(6, QSize(1600, 800)), QSize(1600, 800));
    EXPECT_EQ(CubeFace::sourceSize(9, QSize(1601, 799)), QSize(1601, 799));
}

TEST(CubeFace, FullSphereLockCappedPerSide)
{
    EXPECT_EQ(CubeFace::fullSphereLockSize(QSize(2276, 1138), 8000, 4000), QSize(2276, 1138));
    EXPECT_EQ(CubeFace::fullSphereLockSize(QSize(2276, 1138), 2000, 1000), QSize(2000, 1000));
    // Each side on its own: a wide picture keeps the asked height.
    EXPECT_EQ(CubeFace::fullSphereLockSize(QSize(2276, 1138), 2000, 4000), QSize(2000, 1138));
    EXPECT_EQ(CubeFace::fullSphereLockSize(QSize(1600, 800), 8000, 4000), QSize(1600, 800));
}

struct LayoutCase
{
    const char* name;
    QSize source;
    double hfov, vfov, phi;
    int cols, rows;
    QSize canvas;
    bool hasPicture;
    QSize picture;
    QPoint position;
};

TEST(CubeFace, CanvasLayouts)
{
    const LayoutCase cases[] = {
        // Half the sphere, raised by 10 degrees: band -35 .. 55.
        {"partial", {2276, 1138}, 180, 90, 10, 2000, 1000, {2276, 1138}, true, {1138, 569}, {569, 221}},
        {"lowered", {2276, 1138}, 180, 90, -10, 2000, 1000, {2276, 1138}, true, {1138, 569}, {569, 348}},
        // A band past the poles is clamped to them and fills the canvas's height.
        {"vfov 200", {2276, 1138}, 120, 200, 0, 4000, 4000, {2276, 1138}, true, {759, 1138}, {759, 0}},
        // Cut at the top pole: squeezed into 60 .. 90, at the top.
        {"cut at pole", {2276, 1138}, 360, 40, 80, 4000, 4000, {2276, 1138}, true, {2276, 190}, {0, 0}},
        // Never enlarged: a 600 x 300 picture makes the canvas smaller instead.
        {"reduced", {2276, 1138}, 180, 90, 0, 600, 300, {1200, 600}, true, {600, 300}, {300, 150}},
        {"reduced width only", {2276, 1138}, 180, 90, 0, 600, 4000, {1200, 1138}, true, {600, 569}, {300, 285}},
        // The whole picture of a partial panorama (face above 5).
        {"whole picture", {1600, 800}, 180, 90, 0, 4000, 2000, {1600, 800}, true, {800, 400}, {400, 200}},
        // Nothing on the sphere: the band is empty or reversed.
        {"phi 100", {2276, 1138}, 180, 10, 100, 2000, 1000, {2276, 1138}, false, {}, {}},
        {"phi -100", {2276, 1138}, 180, 10, -100, 2000, 1000, {2276, 1138}, false, {}, {}},
        {"vfov at pole", {2276, 1138}, 180, 20, 100, 2000, 1000, {2276, 1138}, false, {}, {}},
        // Less than half a canvas pixel wide or high.
        {"hfov 0.001", {2276, 1138}, 0.001, 90, 0, 2000, 1000, {2276, 1138}, false, {0, 569}, {}},
        {"vfov 0.01", {2276, 1138}, 180, 0.01, 0, 2000, 1000, {2276, 1138}, false, {1138, 0}, {}},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CubeFace::CanvasLayout layout = CubeFace::canvasLayout(c.source, c.hfov, c.vfov, c.phi, c.cols, c.rows);
        EXPECT_EQ(layout.canvas, c.canvas);
        EXPECT_EQ(layout.hasPicture, c.hasPicture);
        if (c.hasPicture)
        {
            EXPECT_EQ(layout.picture, c.picture);
            EXPECT_EQ(layout.position, c.position);
            // Always inside the canvas, so the paste cannot fail.
            EXPECT_GE(layout.position.x(), 0);
            EXPECT_GE(layout.position.y(), 0);
            EXPECT_LE(layout.position.x() + layout.picture.width(), layout.canvas.width());
            EXPECT_LE(layout.position.y() + layout.picture.height(), layout.canvas.height());
        }
        else if (!c.picture.isNull())
        {
            EXPECT_EQ(layout.picture, c.picture);
        }
    }
}

struct NadirCase
{
    const char* name;
    QSize face;
    int cols, rows;
    double scale;
    QRect place;
};

TEST(CubeFace, NadirPlaces)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const NadirCase cases[] = {
        {"square 0.2", {1024, 1024}, 300, 300, 0.2, {410, 410, 204, 204}},
        {"wide", {1024, 1024}, 400, 200, 0.5, {256, 384, 512, 256}},
        {"tall", {1024, 1024}, 200, 400, 0.5, {384, 256, 256, 512}},
        {"square preview", {512, 512}, 64, 64, 1.0, {0, 0, 512, 512}},
        // Above 1 the nadir would start outside the face: drawn at the face's size.
        {"scale 5", {1024, 1024}, 300, 300, 5.0, {0, 0, 1024, 1024}},
        {"scale 5 wide", {1024, 1024}, 400, 200, 5.0, {0, 256, 1024, 512}},
        {"scale nan", {512, 512}, 64, 64, nan, {0, 0, 512, 512}},
        // Truncated to nothing: left out.
        {"too small", {512, 512}, 64, 64, 0.001, {}},
        {"thin", {512, 512}, 1000, 1, 0.5, {}},
        {"negative", {512, 512}, 64, 64, -0.5, {}},
    };
    for (const NadirCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CubeFace::nadirRect(c.face, c.cols, c.rows, c.scale), c.place);
    }
}

} // namespace
