// Panoramas for the export's document tests: the picture cache they need and
// two picture files, a 2:1 one for full spheres and a 3:1 one for partials.
#pragma once

#include "PanoFixtures.h"

#include "imagefiles/ImageDefCache2.h"
#include "model/ORTPano.h"

#include <gtest/gtest.h>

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
