// Panoramas for the export's tests: the application and the picture cache
// they need, two picture files, a 2:1 one for full spheres and a 3:1 one for partials, and
// colour-coded pictures of any size for the tiles.
#pragma once

#include "PanoFixtures.h"
#include "StandIns.h"

#include "imagefiles/ImageDefCache2.h"
#include "model/ORTPano.h"
#include "ZImage/ZImage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPolygonF>

#include <initializer_list>
#include <memory>

// Register once per test program: ::testing::AddGlobalTestEnvironment(new CacheEnvironment).
class CacheEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { cache = std::make_unique<ImageDefCache2>(); }
    void TearDown() override { cache.reset(); }

private:
    std::unique_ptr<ImageDefCache2> cache;
};

inline QString SpherePicture()
{
    static const QString file = WritePicture("sphere.jpg", 64, 32);
    return file;
}

inline QString PartialPicture()
{
    static const QString file = WritePicture("partial.jpg", 300, 100);
    return file;
}

// The application a whole export needs, with the viewer stand-ins registered
// and zlib given to the SWF container; register once per test program:
// ::testing::AddGlobalTestEnvironment(new ExportAppEnvironment).
class ExportAppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "export-test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        RegisterStandIns();
        InstallZlib();
    }
    void TearDown() override { app.reset(); }

private:
    std::unique_ptr<QCoreApplication> app;
};

// A colour-coded equirectangular JPEG: red runs left to right, green top to
// bottom, blue in 64-pixel checks, so that a misplaced tile shows.
inline QString CodedPicture(int W, int H)
{
    const QString path = FixtureFolder() + QString("/coded-%1x%2.jpg").arg(W).arg(H);
    if (QFile::exists(path))
        return path;
    ZImage image(W, H, GFL_RGB, 8, false);
    for (int y = 0; y < H; ++y)
    {
        uint8_t* p = image.getData(0, y);
        for (int x = 0; x < W; ++x, p += 3)
        {
            p[0] = uint8_t(x * 255 / W);
            p[1] = uint8_t(y * 255 / H);
            p[2] = ((x / 64 + y / 64) % 2) ? 220 : 40;
        }
    }
    image.Write(path.toStdString(), "jpeg", 12);
    return path;
}

// A panorama with the given extent, views at their defaults.
inline std::unique_ptr<ORTPano> MakePano(double hfov = 360, double vfov = 180, double phi = 0)
{
    auto pano = std::make_unique<ORTPano>(hfov == 360 && vfov == 180 ? SpherePicture() : PartialPicture());
    pano->HFov = hfov;
    pano->VFov = vfov;
    pano->Phi = phi;
    return pano;
}

inline QPolygonF Points(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}
