// ORTPano::computeCubeFace on real picture files: colour-coded panoramas whose
// pixels tell where a face pixel's ray landed (red: the yaw sector around the
// nearest face direction, green: up, middle or down band, blue: a ramp from the
// picture's left edge to its right edge). The rays the faces should show are
// worked out here from the cube's own geometry.
#include "PanoFixtures.h"

#include "core/ZException.h"
#include "imagefiles/ImageDef.h"
#include "imagefiles/ImageDefCache2.h"
#include "model/CubeFace.h"
#include "model/ORTPano.h"
#include "Remap/Remap.h"
#include "ZImage/ZImage.h"

#include <QFile>
#include <QtTest>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr double kPi = 3.141592653589793;

struct Ray
{
    double yaw;    // degrees, -180 .. 180
    double pitch;  // degrees
};

// The ray through the centre of pixel (i, j) of a face of side n. World axes:
// x forward (yaw 0), y right (yaw 90), z up. Faces 0-3 turn right by 90 degrees
// each; face 4 looks up with its bottom edge on face 0, face 5 down with its top
// edge on face 0; the columns of both run towards face 1.
Ray faceRay(int face, int i, int j, int n)
{
    const double u = (2.0 * (i + 0.5) - n) / n;
    const double v = (n - 2.0 * (j + 0.5)) / n;
    double forward[3], right[3], up[3];
    if (face < 4)
    {
        const double t = face * kPi / 2;
        const double f[3] = {std::cos(t), std::sin(t), 0}, r[3] = {-std::sin(t), std::cos(t), 0}, w[3] = {0, 0, 1};
        std::copy(f, f + 3, forward), std::copy(r, r + 3, right), std::copy(w, w + 3, up);
    }
    else
    {
        const double s = face == 4 ? 1 : -1;
        const double f[3] = {0, 0, s}, r[3] = {0, 1, 0}, w[3] = {-s, 0, 0};
        std::copy(f, f + 3, forward), std::copy(r, r + 3, right), std::copy(w, w + 3, up);
    }
    double d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = forward[k] + u * right[k] + v * up[k];
    return {std::atan2(d[1], d[0]) * 180 / kPi, std::atan2(d[2], std::hypot(d[0], d[1])) * 180 / kPi};
}

// Yaw sector around the nearest face direction: 0 front, 1 right, 2 back, 3 left.
int sectorOf(double yaw)
{
    return int(std::fmod(yaw + 45 + 360, 360) / 90) % 4;
}
// 0 above 45 degrees, 1 between, 2 below -45.
int bandOf(double pitch)
{
    return pitch > 45 ? 0 : pitch > -45 ? 1 : 2;
}
// Degrees to the nearest sector or band border (yaw measured along the circle
// of latitude, so that no margin is claimed near the poles).
double sectorMargin(const Ray& r)
{
    const double d = std::fabs(std::fmod(r.yaw + 45 + 360, 90.0) - 45);
    return (45 - d) * std::cos(r.pitch * kPi / 180);
}
double bandMargin(const Ray& r)
{
    return std::min(std::fabs(r.pitch - 45), std::fabs(r.pitch + 45));
}

uint8_t codeRed(int sector)
{
    return uint8_t(30 + 60 * sector);
}
uint8_t codeGreen(int band)
{
    return uint8_t(30 + 80 * band);
}
// The code a colour stands for, -1 when it is none.
int decode(int value, int base, int step, int count)
{
    const int k = int(std::lround(double(value - base) / step));
    return k >= 0 && k < count && std::abs(value - (base + step * k)) <= 12 ? k : -1;
}

// A W x H equirectangular picture coded as described above, as a PNG.
QString writeCodedPanorama(const QString& name, int W, int H)
{
    // Red and blue depend on the column only, green on the row only.
    std::vector<uint8_t> column(size_t(W) * 3);
    for (int x = 0; x < W; ++x)
    {
        column[3 * x] = codeRed(sectorOf((x + 0.5) * 360 / W - 180));
        column[3 * x + 2] = uint8_t(std::lround(255.0 * x / (W - 1)));
    }
    ZImage image(W, H, GFL_RGB, 8, false);
    for (int y = 0; y < H; ++y)
    {
        const uint8_t green = codeGreen(bandOf(90 - (y + 0.5) * 180 / H));
        uint8_t* p = image.getData(0, y);
        std::copy(column.begin(), column.end(), p);
        for (int x = 0; x < W; ++x)
            p[3 * x + 1] = green;
    }
    const QString path = FixtureFolder() + "/" + name;
    image.Write(path.toStdString(), "png", 1);
    return path;
}

