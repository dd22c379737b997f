// The open-project job on a real thread: saved positions at each zoom,
// progress, cancel, files that can't be opened, panoramas left out, and the
// threads everything ends up in.
#include "JobDoubles.h"
#include "ModelTestSupport.h"
#include "PanoFixtures.h"

#include "imagefiles/ImageDefCache2.h"
#include "model/ProjectFile.h"
#include "model/THOpenProject.h"

#include <QDir>
#include <QtTest>

class TestTHOpenProject : public QObject
{
    Q_OBJECT

private:
    QStringList m_pictures;

    // Works like a single-use recorder: the job starts without a project in the window, and the
    // tests read the one it puts there. The constructor's lambdas capture this, so a Run can't be
    // moved. job is declared after window and so is destroyed before it.
    struct Run
    {
        FakeWindow window;
        THOpenProject job{&window};
        QStringList labels;
        QVector<int> values;
        QVector<int> maxima;
        // With -1 the run is not cancelled, as the job's values start at 1.
        int cancelAt = -1;

        Run()
        {
            // These lambdas run on the thread that emits, during the emit. The tests read the
            // lists once go() has joined the thread, so no lock is needed.
            QObject::connect(&job, &THJob::setProgressLabelText, &window,
                             [this](const QString& t) { labels << t; }, Qt::DirectConnection);
            QObject::connect(&job, &THJob::setProgressMaximum, &window,
                             [this](int m) { maxima << m; }, Qt::DirectConnection);
            QObject::connect(&job, &THJob::setProgressValue, &window,
                             [this](int v) {
                                 values << v;
                                 // The cancel is in place before the emit returns, so the value
                                 // named here is the last one the job reports.
                                 if (v == cancelAt)
                                     job.cancel();
                             },
                             Qt::DirectConnection);
            // Delivered through the event loop of the window's thread, which go() keeps turning.
            QObject::connect(&job, &QThread::finished, &window, &FakeWindow::onJobFinished, Qt::QueuedConnection);
        }

        bool go(const QString& file, double zoom = 1.0)
        {
            job.file = file;
            window.fakeBoard.zoom = zoom;
            job.start();
            // The job needs this thread for addItem, so events are processed until the finished
            // flag is set. Only then does wait() block, for the short time between the finished
            // signal and the real end of the thread.
            return QTest::qWaitFor([&] { return window.jobFinished; }, 30000) && job.wait(5000);
        }

        QVector<QPoint> positions() const
        {
            QVector<QPoint> out;
            for (const FakeItem* item : window.fakeBoard.added)
                out << item->boardRect.topLeft();
            return out;
        }
    };

    // Five panoramas; each hotspot of the first links the next four; positions
    // (11 + 10 i, 21 + 10 i).
    QString writeFive(const QString& name)
    {
        ORTProject project;
        for (const QString& p : m_pictures)
            project.addPano(new ORTPano(p));
        // Hotspot i - 1 of the first panorama links panorama i, which lets a test tell from the
        // index which links should survive when panoramas are left out.
        for (int i = 1; i < 5; ++i)
            project.panos[0]->addSpot(Poly({QPointF(0.1 * i, 0.5)}))->setLinkPano(project.panos[i], true);
        // A link between two later panoramas, whose target is the last one: it is lost when the
        // job stops early although the panorama holding it is kept.
        project.panos[1]->addSpot(Poly({QPointF(0.5, 0.5)}))->setLinkPano(project.panos[4], true);
        // The start panorama is the last one placed, so a cancelled run has to choose another.
        project.setFirst(project.panos[4]);
        QVector<QPoint> positions;
        for (int i = 0; i < 5; ++i)
            positions << QPoint(11 + 10 * i, 21 + 10 * i);
        const QString path = FixtureFolder() + "/" + name;
        QString error;
        const bool written =
            ProjectFile::writeDocument(ProjectFile::buildDocument(project, FixtureFolder(), positions), path, &error);
        // On failure the error text is returned in place of the path. The test then fails when it
        // tries to open that, and the text shows up as the file name.
        return written ? path : error;
    }

