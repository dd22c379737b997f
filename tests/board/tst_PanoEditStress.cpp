// The preview's face run against everything else that touches its panorama,
// on plain threads: no Qt thread machinery stands between them, so this also
// runs under ThreadSanitizer.
//
// A face computation, the preview's and the export's, locks the panorama's
// picture in the decoded-picture cache before it draws and gives it back
// after it has blended the nadir, all under the panorama's mutex; the cache
// tells how many hold it (pictureLocks). The tests wait for that state, never
// for a time: a nadir change made while a run draws must wait for it, and the
// export and a face run never draw at once.
#include "BoardTestMain.h"
#include "PanoFixtures.h"
#include "JobDoubles.h"
#include "StandIns.h"

#include "board/ComputeCubeTextures.h"
#include "export/THExportFlash.h"
#include "imagefiles/ImageDef.h"
#include "imagefiles/ImageDefCache2.h"
#include "model/ORTPano.h"
#include "model/ORTProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

namespace
{

// The worker's run, callable on any thread.
class FaceRun : public ComputeCubeTextures
{
public:
    using ComputeCubeTextures::run;
};

// How many face computations hold the panorama's picture now. A full sphere
// whose picture is smaller than its faces need has it locked whole, at size,
// by each; -1 while the cache has no such version.
int pictureLocks(ORTPano& pano, QSize size)
{
    bool loaded = false;
    int count = 0;
    if (!ImageDefCache2::Instance()->VersionState(pano.picture, size.width(), size.height(), false, &loaded, &count))
        return -1;
    return count;
}

QSize pictureSize(ORTPano& pano)
{
    return QSize(pano.picture->nCols(), pano.picture->nRows());
}

// Face runs of one panorama on their own thread until stopped; counts runs
// started and failed, and keeps the first failure's text. The panorama's
// mutex is not fair, and a loop that takes it again right after a run could
// keep a waiting writer out for as long as the machine is loaded; so between
// two runs it waits until the other thread has taken a step (step(),
// awaitNextRun()).
class FaceLoop
{
public:
    explicit FaceLoop(ORTPano* pano)
    {
        worker.pano = pano;
        thread = std::thread([this] {
            while (!stopped.load())
            {
                started.fetch_add(1);
                worker.run();
                if (!worker.errorText.isEmpty() && failures.fetch_add(1) == 0)
                    firstError = worker.errorText;
                const int seen = steps.load();
                while (steps.load() == seen && !stopped.load())
                    std::this_thread::yield();
            }
        });
    }
    ~FaceLoop() { stop(); }
    // The other thread is done with one edit (or one export step).
    void step() { steps.fetch_add(1); }
    // Returns once a run has started after the call.
    void awaitNextRun()
    {
        const int seen = started.load();
        while (started.load() == seen && !stopped.load())
        {
            step();
            std::this_thread::yield();
        }
    }
    void stop()
    {
        stopped.store(true);
        if (thread.joinable())
            thread.join();
    }