QString writeFlatPicture(const QString& name, int W, int H, const uint8_t* pixel, int components)
{
    ZImage image(W, H, components == 4 ? GFL_RGBA : GFL_RGB, 8, false);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            std::copy(pixel, pixel + components, image.getData(x, y));
    const QString path = FixtureFolder() + "/" + name;
    image.Write(path.toStdString(), "png", 1);
    return path;
}

const uint8_t* pixelAt(const ZImage& image, int x, int y)
{
    return const_cast<ZImage&>(image).getData(x, y);
}

bool isBlack(const ZImage& image, int x, int y)
{
    const uint8_t* p = pixelAt(image, x, y);
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

bool allBlack(const ZImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!isBlack(image, x, y))
                return false;
    return true;
}

// Within one level of colour in each component.
bool near(const ZImage& image, int x, int y, QColor colour)
{
    const uint8_t* p = pixelAt(image, x, y);
    return std::abs(p[0] - colour.red()) <= 1 && std::abs(p[1] - colour.green()) <= 1 &&
           std::abs(p[2] - colour.blue()) <= 1;
}

std::unique_ptr<ZImage> face(ORTPano& pano, int number, int side)
{
    return std::unique_ptr<ZImage>(pano.computeCubeFace(number, QSize(side, side)));
}

// Lock count of a version of the picture, -1 when there is no such version.
int lockCount(ImageDef* picture, QSize size, bool keepDepth = false)
{
    bool loaded = false;
    int locks = -1;
    if (!ImageDefCache2::Instance()->VersionState(picture, size.width(), size.height(), keepDepth, &loaded, &locks))
        return -1;
    return locks;
}

// Moves a file away for the life of the object; it comes back at the end.
class FileAway
{
public:
    explicit FileAway(const QString& path) : m_path(path) { QVERIFY(QFile::rename(m_path, m_path + ".away")); }
    ~FileAway() { back(); }
    void back()
    {
        if (!m_back)
            QFile::rename(m_path + ".away", m_path);
        m_back = true;
    }

private:
    QString m_path;
    bool m_back = false;
};

} // namespace

class TestCubeFace : public QObject
{
    Q_OBJECT

private:
    QString m_large;  // 8000 x 4000, coded
    QString m_small;  // 2000 x 1000, coded
    QString m_tiny;   // 600 x 300, coded
    QString m_blue;   // 1000 x 500, flat blue
    QString m_nadir;  // 300 x 300 RGBA: left half opaque red, right half transparent green

    // Every sampled pixel of the six faces shows the colour of its ray, away
    // from the code borders.
    void checkFullSphereGeometry(ORTPano& pano, int n)
    {
        int checked = 0;
        for (int f = 0; f < 6; ++f)
        {
            const auto img = face(pano, f, n);
            QCOMPARE(img->width(), n);
            QCOMPARE(img->height(), n);
            for (int j = 0; j < n; j += 7)
                for (int i = 0; i < n; i += 7)
                {
                    const Ray r = faceRay(f, i, j, n);
                    if (sectorMargin(r) < 2 || bandMargin(r) < 2)
                        continue;
                    const uint8_t* p = pixelAt(*img, i, j);
                    if (decode(p[0], 30, 60, 4) != sectorOf(r.yaw) || decode(p[1], 30, 80, 3) != bandOf(r.pitch))
                        QFAIL(qPrintable(QString("face %1 pixel (%2, %3): ray yaw %4 pitch %5, colour %6 %7")
                                             .arg(f).arg(i).arg(j).arg(r.yaw).arg(r.pitch).arg(p[0]).arg(p[1])));
                    ++checked;
                }
            // The centre shows the face's own direction.
            const uint8_t* c = pixelAt(*img, n / 2, n / 2);
            QCOMPARE(decode(c[1], 30, 80, 3), f == 4 ? 0 : f == 5 ? 2 : 1);
            if (f < 4)
                QCOMPARE(decode(c[0], 30, 60, 4), f);
        }
        QVERIFY(checked > 6 * (n / 7) * (n / 7) / 2);
    }