    // The QtTest macros leave only this function when they fail, not the calling test, so the
    // tests call it as their last step.
    void checkThreads(Run& run)
    {
        QThread* gui = QThread::currentThread();
        ORTProject* project = run.window.current;
        QVERIFY(project);
        QCOMPARE(project->thread(), gui);
        // Compared before the loop because the loop uses one index for both lists. It also shows
        // that no panorama is without an item and no item without a panorama.
        QCOMPARE(run.window.fakeBoard.added.size(), project->panos.size());
        for (int i = 0; i < project->panos.size(); ++i)
        {
            QCOMPARE(project->panos[i]->thread(), gui);
            for (const ORTSpot* spot : project->panos[i]->spots)
                QCOMPARE(spot->thread(), gui);
            QCOMPARE(run.window.fakeBoard.added[i]->pano, project->panos[i]);
            QCOMPARE(run.window.fakeBoard.added[i]->thread(), gui);
        }
        // The equality covers two rules: items are added on the GUI thread, and the other recorded
        // board calls stay off it.
        for (const FakeBoard::Call& call : run.window.fakeBoard.calls)
            QCOMPARE(call.thread == gui, call.what == "addItem");
    }

private slots:
    void initTestCase()
    {
        registerModelMetaTypes();
        for (int i = 0; i < 5; ++i)
            m_pictures << WritePicture(QString("open%1.jpg").arg(i), 400, 200);
    }

    void emptyProject()
    {
        ORTProject empty;
        const QString path = FixtureFolder() + "/empty.ort";
        // The error pointer may be null when the caller needs just the result.
        QVERIFY(ProjectFile::writeDocument(ProjectFile::buildDocument(empty, FixtureFolder(), {}), path, nullptr));
        Run run;
        QVERIFY(run.go(path));
        QCOMPARE(run.labels, QStringList({path}));
        // The maximum is 2 * panoramas + 1, here 2 * 0 + 1: the single step is the end of the
        // reading.
        QCOMPARE(run.maxima, QVector<int>({1}));
        QCOMPARE(run.values, QVector<int>({1}));
        QVERIFY(run.window.current->panos.isEmpty());
        QCOMPARE(run.window.current->fileName, path);
        QVERIFY(run.window.errors.isEmpty());
    }

