// The preview's face thread without OpenGL (also run under the sanitizers):
// six faces from a panorama, and a failed run that keeps no lock and no face.
#include "BoardTestMain.h"
#include "PanoFixtures.h"

#include "board/ComputeCubeTextures.h"
#include "imagefiles/ImageDefCache2.h"
#include "imagekit/ImageKit.h"
#include "model/ORTPano.h"
#include "model/ORTProject.h"
#include "ZImage/ZImage.h"

#include <QCoreApplication>
#include <QFile>
#include <QtTest>

#include <thread>

namespace
{

// Starts the worker on pano and blocks for up to 30 seconds. A true result means run() has
// returned, so the caller may then read faces, texels and errorText without a lock. A finished
// thread can be started again, and the tests below reuse one object that way.
bool RunOnce(ComputeCubeTextures& thread, ORTPano* pano)
{
    thread.pano = pano;
    thread.start();
    return thread.wait(30000);
}

// Another thread can take the panorama's mutex.
bool MutexIsFree(ORTPano& pano)
{
    // The attempt is made from a thread of its own, so a lock left behind by whichever thread, the
    // caller included, makes it fail. Five seconds leave room for a holder about to let go, and
    // join() makes reading taken free of a race.
    bool taken = false;
    std::thread other([&] {
        taken = pano.mutex.try_lock_for(std::chrono::seconds(5));
        if (taken)
            pano.mutex.unlock();
    });
    other.join();
    return taken;
}

} // namespace

// Each test writes a small picture, lets the real thread compute from it and then inspects what is
// left in the thread object and on the panorama's mutex.
class TestComputeCubeTextures : public QObject
{
    Q_OBJECT

private slots:
    void computesSixPreviewFaces()
    {
        ORTPano pano(WritePicture("flat.jpg", 400, 200, QColor(10, 200, 30)));
        ComputeCubeTextures thread;
        QVERIFY(!thread.hasFaces());
        QVERIFY(RunOnce(thread, &pano));
        QVERIFY(thread.errorText.isEmpty());
        QVERIFY(thread.hasFaces());
        for (ZImage* face : thread.faces)
        {
            QCOMPARE(face->width(), 512);
            QCOMPARE(face->componentsPerPixel(), 3);
            const uint8_t* p = face->getData(256, 256);
            // The pixel in the middle of the face is compared by its green byte, with up to 7
            // either way allowed because JPEG is lossy.
            QVERIFY(qAbs(p[1] - 200) < 8);
        }
        // A second run replaces the set (the sanitizers see a leak otherwise).
        QVERIFY(RunOnce(thread, &pano));
        QVERIFY(thread.hasFaces());
        QVERIFY(MutexIsFree(pano));
    }

    // What the preview uploads is each face's pixels, a fourth byte of 255 added.
    void texelsHoldTheFacesPixelForPixel()
    {
        const QString path = FixtureFolder() + "/textured.png";
        ZImage picture(400, 200, GFL_RGB, 8, false);
        for (int y = 0; y < 200; ++y)
        {
            // Fills one row of 1200 bytes with a pattern that differs between channels, columns
            // and rows, for example 7 at x = 1, y = 0 and 68 at x = 8, y = 1. On a flat picture a
            // swapped channel or a shifted row would go unnoticed.
            uint8_t* p = picture.getData(0, y);
            for (int x = 0; x < 400 * 3; ++x)
                p[x] = uint8_t((x * 7 + y * 13) ^ (x >> 3));
        }
        picture.Write(path.toStdString(), "png", 0);
        ORTPano pano(path);
        ComputeCubeTextures thread;
        QVERIFY(RunOnce(thread, &pano));
        QVERIFY(thread.hasTexels());
        for (int i = 0; i < ComputeCubeTextures::kFaceCount; ++i)
        {
            const ZImage& face = *thread.faces[i];
            // t is never set back at a row's start, so the texels must be packed without gaps: 512
            // x 512 x 4 = 1,048,576 bytes a face. The face's own pointer is fetched anew for each
            // row.
            const uint8_t* t = thread.texels[i].data();
            int wrong = 0;
            for (int y = 0; y < 512; ++y)
            {
                const uint8_t* p = face.getData(0, y);
                for (int x = 0; x < 512; ++x, p += 3, t += 4)
                    wrong += (t[0] != p[0]) + (t[1] != p[1]) + (t[2] != p[2]) + (t[3] != 255);
            }
            QCOMPARE(wrong, 0);
        }
    }

    void failedRunKeepsNoLockAndNoFace()
    {
        const QString path = WritePicture("gone.jpg", 400, 200);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        ORTPano good(WritePicture("good.jpg", 400, 200));
        ORTPano pano(path);
        QVERIFY(QFile::remove(path));

        ComputeCubeTextures thread;
        // The good run comes first so that the failing one has six faces to drop; on a fresh
        // object the null checks below would prove nothing.
        QVERIFY(RunOnce(thread, &good));
        QVERIFY(thread.hasFaces());
        QVERIFY(RunOnce(thread, &pano));
        QVERIFY(thread.errorText.contains("gone.jpg"));
        for (ZImage* face : thread.faces)
            QVERIFY(!face);
        QVERIFY(!thread.hasFaces());
        QVERIFY(MutexIsFree(pano));

        // The picture back: the next run succeeds.
        WriteFile("gone.jpg", bytes);
        QVERIFY(RunOnce(thread, &pano));
        // A successful run must also clear the message of the failed one.
        QVERIFY(thread.errorText.isEmpty());
        QVERIFY(thread.hasFaces());
    }

    void facesOtherThanRgb512CountAsMissing_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("bits");
        QTest::newRow("small") << 256 << int(GFL_RGB) << 8;
        QTest::newRow("rgba") << 512 << int(GFL_RGBA) << 8;
        QTest::newRow("16 bits") << 512 << int(GFL_RGB) << 16;
        QTest::newRow("empty") << 0 << int(GFL_RGB) << 8;
    }
    void facesOtherThanRgb512CountAsMissing()
    {
        QFETCH(int, size);
        QFETCH(int, type);
        QFETCH(int, bits);
        ORTPano pano(WritePicture("any.jpg", 200, 100));
        ComputeCubeTextures thread;
        QVERIFY(RunOnce(thread, &pano));
        QVERIFY(thread.hasFaces());
        delete thread.faces[3];
        // One bad face among six is enough. The old one is deleted first because the array holds
        // plain pointers, and size 0 stands for a ZImage constructed without a picture.
        thread.faces[3] = size > 0 ? new ZImage(size, size, uint16_t(type), bits, true) : new ZImage();
        QVERIFY(!thread.hasFaces());
    }
};

BOARD_TEST_MAIN(QCoreApplication, TestComputeCubeTextures)

#include "tst_ComputeCubeTextures.moc"