    // Face 6 at 1600 x 800 of the 8000 x 4000 full sphere: the whole picture at that size.
    void checkWholePicture(ORTPano& pano)
    {
        const std::unique_ptr<ZImage> whole(pano.computeCubeFace(6, QSize(1600, 800)));
        QCOMPARE(whole->width(), 1600);
        QCOMPARE(whole->height(), 800);
        QCOMPARE(whole->type(), uint16_t(GFL_RGB));
        QCOMPARE(lockCount(pano.picture, QSize(1600, 800)), 0);
        for (int y = 10; y < 800; y += 97)
            for (int x = 10; x < 1600; x += 131)
            {
                const Ray r{(x + 0.5) * 360 / 1600 - 180, 90 - (y + 0.5) * 180 / 800};
                const uint8_t* p = pixelAt(*whole, x, y);
                if (sectorMargin(r) > 1 && bandMargin(r) > 1)
                {
                    QCOMPARE(decode(p[0], 30, 60, 4), sectorOf(r.yaw));
                    QCOMPARE(decode(p[1], 30, 80, 3), bandOf(r.pitch));
                }
                QVERIFY(std::abs(p[2] - 255.0 * x / 1599) <= 3);
            }
    }

private slots:
    void initTestCase()
    {
        m_large = writeCodedPanorama("large.png", 8000, 4000);
        m_small = writeCodedPanorama("small.png", 2000, 1000);
        m_tiny = writeCodedPanorama("tiny.png", 600, 300);
        const uint8_t blue[3] = {0, 0, 200};
        m_blue = writeFlatPicture("blue.png", 1000, 500, blue, 3);
        ZImage nadir(300, 300, GFL_RGBA, 8, false);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
            {
                const uint8_t red[4] = {255, 0, 0, 255}, clear[4] = {0, 255, 0, 0};
                std::copy(x < 150 ? red : clear, (x < 150 ? red : clear) + 4, nadir.getData(x, y));
            }
        m_nadir = FixtureFolder() + "/nadir.png";
        nadir.Write(m_nadir.toStdString(), "png", 1);
    }

    void largeFullSphereIsLockedAtTheFacesSize()
    {
        ORTPano pano(m_large);
        QVERIFY(pano.isFullSphere());
        const auto front = face(pano, 0, 512);
        QCOMPARE(lockCount(pano.picture, QSize(2276, 1138)), 0);
        QCOMPARE(lockCount(pano.picture, QSize(8000, 4000)), -1);

        // The same as a remap of the picture read at that size.
        ZImage source;
        source.ID_ReadReduced(m_large.toStdString(), false, 2276, 1138);
        ZImage expected;
        RemapInput input;
        input.m_pZSrc = &source;
        input.m_pZDst = &expected;
        input.hfov = input.vfov = 90;
        input.width = input.height = 512;
        Remap remap;
        remap.Init(input);
        remap.Do();
        for (int y = 0; y < 512; ++y)
            QVERIFY(std::equal(pixelAt(expected, 0, y), pixelAt(expected, 0, y) + 512 * 3, pixelAt(*front, 0, y)));

        checkFullSphereGeometry(pano, 512);
        QCOMPARE(pano.canvas, nullptr);
        checkWholePicture(pano);
    }

    void smallFullSphereIsLockedWhole()
    {
        ORTPano pano(m_small);
        checkFullSphereGeometry(pano, 512);
        QCOMPARE(lockCount(pano.picture, QSize(2000, 1000)), 0);
        QCOMPARE(lockCount(pano.picture, QSize(2000, 1138)), -1);
    }

    void facesMeetAtTheirEdges()
    {
        ORTPano pano(m_small);
        const int n = 512;
        const auto front = face(pano, 0, n), up = face(pano, 4, n), down = face(pano, 5, n), back = face(pano, 2, n);
        // Face 4's bottom row and face 5's top row are face 0's top and bottom rows.
        for (int i = 16; i < n - 16; ++i)
        {
            QVERIFY(std::abs(pixelAt(*up, i, n - 1)[2] - pixelAt(*front, i, 0)[2]) <= 3);
            QVERIFY(std::abs(pixelAt(*down, i, 0)[2] - pixelAt(*front, i, n - 1)[2]) <= 3);
            QCOMPARE(pixelAt(*up, i, n - 1)[0], pixelAt(*front, i, 0)[0]);
        }
        // The back face's middle: the picture's right edge on the left, its left
        // edge on the right.
        for (int j = 64; j < n - 64; j += 16)
        {
            QVERIFY(pixelAt(*back, n / 2 - 8, j)[2] > 240);
            QVERIFY(pixelAt(*back, n / 2 + 7, j)[2] < 15);
        }
    }