    void savedPositions_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("firstX");
        QTest::newRow("1") << 1.0 << 11;
        // The expected value fits a position rounded to a whole pixel of the zoomed view: 11 * 0.5
        // = 5.5 becomes 6, and 6 / 0.5 = 12. In the same way y goes from 21 to 22.
        QTest::newRow("0.5") << 0.5 << 12;
    }

    void savedPositions()
    {
        QFETCH(double, zoom);
        QFETCH(int, firstX);
        const QString path = writeFive("five.ort");
        Run run;
        // Text from before must be gone after a good run. The add-pictures job differs: it appends
        // to what is there.
        run.window.errors = "old text";
        QVERIFY(run.go(path, zoom));
        QCOMPARE(run.window.current->panos.size(), 5);
        QCOMPARE(run.positions()[0], QPoint(firstX, zoom == 1.0 ? 21 : 22));
        if (zoom == 1.0)
        {
            for (int i = 0; i < 5; ++i)
                QCOMPARE(run.positions()[i], QPoint(11 + 10 * i, 21 + 10 * i));
        }
        // Five read, the reading done, five placed.
        QCOMPARE(run.maxima, QVector<int>({11}));
        QCOMPARE(run.values, QVector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        // The first label is skipped here; emptyProject shows that it is the path. The others are
        // file names without folder or extension.
        QCOMPARE(run.labels.mid(1), QStringList({"open0", "open1", "open2", "open3", "open4"}));
        QCOMPARE(run.window.current->fileName, path);
        QVERIFY(run.window.errors.isEmpty());
        checkThreads(run);
    }

    void cancelWhileTheThirdIsPlaced()
    {
        const QString path = writeFive("cancel.ort");
        Run run;
        // Five values for the panoramas read, one for the end of the reading and three for those
        // placed: 5 + 1 + 3 = 9.
        run.cancelAt = 9;  // the value that ends the third panorama placed
        QVERIFY(run.go(path));
        ORTProject* project = run.window.current;
        QCOMPARE(project->panos.size(), 3);
        QCOMPARE(run.values, QVector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
        // Two left out: a Save must ask for a name.
        QVERIFY(project->fileName.isEmpty());
        const QVector<ORTSpot*>& spots = project->panos[0]->spots;
        // Links to the panoramas that were placed stay, while links to the two left out must be
        // null and not point to panoramas the project no longer has.
        QCOMPARE(spots[0]->linkPano, project->panos[1]);
        QCOMPARE(spots[1]->linkPano, project->panos[2]);
        QCOMPARE(spots[2]->linkPano, nullptr);
        QCOMPARE(spots[3]->linkPano, nullptr);
        QCOMPARE(project->panos[1]->spots[0]->linkPano, nullptr);
        // The saved start panorama was the fifth, which is not in the project now, so First must
        // have moved to one of the three kept.
        QVERIFY(project->panos.contains(project->First));
        checkThreads(run);
    }

    // A small file may name thousands of panoramas, each probed while the
    // file is read: the bar moves per panorama, and a cancel stops the
    // reading at once, with an empty project and no path.
    void cancelWhileThePanoramasAreRead()
    {
        const int count = 16000;
        QByteArray panos;
        // The same picture is named over and over, so one small picture file is enough for a long
        // read.
        for (int i = 0; i < count; ++i)
            panos += "<Pano File=\"open0.jpg\"/>";
        const QString path =
            WriteFile("many.ort", "<OrbistoTour><Project>" + panos + "</Project><Gfx/></OrbistoTour>");
        // The file names its pictures without a folder, so this checks that the project file lies
        // beside them. Otherwise the run would test missing pictures instead of a cancel.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(m_pictures[0]).absolutePath());
        Run run;
        run.window.errors = "old text";
        // Far below 16000, so the cancel comes in the reading and not in the placing.
        run.cancelAt = 100;
        QVERIFY(run.go(path));
        // The maximum is known before the panoramas are read: 2 * 16000 + 1 = 32001, although just
        // 100 steps are done.
        QCOMPARE(run.maxima, QVector<int>({2 * count + 1}));
        QCOMPARE(run.values.size(), 100);
        QCOMPARE(run.values.last(), 100);
        QVERIFY(run.window.current->panos.isEmpty());
        QVERIFY(run.window.current->fileName.isEmpty());
        QVERIFY(run.window.errors.isEmpty());
        QVERIFY(run.window.fakeBoard.added.isEmpty());
        QCOMPARE(run.window.current->thread(), QThread::currentThread());
    }

    void filesThatCannotBeOpened()
    {
        // A folder whose name ends like a project file exists but can't be read as a file.
        const QString folder = FixtureFolder() + "/afolder.ort";
        QDir().mkpath(folder);
        // Four ways to fail: text that isn't XML, XML with a foreign root element, a folder, and a
        // path where nothing exists.
        const QString paths[] = {WriteFile("notxml.ort", "no XML at all"),
                                 WriteFile("foreign.ort", "<html><body/></html>"), folder,
                                 FixtureFolder() + "/missing.ort"};
        for (const QString& path : paths)
        {
            Run run;
            run.window.errors = "old text";
            QVERIFY(run.go(path));
            // A failed open still leaves a project in the window, an empty one without a path, so
            // callers don't meet a null pointer.
            QVERIFY(run.window.current);
            QVERIFY(run.window.current->panos.isEmpty());
            QVERIFY2(run.window.current->fileName.isEmpty(), qPrintable(path));
            QCOMPARE(run.window.current->thread(), QThread::currentThread());
            // The message must name the file and replace the earlier text, not follow it.
            QVERIFY2(run.window.errors.contains(path) && !run.window.errors.contains("old text"),
                     qPrintable(run.window.errors));
            // These failures come before the number of panoramas is known, so no maximum is ever
            // announced.
            QVERIFY(run.maxima.isEmpty());
        }
    }

    void secondPictureMissing()
    {
        const QString gone = WritePicture("gone.jpg", 400, 200);
        ORTProject project;
        for (const QString& p : {m_pictures[0], gone, m_pictures[2]})
            project.addPano(new ORTPano(p));
        const QString path = FixtureFolder() + "/gone.ort";
        QVERIFY(ProjectFile::writeDocument(
            ProjectFile::buildDocument(project, FixtureFolder(), {QPoint(1, 2), QPoint(3, 4), QPoint(5, 6)}), path,
            nullptr));
        // Removed after the document is written, so the file names a picture that existed when the
        // project was saved.
        QVERIFY(QFile::remove(gone));
        Run run;
        QVERIFY(run.go(path));
        QCOMPARE(run.window.current->panos.size(), 2);
        // Positions belong to their panoramas and not to the running count: the third keeps 5, 6
        // and does not inherit 3, 4 from the one left out.
        QCOMPARE(run.positions(), QVector<QPoint>({{1, 2}, {5, 6}}));
        QCOMPARE(run.window.errors, "Can't create image from file : " + gone);
        // With the path empty, the shortened project is not tied to the file that still names all
        // three.
        QVERIFY(run.window.current->fileName.isEmpty());
        checkThreads(run);
    }

    void shortGfxPlacesTheRestAtTheOrigin()
    {
        const QString path = FixtureFolder() + "/short.ort";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The three-argument arg() fills the places in one pass, so a path that happens to contain
        // a percent sign and a digit is not replaced again.
        file.write(QString("<OrbistoTour><Project><Pano File=\"%1\"/><Pano File=\"%2\"/><Pano File=\"%3\"/></Project>"
                           "<Gfx><Point x=\"7\" y=\"8\"/></Gfx></OrbistoTour>")
                       .arg(m_pictures[0], m_pictures[1], m_pictures[2])
                       .toUtf8());
        file.close();
        Run run;
        QVERIFY(run.go(path));
        // One saved point for three panoramas: the first takes it, and the missing ones count as
        // 0, 0.
        QCOMPARE(run.positions(), QVector<QPoint>({{7, 8}, {0, 0}, {0, 0}}));
    }

    void itemThatThrowsDropsItsPanorama()
    {
        const QString path = writeFive("itemfails.ort");
        Run run;
        run.window.fakeBoard.failFor << "open1.jpg";
        QVERIFY(run.go(path));
        ORTProject* project = run.window.current;
        QCOMPARE(project->panos.size(), 4);
        QCOMPARE(project->panos[1]->File, m_pictures[2]);
        // The gap at 21, 31 stays open, since saved positions are not moved up when an item fails.
        QCOMPARE(run.positions(), QVector<QPoint>({{11, 21}, {31, 41}, {41, 51}, {51, 61}}));
        QVERIFY(run.window.errors.startsWith("item failed for " + m_pictures[1]));
        QVERIFY(project->fileName.isEmpty());
        // The hotspot itself survives with a null link. The next one still finds its target, which
        // has moved from index 2 to index 1.
        QCOMPARE(project->panos[0]->spots[0]->linkPano, nullptr);
        QCOMPARE(project->panos[0]->spots[1]->linkPano, project->panos[1]);
        // A failed item still takes its progress step, so the bar reaches its maximum of 11.
        QCOMPARE(run.values.last(), 11);
        checkThreads(run);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // One cache for the whole run; as a later local than app it is destroyed first.
    ImageDefCache2 cache;
    TestTHOpenProject test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_THOpenProject.moc"