    FaceRun worker;
    std::atomic<int> started{0};
    std::atomic<int> steps{0};
    std::atomic<int> failures{0};
    QString firstError;  // read after stop()

private:
    std::atomic<bool> stopped{false};
    std::thread thread;
};

// Looks on its own thread, until stopped, whether a face computation draws
// the panorama unguarded: beside another one, or while this thread holds the
// panorama's mutex. Counts the looks that found one drawing, and those that
// found it unguarded.
class DrawingWatch
{
public:
    DrawingWatch(ORTPano& pano, QSize size)
    {
        thread = std::thread([this, &pano, size] {
            while (!stopped.load())
            {
                const int holders = pictureLocks(pano, size);
                if (holders > 0)
                {
                    drawing.fetch_add(1);
                    if (holders > 1)
                        unguarded.fetch_add(1);
                    else if (pano.mutex.try_lock())
                    {
                        // Held here, so none may draw now.
                        if (pictureLocks(pano, size) > 0)
                            unguarded.fetch_add(1);
                        pano.mutex.unlock();
                    }
                }
                std::this_thread::yield();
            }
        });
    }
    ~DrawingWatch() { stop(); }
    void stop()
    {
        stopped.store(true);
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> drawing{0};
    std::atomic<int> unguarded{0};

private:
    std::atomic<bool> stopped{false};
    std::thread thread;
};

using Change = std::function<void(ORTPano&)>;

// Large, so that blending it onto the bottom face takes a good part of a run.
QString Nadir(const char* name, QColor colour)
{
    return WritePicture(name, 1024, 1024, colour);
}

// Every file under folder with its bytes, by relative path.
QMap<QString, QByteArray> Files(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        QFile f(path);
        files.insert(QDir(folder).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return files;
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestPanoEditStress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RegisterStandIns();
        InstallZlib();
    }

    // A nadir change made while a face run draws waits for the run: the run
    // shows the nadir it started with. The change is made once the run holds
    // the picture, that is before it reads the nadir, so without the nadir
    // setters' lock the run would blend the changed nadir (or a deleted one).
    void nadirChangeWaitsForTheRunInProgress_data()
    {
        QTest::addColumn<Change>("change");
        const QString other = WritePicture("nadir-b.jpg", 64, 64, QColor(20, 250, 250));
        QTest::newRow("removed") << Change([](ORTPano& p) { p.setNadirFile(QString()); });
        QTest::newRow("replaced") << Change([other](ORTPano& p) { p.setNadirFile(other); });
        QTest::newRow("scaled") << Change([](ORTPano& p) { p.setNadirScale(0.25); });
    }

    void nadirChangeWaitsForTheRunInProgress()
    {
        QFETCH(Change, change);
        const QString nadir = Nadir("nadir-a.jpg", QColor(250, 250, 20));
        ORTPano pano(WritePicture("sphere.jpg", 256, 128, QColor(30, 120, 200)));
        const QSize whole = pictureSize(pano);
        auto withNadir = [&] {
            pano.setNadirFile(nadir);
            pano.setNadirScale(1.0);
        };
        // The bottom face with the nadir, and without: the change shows there.
        withNadir();
        FaceRun alone;
        alone.pano = &pano;
        alone.run();
        QVERIFY2(alone.hasTexels(), qPrintable(alone.errorText));
        const std::vector<uint8_t> bottom = alone.texels[5];
        QCOMPARE(pictureLocks(pano, whole), 0);
        change(pano);
        alone.run();
        QVERIFY2(alone.hasTexels(), qPrintable(alone.errorText));
        QVERIFY(alone.texels[5] != bottom);

        // Runs the change came during; a run over before this thread saw it
        // draw is not counted.
        for (int during = 0; during < 8;)
        {
            withNadir();
            FaceRun run;
            run.pano = &pano;
            std::atomic<bool> done{false};
            std::thread thread([&] {
                run.run();
                done.store(true);
            });
            bool drawing = false;
            while (!(drawing = pictureLocks(pano, whole) > 0) && !done.load())
                std::this_thread::yield();
            change(pano);
            thread.join();
            if (!drawing)
                continue;
            ++during;
            QVERIFY2(run.errorText.isEmpty(), qPrintable(run.errorText));
            QVERIFY2(run.texels[5] == bottom, "a face run blended a nadir changed while it drew");
        }
    }

    // Extent edits hundreds of times beside face runs: across the full-sphere
    // boundary and back, so canvas, face width and nadir change. Every 16
    // edits wait for the face thread to have started one more run.
    void extentEditsBesideFaceRuns()
    {
        const QString nadir = Nadir("nadir-a.jpg", QColor(250, 250, 20));
        ORTPano pano(WritePicture("sphere.jpg", 256, 128, QColor(30, 120, 200)));
        pano.setNadirScale(1.0);
        {
            FaceLoop faces(&pano);
            for (int i = 0; i < 400; ++i)
            {
                if (i % 16 == 0)
                    faces.awaitNextRun();
                switch (i % 4)
                {
                case 0:
                    pano.setVFov(100);
                    break;
                case 1:
                    pano.setPhi(i % 8 == 1 ? 20 : -20);
                    break;
                case 2:
                    pano.setHFov(300);
                    break;
                default:
                    pano.setHFov(360);
                    pano.setVFov(180);
                    pano.setPhi(0);
                    pano.setNadirFile(nadir);
                    break;
                }
                faces.step();
            }
            faces.stop();
            QCOMPARE(faces.failures.load(), 0);
            QVERIFY2(faces.firstError.isEmpty(), qPrintable(faces.firstError));
        }
        // The panorama is whole: a last run gives six faces.
        FaceRun last;
        last.pano = &pano;
        last.run();
        QVERIFY2(last.hasTexels(), qPrintable(last.errorText));
    }

    // The export beside face runs of the full sphere it exports, both drawing
    // the bottom face over the same nadir: the two never draw at once (the
    // export holds the panorama's mutex around each face), and the export
    // writes the same bytes as alone, without an error.
    void exportBesideFaceRuns()
    {
        ORTProject project;
        auto* pano = new ORTPano(WritePicture("export.jpg", 512, 256, QColor(200, 120, 30)));
        project.addPano(pano);
        project.First = pano;
        pano->setNadirFile(Nadir("nadir-export.jpg", QColor(20, 250, 250)));
        pano->setNadirScale(0.5);
        pano->setFaceWidth(300);
        const QSize whole = pictureSize(*pano);
        FakeWindow window;
        THExportFlash job(&window);
        job.project = &project;

        auto exportInto = [&](const QString& name) {
            const QString folder = QDir::tempPath() + "/" + name;
            QDir().mkpath(folder);
            job.outputPath = folder + "/tour.swf";
            window.errors.clear();
            job.run();
            return folder;
        };
        const QMap<QString, QByteArray> alone = Files(exportInto("alone"));
        QVERIFY2(window.errors.isEmpty(), qPrintable(window.errors));
        QVERIFY(alone.size() > 1);
        QCOMPARE(pictureLocks(*pano, whole), 0);

        // Each face the export computes is followed by a step of its progress.
        FaceLoop faces(pano);
        QObject::connect(&job, &THJob::setProgressValue, &job, [&faces] { faces.step(); }, Qt::DirectConnection);
        DrawingWatch watch(*pano, whole);
        for (int i = 0; i < 4; ++i)
        {
            faces.awaitNextRun();
            const QMap<QString, QByteArray> beside = Files(exportInto(QString("beside%1").arg(i)));
            QVERIFY2(window.errors.isEmpty(), qPrintable(window.errors));
            QCOMPARE(beside.keys(), alone.keys());
            for (auto it = alone.cbegin(); it != alone.cend(); ++it)
                QVERIFY2(beside.value(it.key()) == it.value(), qPrintable(it.key()));
        }
        watch.stop();
        faces.stop();
        QCOMPARE(faces.failures.load(), 0);
        QVERIFY(watch.drawing.load() > 0);
        QCOMPARE(watch.unguarded.load(), 0);
    }
};

BOARD_TEST_MAIN(QCoreApplication, TestPanoEditStress)
#include "tst_PanoEditStress.moc"