    void wholePictureOfAFullSphere()
    {
        // Larger than the picture: the picture's own size.
        ORTPano small(m_small);
        const std::unique_ptr<ZImage> capped(small.computeCubeFace(7, QSize(3000, 1500)));
        QCOMPARE(capped->width(), 2000);
        QCOMPARE(capped->height(), 1000);
    }

    void partialPanoramaOnItsCanvas()
    {
        ORTPano pano(m_small);
        pano.setHFov(180);
        pano.setVFov(90);
        pano.setPhi(10);
        const int n = 512;
        std::unique_ptr<ZImage> faces[6];
        for (int f = 0; f < 6; ++f)
            faces[f] = face(pano, f, n);
        QVERIFY(pano.canvas != nullptr);
        QVERIFY(!pano.canvasStale);
        const ZImage& canvas = *pano.canvas;
        QCOMPARE(canvas.width(), 2276);
        QCOMPARE(canvas.height(), 1138);
        QCOMPARE(lockCount(pano.picture, QSize(1138, 569)), 0);
        // The picture at 1138 x 569 pasted at (569, 221), black around it.
        for (int y : {221, 221 + 284, 221 + 568})
        {
            QVERIFY(isBlack(canvas, 568, y));
            QVERIFY(!isBlack(canvas, 569, y));
            QVERIFY(!isBlack(canvas, 569 + 1137, y));
            QVERIFY(isBlack(canvas, 569 + 1138, y));
        }
        for (int x : {569, 1138, 569 + 1137})
        {
            QVERIFY(isBlack(canvas, x, 220));
            QVERIFY(!isBlack(canvas, x, 221));
            QVERIFY(!isBlack(canvas, x, 221 + 568));
            QVERIFY(isBlack(canvas, x, 221 + 569));
        }
        // The faces: black above pitch 55, below -35 and behind yaw +-90.
        int inside = 0, outside = 0;
        for (int f = 0; f < 6; ++f)
            for (int j = 0; j < n; j += 9)
                for (int i = 0; i < n; i += 9)
                {
                    const Ray r = faceRay(f, i, j, n);
                    const bool in = r.pitch < 55 - 1 && r.pitch > -35 + 1 && std::fabs(r.yaw) < 90 - 1;
                    const bool out = r.pitch > 55 + 1 || r.pitch < -35 - 1 || std::fabs(r.yaw) > 90 + 1;
                    if (in || out)
                    {
                        (in ? inside : outside) += 1;
                        QVERIFY2(isBlack(*faces[f], i, j) == out,
                                 qPrintable(QString("face %1 (%2, %3)").arg(f).arg(i).arg(j)));
                    }
                }
        QVERIFY(inside > 1000 && outside > 1000);
        // The picture's middle column looks at yaw 0.
        QVERIFY(std::abs(pixelAt(*faces[0], n / 2, n / 2)[2] - 128) <= 3);
        // The whole picture of a partial panorama is a copy of its canvas.
        const std::unique_ptr<ZImage> whole(pano.computeCubeFace(6, QSize(2276, 1138)));
        QCOMPARE(whole->width(), 2276);
        QCOMPARE(whole->height(), 1138);
        for (int y = 0; y < 1138; y += 13)
            QVERIFY(std::equal(pixelAt(*whole, 0, y), pixelAt(*whole, 0, y) + 2276 * 3, pixelAt(*pano.canvas, 0, y)));
    }

