// The preview's face run against everything else that touches its panorama:
// a plain thread runs the face worker's run() over and over while this thread
// edits the same panorama hundreds of times (one row per writer), or exports
// it. No Qt thread machinery stands between the two threads, so this also runs
// under ThreadSanitizer. Loops are bounded by counts: each writer waits, every
// 16 calls, for the face thread to have started one more run. The panorama's
// mutex is not fair, and a face loop that takes it again right after a run
// could keep a waiting writer out for as long as the machine is loaded; so
// after each run the face thread waits for this thread's next step.
#include "BoardTestMain.h"
#include "PanoFixtures.h"
#include "JobDoubles.h"
#include "StandIns.h"

#include "board/ComputeCubeTextures.h"
#include "export/THExportFlash.h"
#include "model/ORTPano.h"
#include "model/ORTProject.h"
#include "model/ORTSpot.h"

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

// Face runs of one panorama on their own thread until stopped; counts runs
// started and failed, and keeps the first failure's text. Between two runs it
// waits until the other thread has taken a step (step(), awaitNextRun()).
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

using Writer = std::function<void(ORTPano&, int)>;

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

Q_DECLARE_METATYPE(Writer)

class TestPanoEditStress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RegisterStandIns();
        InstallZlib();
    }

    void writerBesideFaceRuns_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<int>("calls");
        const QString a = Nadir("nadir-a.jpg", QColor(250, 250, 20));
        const QString b = Nadir("nadir-b.jpg", QColor(20, 250, 250));

        QTest::newRow("nadir chosen and removed")
            << Writer([a](ORTPano& p, int i) { p.setNadirFile(i % 2 ? QString() : a); }) << 400;
        QTest::newRow("nadir picture replaced")
            << Writer([a, b](ORTPano& p, int i) { p.setNadirFile(i % 2 ? b : a); }) << 400;
        QTest::newRow("nadir scale") << Writer([a](ORTPano& p, int i) {
            if (i == 0)
                p.setNadirFile(a);
            p.setNadirScale(0.5 + 0.01 * (i % 50));
        }) << 400;
        // Across the full-sphere boundary and back: canvas, face width and nadir change.
        QTest::newRow("extent") << Writer([a](ORTPano& p, int i) {
            switch (i % 4)
            {
            case 0:
                p.setVFov(100);
                break;
            case 1:
                p.setPhi(i % 8 == 1 ? 20 : -20);
                break;
            case 2:
                p.setHFov(300);
                break;
            default:
                p.setHFov(360);
                p.setVFov(180);
                p.setPhi(0);
                p.setNadirFile(a);
                break;
            }
        }) << 400;
        QTest::newRow("face width") << Writer([](ORTPano& p, int i) {
            switch (i % 3)
            {
            case 0:
                p.setFaceWidth(64 + (i * 37) % 2000);
                break;
            case 1:
                p.setOptimalFaceWidth(10 + i % 150);
                break;
            default:
                p.resetFaceWidth();
                break;
            }
        }) << 400;
        QTest::newRow("hotspots") << Writer([](ORTPano& p, int i) {
            if (i % 2 == 0)
                p.addSpot(QPolygonF(QVector<QPointF>{{0.1, 0.4}, {0.2, 0.4}, {0.2, 0.5}}));
            else
                p.deleteSpot(p.spots.first());
        }) << 400;
        QTest::newRow("lens flares") << Writer([](ORTPano& p, int i) {
            const QPointF at(0.001 * (i / 2), 0.5);
            if (i % 2 == 0)
                p.addLensflare(at);
            else
                p.deleteLensflare(at);
        }) << 400;
    }

    void writerBesideFaceRuns()
    {
        QFETCH(Writer, writer);
        QFETCH(int, calls);
        ORTPano pano(WritePicture("sphere.jpg", 256, 128, QColor(30, 120, 200)));
        pano.setNadirScale(1.0);
        {
            FaceLoop faces(&pano);
            for (int i = 0; i < calls; ++i)
            {
                if (i % 16 == 0)
                    faces.awaitNextRun();
                writer(pano, i);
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

    // The export job beside face runs of the panorama it exports writes the
    // same bytes as alone, and reports no error.
    void exportBesideFaceRuns_data()
    {
        QTest::addColumn<double>("hfov");
        QTest::addColumn<double>("vfov");
        QTest::newRow("full sphere") << 360.0 << 180.0;
        QTest::newRow("partial") << 200.0 << 100.0;
    }

    void exportBesideFaceRuns()
    {
        QFETCH(double, hfov);
        QFETCH(double, vfov);
        ORTProject project;
        auto* pano = new ORTPano(WritePicture("export.jpg", 512, 256, QColor(200, 120, 30)));
        project.addPano(pano);
        project.First = pano;
        pano->setHFov(hfov);
        pano->setVFov(vfov);
        pano->setFaceWidth(300);
        pano->addLensflare(QPointF(0.3, 0.2));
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

        // Each face the export computes under the mutex is followed by a step
        // of its progress.
        FaceLoop faces(pano);
        QObject::connect(&job, &THJob::setProgressValue, &job, [&faces] { faces.step(); }, Qt::DirectConnection);
        for (int i = 0; i < 4; ++i)
        {
            faces.awaitNextRun();
            const QMap<QString, QByteArray> beside = Files(exportInto(QString("beside%1").arg(i)));
            QVERIFY2(window.errors.isEmpty(), qPrintable(window.errors));
            QCOMPARE(beside.keys(), alone.keys());
            for (auto it = alone.cbegin(); it != alone.cend(); ++it)
                QVERIFY2(beside.value(it.key()) == it.value(), qPrintable(it.key()));
        }
        faces.stop();
        QCOMPARE(faces.failures.load(), 0);
    }
};

BOARD_TEST_MAIN(QCoreApplication, TestPanoEditStress)
#include "tst_PanoEditStress.moc"