    void canvasReusedUntilTheExtentChanges_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("full size") << false;
        // A 600 x 300 picture makes a 1200 x 600 canvas for faces that would
        // need 2276 x 1138: the faces share it all the same.
        QTest::newRow("reduced") << true;
    }
    void canvasReusedUntilTheExtentChanges()
    {
        QFETCH(bool, reduced);
        ORTPano pano(reduced ? m_tiny : m_small);
        pano.setHFov(180);
        pano.setVFov(90);
        face(pano, 0, 512);
        ZImage* canvas = pano.canvas;
        QVERIFY(canvas != nullptr);
        QCOMPARE(canvas->width(), reduced ? 1200 : 2276);
        QCOMPARE(canvas->height(), reduced ? 600 : 1138);
        canvas->getData(0, 0)[0] = 7;  // a marker in the black margin
        face(pano, 1, 512);
        delete pano.computeCubeFace(6, QSize(2276, 1138));  // the whole picture at the faces' source size
        QCOMPARE(pano.canvas, canvas);
        QCOMPARE(pano.canvas->getData(0, 0)[0], uint8_t(7));

        // Another size makes another canvas.
        face(pano, 2, 128);
        QCOMPARE(pano.canvas->width(), 570);
        QCOMPARE(pano.canvas->getData(0, 0)[0], uint8_t(0));
        face(pano, 2, 512);
        canvas = pano.canvas;
        canvas->getData(0, 0)[0] = 7;

        pano.setPhi(20);
        QVERIFY(pano.canvasStale);
        face(pano, 3, 512);
        QVERIFY(!pano.canvasStale);
        QCOMPARE(pano.canvas->getData(0, 0)[0], uint8_t(0));
    }

    void nadirOnTheBottomFace()
    {
        ORTPano pano(m_blue);
        pano.setNadirFile(m_nadir);
        QVERIFY(pano.nadirPicture != nullptr);
        QCOMPARE(pano.nadirScale, 0.2);
        const auto bottom = face(pano, 5, 1024);
        QCOMPARE(lockCount(pano.nadirPicture, QSize(204, 204), true), 0);
        const QColor red(255, 0, 0), blue(0, 0, 200);
        // 204 x 204 at (410, 410): the opaque half red, the transparent half the face.
        QVERIFY(near(*bottom, 410, 410, red));
        QVERIFY(near(*bottom, 410 + 90, 410 + 203, red));
        QVERIFY(near(*bottom, 410 + 120, 512, blue));
        QVERIFY(near(*bottom, 410 + 203, 410, blue));
        QVERIFY(near(*bottom, 409, 410, blue));
        QVERIFY(near(*bottom, 410, 409, blue));
        QVERIFY(near(*bottom, 410, 410 + 204, blue));
        // Other faces carry no nadir.
        const auto front = face(pano, 0, 1024);
        QVERIFY(near(*front, 512, 1023, blue));

        // A scale above 1 (only a project file or code can set one) draws the
        // nadir at the face's size instead of failing.
        pano.setNadirScale(5);
        const auto big = face(pano, 5, 512);
        QCOMPARE(lockCount(pano.nadirPicture, QSize(512, 512), true), 0);
        QVERIFY(near(*big, 0, 0, red));
        QVERIFY(near(*big, 511, 511, blue));
    }

    void emptyExtentsGiveBlackFaces_data()
    {
        QTest::addColumn<double>("hfov");
        QTest::addColumn<double>("vfov");
        QTest::addColumn<double>("phi");
        // The elevation band lies beyond the pole: bottom 95, top 90.
        QTest::newRow("phi 100") << 180.0 << 10.0 << 100.0;
        // Less than half a canvas pixel wide.
        QTest::newRow("hfov 0.001") << 0.001 << 90.0 << 0.0;
    }
    void emptyExtentsGiveBlackFaces()
    {
        QFETCH(double, hfov);
        QFETCH(double, vfov);
        QFETCH(double, phi);
        auto* pano = new ORTPano(m_small);
        pano->setHFov(hfov);
        pano->setVFov(vfov);
        pano->setPhi(phi);
        for (int f = 0; f < 7; ++f)
        {
            const auto img = face(*pano, f, 256);
            QVERIFY(allBlack(*img));
        }
        QVERIFY(pano->canvas != nullptr);
        QVERIFY(!pano->canvasStale);
        delete pano;  // nothing was left locked
    }

    void failedNadirGivesEverythingBack()
    {
        auto* pano = new ORTPano(m_blue);
        pano->setNadirFile(m_nadir);
        {
            FileAway away(m_nadir);
            // A size the cache has not seen, so the nadir must be read again.
            bool thrown = false;
            try
            {
                face(*pano, 5, 300);
            }
            catch (const ZException& e)
            {
                thrown = true;
                QVERIFY(QString::fromUtf8(e.what()).contains("nadir.png"));
            }
            QVERIFY(thrown);
            QCOMPARE(lockCount(pano->picture, QSize(1000, 500)), 0);
        }
        const auto bottom = face(*pano, 5, 300);
        QVERIFY(near(*bottom, 150 - 10, 150, QColor(255, 0, 0)));
        // The cache stops the program when a panorama goes with a picture still
        // locked; ASan reports the face if it were leaked.
        delete pano;
    }

    void failedRebuildStaysStale()
    {
        ORTPano pano(m_small);
        pano.setHFov(180);
        pano.setVFov(90);
        face(pano, 0, 256);
        pano.setPhi(20);
        {
            FileAway away(m_small);
            QVERIFY_EXCEPTION_THROWN(face(pano, 0, 256), ZException);
            QCOMPARE(pano.canvas, nullptr);
            QVERIFY(pano.canvasStale);
            QVERIFY_EXCEPTION_THROWN(face(pano, 1, 256), ZException);
        }
        const auto front = face(pano, 0, 256);
        QVERIFY(!isBlack(*front, 128, 128));
        QVERIFY(!pano.canvasStale);
    }

    // The six faces in one run: the bytes of the faces one by one, and the parts
    // reported hold them (a copy made from the reports alone is the face) for a
    // full sphere, a partial panorama and a nadir; no picture stays locked.
    void sixFacesInOneRun_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("full sphere") << 0;
        QTest::newRow("partial") << 1;
        QTest::newRow("nadir") << 2;
    }
    void sixFacesInOneRun()
    {
        QFETCH(int, kind);
        ORTPano pano(kind == 2 ? m_blue : m_small);
        if (kind == 1)
        {
            pano.setHFov(180);
            pano.setVFov(90);
            pano.setPhi(10);
        }
        if (kind == 2)
            pano.setNadirFile(m_nadir);
        const int n = 320;
        std::array<std::unique_ptr<ZImage>, 6> faces;
        std::array<ZImage, 6> copies;
        for (ZImage& copy : copies)
            copy.Allocate(n, n, GFL_RGB, 8, true);
        pano.computeCubeFaces(QSize(n, n), faces, [&](int f, const ZImage& image, QRect part) {
            QVERIFY(QRect(0, 0, n, n).contains(part));
            for (int y = part.top(); y <= part.bottom(); ++y)
                std::copy(pixelAt(image, part.left(), y), pixelAt(image, part.left(), y) + 3 * part.width(),
                          copies[f].getData(part.left(), y));
        });
        for (int f = 0; f < 6; ++f)
        {
            const auto one = face(pano, f, n);
            QVERIFY(faces[f] != nullptr);
            for (int y = 0; y < n; ++y)
            {
                QVERIFY2(std::equal(pixelAt(*one, 0, y), pixelAt(*one, 0, y) + 3 * n, pixelAt(*faces[f], 0, y)),
                         qPrintable(QString("face %1 row %2").arg(f).arg(y)));
                QVERIFY2(std::equal(pixelAt(copies[f], 0, y), pixelAt(copies[f], 0, y) + 3 * n, pixelAt(*faces[f], 0, y)),
                         qPrintable(QString("copy of face %1 row %2").arg(f).arg(y)));
            }
        }
        if (kind == 0)
            QCOMPARE(lockCount(pano.picture, CubeFace::fullSphereLockSize(CubeFace::sourceSize(0, QSize(n, n)), 2000, 1000)), 0);
        if (kind == 2)
            QVERIFY(near(*faces[5], n / 2 - 10, n / 2, QColor(255, 0, 0)));
    }

    void unusableArguments()
    {
        ORTPano pano(m_small);
        QVERIFY_EXCEPTION_THROWN(pano.computeCubeFace(0, QSize(0, 0)), ZException);
        QVERIFY_EXCEPTION_THROWN(pano.computeCubeFace(-1, QSize(64, 64)), ZException);
        QVERIFY_EXCEPTION_THROWN(pano.computeCubeFace(6, QSize(64, -1)), ZException);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ImageDefCache2 cache;
    TestCubeFace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CubeFace.moc"
